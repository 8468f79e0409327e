#include "files/data_image.h"

#include "files/data_file.h"
#include "platform/graphics.h"

#include <optional>
#include <vector>

namespace {

std::optional<std::vector<uint8_t>> ReadImageFile(std::string_view path)
{
    auto bytes = ReadWholeDataFile(path, MAX_IMAGE_FILE_BYTES);
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

int64_t Count(const std::vector<uint8_t>& bytes) { return static_cast<int64_t>(bytes.size()); }

} // namespace

int LoadImageFile(std::string_view path, int mirror)
{
    auto bytes = ReadImageFile(path);
    if (!bytes) return -1;
    return platform::CreateImageFromFileImage(bytes->data(), Count(*bytes), nullptr, 0, 1, mirror);
}

int ReloadImageFile(std::string_view path, int image, int mirror)
{
    auto bytes = ReadImageFile(path);
    if (!bytes) return -1;
    return platform::RecreateImageFromFileImage(bytes->data(), Count(*bytes), image, nullptr, 0, 1, mirror);
}

int LoadRuleImage(std::string_view path)
{
    auto bytes = ReadImageFile(path);
    if (!bytes) return -1;
    return platform::CreateRuleImageFromFileImage(bytes->data(), Count(*bytes));
}

int LoadMaskImage(std::string_view path)
{
    auto bytes = ReadImageFile(path);
    if (!bytes) return -1;
    return platform::CreateMaskImageFromFileImage(bytes->data(), Count(*bytes));
}
