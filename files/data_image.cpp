/*
 * Loads still images and movies from the game's data by path. Each function reads the whole file
 * through ReadWholeDataFile under a size cap, hands the bytes to one platform image operation and
 * returns that operation's handle, or -1. A path with a movie extension takes its own branch,
 * which has a larger cap and logs why a movie fails. Every other load goes through ReadImageFile.
 */
#include "files/data_image.h"

#include "files/data_file.h"
#include "platform/graphics.h"
#include "platform/image_movie.h"
#include "platform/log.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// Nothing when ReadWholeDataFile gives nothing or the file is empty, so a platform decoder is
// never handed zero bytes.
std::optional<std::vector<uint8_t>> ReadImageFile(std::string_view path)
{
    auto bytes = ReadWholeDataFile(path, MAX_IMAGE_FILE_BYTES);
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

int64_t Count(const std::vector<uint8_t>& bytes) { return static_cast<int64_t>(bytes.size()); }

// Movies are held in memory while they play; a file larger than this is
// refused before it is read.
constexpr uint64_t MAX_MOVIE_FILE_BYTES = uint64_t{1} << 30;

// .avi, .mp4, .mpg and .ogv in any letter case; the content decides how
// the movie decodes.
bool HasMovieExtension(std::string_view path)
{
    // Only a three-letter extension right after a dot counts: "op.MP4" lowers to "mp4" and
    // matches, while "op.mpeg" fails the dot test.
    if (path.size() < 4 || path[path.size() - 4] != '.') return false;
    std::string ext(path.substr(path.size() - 3));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == "avi" || ext == "mp4" || ext == "mpg" || ext == "ogv";
}

} // namespace

int LoadImageFile(std::string_view path, int mirror)
{
    // Tested before the image branch, so a movie is never read under the smaller image cap. An
    // empty movie file is not refused here, and `mirror` plays no part for movies.
    if (HasMovieExtension(path)) {
        auto bytes = ReadWholeDataFile(path, MAX_MOVIE_FILE_BYTES);
        if (!bytes) return -1;
        std::string why;
        const int image = platform::CreateImageMovie(std::move(*bytes), &why);
        // The movie call explains a failure in `why`, which is logged with the path; -1 is still
        // returned.
        if (image == -1) platform::LogLine("ERROR: " + std::string(path) + ": " + why);
        return image;
    }
    auto bytes = ReadImageFile(path);
    if (!bytes) return -1;
    return platform::CreateImageFromFileImage(bytes->data(), Count(*bytes), nullptr, 0, 1, mirror);
}

// Always read and decoded as a still image, whatever the path's extension.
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
