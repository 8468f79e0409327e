/*
 * Loads image files from the data folder into one shared table kept by name. Each entry holds the
 * whole image's handle followed by its cells cut row by row, and its grid is kept beside it so the
 * entry can be rebuilt later. LoadGraphic adds each name once, and LoadedGraphicEntry,
 * LoadedGraphicList and LoadedGraphicSize read the table. ReLoadGraphic walks every name again,
 * and ReleaseLoadedGraphics empties the index map and the three vectors together. A name's index
 * is its position in each vector, so the four must stay in step. LoadDivGraphic uses the same file
 * checks and decoding but records nothing, and the handles it returns belong to the caller.
 */
#include "picture/loaded_graphics.h"

#include <algorithm>
#include <optional>

#include "core/error_message.h"
#include "core/startup.h"
#include "files/data_file.h"
#include "files/data_image.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "picture/picture_graphics.h"
#include "picture/picture_image_cache.h"
#include "picture/picture_image_source.h"

namespace {

// Whether the name names a file that opens below the data folder.
bool DataFileExists(const std::string& name, const std::string& path)
{
    // A name that IsSafeRelativePath rejects counts as missing, and no open is tried for it.
    if (!IsSafeRelativePath(name)) return false;
    int file = OpenDataFile(path, 0);
    // An open result of 0 counts as failure. The file is opened only to test it and is closed
    // again at once.
    if (file == 0) return false;
    CloseDataFile(file);
    return true;
}

std::optional<std::vector<uint8_t>> ReadImageBytes(const std::string& path)
{
    // Reads no more than MAX_IMAGE_FILE_BYTES.
    return ReadWholeDataFile(path, MAX_IMAGE_FILE_BYTES);
}

int32_t DecodeImage(const std::optional<std::vector<uint8_t>>& bytes)
{
    // A failed read and an empty file both give -1, the same value a failed decode gives, so
    // callers check one value.
    if (!bytes || bytes->empty()) return -1;
    return GetPictureGraphics().CreateImageFromFileImage(bytes->data(), static_cast<int64_t>(bytes->size()));
}

// The image followed by its cells, row by row.
std::vector<int32_t> ImageAndCells(int32_t image, int32_t across, int32_t down)
{
    // The whole image is element 0, so cell k of the grid (from 0, row by row) ends up at element
    // k + 1.
    std::vector<int32_t> list{image};
    const std::vector<int32_t> cells = PictureImageCache::CutCells(image, across, down);
    list.insert(list.end(), cells.begin(), cells.end());
    return list;
}

} // namespace

bool LoadGraphic(int32_t a, int32_t b, int32_t sizeMode, const std::string& name)
{
    // A name already loaded returns true at once and keeps its first grid, even if a and b differ
    // now.
    if (LoadedGraphicIndex.count(name) != 0) return true;
    // An empty name is treated as success and creates no entry.
    if (name.empty()) return true;
    const std::string path = DataFolderPath + name;
    // Nothing is recorded on failure, so a later call with the same name tries the file again.
    if (!DataFileExists(name, path)) {
        ShowErrorMessage(GetSystemMessage("■LoadGraphic error:以下のファイルが見つかりません"),
                         FormatSystemMessage("■エラー:「%s」が見つかりません\n", ShownDataPath(name)),
                         GetSystemMessage("ファイル読み込みエラー　※このままプレイを続行すると強制終了の恐れがあります"));
        return false;
    }
    const int32_t image = DecodeImage(ReadImageBytes(path));
    // Which message is shown on a failed decode depends only on whether the name ends in a movie
    // extension.
    if (image == -1) {
        if (EndsInMovieExtension(name))
            ShowErrorMessage(GetSystemMessage("■LoadGraphic error:動画ファイルは読み込めません"), name, "");
        else
            ShowErrorMessage(GetSystemMessage("【アクセスエラー】ファイルにアクセスできませんでした。 "),
                             GetSystemMessage("WindowsVistaの場合「管理者として実行」でゲームを起動することで問題が解消されます。"),
                             name);
        return false;
    }
    int32_t across = a;
    int32_t down = b;
    // With sizeMode 1, the grid comes from the image size. A 96 x 64 image with a = b = 32 gives 3
    // across and 2 down, and a or b below 1 divides by 1. Any other sizeMode uses a and b as the
    // counts directly.
    if (sizeMode == 1) {
        int w = 0;
        int h = 0;
        GetPictureGraphics().GetImageSize(image, &w, &h);
        across = w / std::max(a, 1);
        down = h / std::max(b, 1);
    }
    // The index is the list count taken before the pushes, so the new entry sits at that same
    // position in all four containers.
    LoadedGraphicIndex[name] = static_cast<int32_t>(LoadedGraphics.size());
    LoadedGraphicCellsAcross.push_back(across);
    LoadedGraphicCellsDown.push_back(down);
    LoadedGraphics.push_back(ImageAndCells(image, across, down));
    return true;
}

int32_t LoadedGraphicEntry(const std::string& name)
{
    auto found = LoadedGraphicIndex.find(name);
    return found == LoadedGraphicIndex.end() ? -1 : found->second;
}

const std::vector<int32_t>* LoadedGraphicList(int32_t entry)
{
    // A negative entry or one past the end gives null instead of reading out of range.
    if (entry < 0 || static_cast<size_t>(entry) >= LoadedGraphics.size()) return nullptr;
    return &LoadedGraphics[static_cast<size_t>(entry)];
}

void LoadedGraphicSize(int32_t entry, int& width, int& height)
{
    // Both outputs are zeroed first, so a missing or empty entry reports 0 x 0.
    width = height = 0;
    const auto* list = LoadedGraphicList(entry);
    if (list && !list->empty()) GetPictureGraphics().GetImageSize(list->front(), &width, &height);
}

bool ReLoadGraphic(int32_t mode)
{
    // Names are visited in map order. The first missing file stops the walk and returns false: the
    // names before it are already renewed, and the names after it keep their old handles.
    for (const auto& [name, i] : LoadedGraphicIndex) {
        if (name.empty()) continue;
        const std::string path = DataFolderPath + name;
        if (!DataFileExists(name, path)) {
            ShowErrorMessage(FormatSystemMessage("■ReLoadGraphic error:ファイル %s が見つかりません\n%s", ShownDataPath(name), name),
                             GetSystemMessage("ファイル読み込みエラー"), "");
            return false;
        }
        auto bytes = ReadImageBytes(path);
        auto& list = LoadedGraphics[static_cast<size_t>(i)];
        // Mode 0 hands the bytes to the existing whole-image handle and leaves the cell handles as
        // they are. A failed read or an empty list leaves the entry untouched.
        if (mode == 0) {
            if (bytes && !bytes->empty() && !list.empty())
                GetPictureGraphics().RecreateImageFromFileImage(bytes->data(), static_cast<int64_t>(bytes->size()),
                                                                list.front());
        } else if (mode == 1) {
            // Decoded before the old list goes, so a failed decode keeps it.
            const int32_t image = DecodeImage(bytes);
            // A failed decode skips only this name, keeps its old list, and lets the walk go on.
            if (image == -1) continue;
            // The old handles are released before the list is replaced. The new cells are cut with
            // the grid stored at the first load.
            ReleaseHandles(list);
            list = ImageAndCells(image, LoadedGraphicCellsAcross[static_cast<size_t>(i)],
                                 LoadedGraphicCellsDown[static_cast<size_t>(i)]);
        }
    }
    return true;
}

bool ReleaseLoadedGraphics()
{
    // Every handle is released before the containers are cleared, and all four are cleared
    // together, so no index is left pointing past a vector.
    for (const auto& list : LoadedGraphics) ReleaseHandles(list);
    LoadedGraphics.clear();
    LoadedGraphicIndex.clear();
    LoadedGraphicCellsAcross.clear();
    LoadedGraphicCellsDown.clear();
    return true;
}

int32_t LoadDivGraphic(int32_t across, int32_t down, std::vector<int32_t>* list, bool quiet, const std::string& name)
{
    // Unlike LoadGraphic, an empty name is a failure here and gives -1.
    if (name.empty()) return -1;
    const std::string path = DataFolderPath + name;
    if (!DataFileExists(name, path)) {
        // quiet silences only the missing-file message; a failed decode is always reported.
        if (!quiet)
            ShowErrorMessage(FormatSystemMessage("■ファイル %s (分割 %d,%d)が見つかりません\n", ShownDataPath(name), across, down),
                             GetSystemMessage("ファイル読み込みエラー"), "");
        return -1;
    }
    const int32_t image = DecodeImage(ReadImageBytes(path));
    if (image == -1) {
        ShowErrorMessage(FormatSystemMessage("【ERROR】 ファイル[ %s ]が正常に読み込めませんでした。", name), "",
                         FormatProcessingPoint());
        return -1;
    }
    // The list is replaced only when one is given and the grid is larger than 1 x 1. Otherwise it
    // is left as it was and only the whole image's handle comes back.
    if (list && (across > 1 || down > 1)) *list = ImageAndCells(image, across, down);
    return image;
}
