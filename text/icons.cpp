#include "text/icons.h"

#include "core/startup.h"
#include "files/data_file.h"
#include "files/data_file_search.h"
#include "files/path_utilities.h"
#include "picture/picture_graphics.h"
#include "text/fonts.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view ICON_FOLDER = "BasicData/";
constexpr std::string_view LIST_FILE = "EncodedIconList.xxxxx";
// The list names a few thousand icons at most; a larger file is no list.
constexpr uint64_t MAX_LIST_BYTES = 4u << 20;

struct IconFile {
    std::string name; // below the data folder
    int32_t number;
};

// The value of up to `digits` decimal digits starting at `at`, stopping at
// the first non-digit as a C conversion would (icon12.png gives 12).
int32_t LeadingNumber(std::string_view text, size_t at, size_t digits)
{
    int32_t value = 0;
    for (size_t k = at; k < text.size() && k < at + digits; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) break;
        value = value * 10 + (text[k] - '0');
    }
    return value;
}

std::vector<IconFile> FromList(const std::vector<uint8_t>& bytes)
{
    std::string text(bytes.begin(), bytes.end());
    text = text.substr(0, text.find('\0'));
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    std::vector<IconFile> files;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.size() < 4) continue;
        // A list line is a name a game or a download may have written: it
        // becomes a path only when it stays below the data folder.
        const std::string name = std::string(ICON_FOLDER) + line;
        if (!IsSafeRelativePath(name)) continue;
        files.push_back({name, LeadingNumber(line, 4, 4)});
    }
    return files;
}

// Three-digit names first, then four-digit ones, so that a four-digit file
// of the same number wins; each group in the search's order. The search
// sees the icons in an archive as well.
std::vector<IconFile> FromFolder()
{
    std::vector<IconFile> files;
    for (const size_t digits : {size_t{3}, size_t{4}}) {
        const std::string pattern = DataFolderPath + std::string(ICON_FOLDER) + "icon" + std::string(digits, '?') + ".png";
        DataFileInfo info;
        const int search = FindFirstDataFile(pattern, info);
        for (int found = search; found >= 0; found = FindNextDataFile(search, info)) {
            if (!info.folder) files.push_back({std::string(ICON_FOLDER) + info.name, LeadingNumber(info.name, 4, digits)});
        }
        if (search >= 0) FindCloseDataFile(search);
    }
    return files;
}

} // namespace

void LoadIcons()
{
    ClearFontHandles();
    IconTable& table = Icons;
    PictureGraphics& graphics = GetPictureGraphics();
    for (int32_t handle : table.iconHandles) {
        if (handle > 0) graphics.ReleaseHandle(handle);
    }
    table.iconHandles.clear();
    table.iconWidths.assign(ICON_COUNT, 0);
    table.iconHeights.assign(ICON_COUNT, 0);

    const std::string listPath = DataFolderPath + std::string(ICON_FOLDER) + std::string(LIST_FILE);
    const auto list = ReadWholeDataFile(listPath, MAX_LIST_BYTES);
    const std::vector<IconFile> files = list ? FromList(*list) : FromFolder();

    for (const IconFile& file : files) {
        if (file.number < 0 || file.number >= ICON_COUNT) continue;
        // Read and decoded here rather than by the graphic loader, which
        // reports a file that is no image: a listed icon that cannot be
        // loaded is skipped silently.
        const auto bytes = ReadWholeDataFile(DataFolderPath + file.name);
        if (!bytes || bytes->empty()) continue;
        const int32_t handle = graphics.CreateImageFromFileImage(bytes->data(), static_cast<int64_t>(bytes->size()));
        if (handle <= 0) continue;
        const size_t at = static_cast<size_t>(file.number);
        if (table.iconHandles.size() < at + 1) table.iconHandles.resize(at + 1, 0);
        // A later file of the same number takes the place of the earlier
        // one, whose image nobody else holds.
        if (table.iconHandles[at] > 0) graphics.ReleaseHandle(table.iconHandles[at]);
        table.iconHandles[at] = handle;
        int width = 0;
        int height = 0;
        graphics.GetImageSize(handle, &width, &height);
        table.iconWidths[at] = width;
        table.iconHeights[at] = height;
    }
}
