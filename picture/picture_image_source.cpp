#include "picture/picture_image_source.h"

#include <cmath>
#include <optional>

#include "core/error_message.h"
#include "core/startup.h"
#include "files/data_file.h"
#include "files/data_image.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "picture/game_system_state.h"
#include "picture/picture_graphics.h"
#include "picture/picture_image_cache.h"
#include "picture/picture_movie.h"

namespace {

constexpr const char* READ_ERROR_KEY = "【ピクチャ表示】ファイル読み込みエラー";

// Opens the file of a picture's name: false, with the not-found message
// unless the name is empty or a failed lookup's "<<ERROR>>", when it is
// unsafe or absent.
bool OpenPictureFile(const std::string& name, const std::string& path)
{
    int file = IsSafeRelativePath(name) ? OpenDataFile(path, 0) : 0;
    if (file == 0) {
        if (!name.empty() && name != "<<ERROR>>")
            ShowErrorMessage(GetSystemMessage(READ_ERROR_KEY), FormatSystemMessage("%s が見つかりません", ShownDataPath(name)),
                             FormatProcessingPoint());
        return false;
    }
    CloseDataFile(file);
    return true;
}

// In test play the editor may be rewriting a file, so it is decoded from
// its bytes; movies, and everything outside test play, go through the
// platform's file load, which also attaches a movie.
int DecodePictureFile(const std::string& path)
{
    PictureGraphics& graphics = GetPictureGraphics();
    if (TestPlay && !EndsInMovieExtension(path)) {
        auto bytes = ReadWholeDataFile(path, MAX_IMAGE_FILE_BYTES);
        if (!bytes || bytes->empty()) return -1;
        return graphics.CreateImageFromFileImage(bytes->data(), static_cast<int64_t>(bytes->size()));
    }
    return graphics.LoadImageFile(path);
}

void ShowNoImageMessage(const std::string& name)
{
    ShowErrorMessage(GetSystemMessage(READ_ERROR_KEY),
                     FormatSystemMessage("%s を読み込みましたが画像データにできませんでした。メモリ不足の疑いがあります。", ShownDataPath(name)),
                     FormatProcessingPoint());
}

// The file's image, or -1 after the message (not-found or no-image).
int ReadPictureFile(Game_ScreenPicture& picture, const std::string& name, const std::string& path,
                    bool setMovieFlag)
{
    if (!OpenPictureFile(name, path)) return -2;
    if (setMovieFlag) picture.isMovie = IsMovieFile(path) ? 1 : 0;
    int image = DecodePictureFile(path);
    if (image == -1) ShowNoImageMessage(name);
    return image;
}

// A decoded image the cache has no room for, even after dropping what no
// picture shows, is given up as one that could not be made.
bool MakeCacheRoom(int32_t image, const std::string& name)
{
    if (PictureCache.MakeRoom(PictureImageCache::DecodedBytes(image))) return true;
    GetPictureGraphics().ReleaseHandle(image);
    ShowNoImageMessage(name);
    return false;
}

// The grid to cut: the asked one, or 1 x 1 after the message when the
// image is too small for it.
void CheckGrid(int32_t image, int32_t across, int32_t down, int32_t& cutAcross, int32_t& cutDown)
{
    int w = 0;
    int h = 0;
    GetPictureGraphics().GetImageSize(image, &w, &h);
    if (across > w || down > h) {
        ShowErrorMessage(FormatSystemMessage("分割数が画像サイズより大きすぎます！ 横%d分割 縦%d分割  サイズX=%d Y=%d", across,
                                             down, w, h),
                         FormatProcessingPoint(), "");
        cutAcross = 1;
        cutDown = 1;
        return;
    }
    cutAcross = across;
    cutDown = down;
}

void StartMovie(Game_ScreenPicture& picture, int32_t image, const std::string& path)
{
    picture.movieLoops = -1;
    PictureGraphics& graphics = GetPictureGraphics();
    if (graphics.PlayImageMovie(image, 1, 0) == -1) return;
    graphics.SetImageMovieVolume(MovieVolume(100, SystemState.bgmMasterVolume), image);
    picture.movieLoops =
        (path.find("_loop.") != std::string::npos || path.find("_LOOP.") != std::string::npos) ? 1 : 0;
    picture.moviePositionMs = 0;
    picture.movieState = 1;
    picture.movieVolume = 100;
    picture.movieSpeed = 100;
}

void SetPictureImage(Game_ScreenPicture& picture, int32_t image, std::vector<int32_t> cells, int32_t cellWidth,
                     int32_t cellHeight, int32_t cutAcross, int32_t cutDown)
{
    picture.imageHandle = image;
    picture.cellHandles = std::move(cells);
    picture.widthFrom = picture.width;
    picture.heightFrom = picture.height;
    picture.width = cellWidth;
    picture.height = cellHeight;
    picture.shapeKind = -1;
    picture.shapeFilled = 1;
    picture.cellsX = cutAcross;
    picture.cellsY = cutDown;
    picture.cellGridX = cutAcross;
    picture.cellGridY = cutDown;
}

void SetFromEntry(Game_ScreenPicture& picture, int entry)
{
    const PictureImageCache& cache = PictureCache;
    SetPictureImage(picture, cache.images[entry], cache.cells[entry], cache.cellWidths[entry],
                    cache.cellHeights[entry], cache.cutAcross[entry], cache.cutDown[entry]);
}

// The capture image a "<" name stands for; nothing for other names.
std::optional<int32_t> CaptureImageOf(const std::string& name)
{
    if (name == "<SCREENSHOT>") return SystemState.screenCaptureImage;
    if (name == "<MAP_SCREENSHOT>") return SystemState.mapCaptureImage;
    return std::nullopt;
}

} // namespace

bool EndsInMovieExtension(const std::string& name)
{
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return tail == ".MP4" || tail == ".OGV" || tail == ".MPG" || tail == ".AVI";
}

std::string ShownDataPath(const std::string& name)
{
    std::string path = DataFolderPath + name;
    if (!ExeFolder.empty() && path.rfind(ExeFolder, 0) == 0) path.erase(0, ExeFolder.size());
    return path;
}

bool IsMovieFile(const std::string& name)
{
    if (name.size() < 4 || name[name.size() - 4] != '.') return false;
    std::string ext = name.substr(name.size() - 3);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == "avi" || ext == "mp4" || ext == "mpg" || ext == "ogv";
}

bool LoadPictureImage(Game_ScreenPicture& picture, int32_t across, int32_t down, const std::string& name)
{
    const std::string path = DataFolderPath + name;
    int entry = PictureCache.Find(name, across, down);
    if (entry >= 0) {
        PictureCache.MarkShown(entry);
        SetFromEntry(picture, entry);
        return true;
    }
    int32_t image = -1;
    if (!name.empty() && name[0] == '<') {
        // No file: a capture not taken yet, or a name of no capture, shows
        // nothing until the next capture's Refresh brings the image.
        std::optional<int32_t> capture = CaptureImageOf(name);
        if (!capture || *capture == -1) {
            picture.imageHandle = -1;
            picture.cellHandles.clear();
            return true;
        }
        image = *capture;
    } else {
        image = ReadPictureFile(picture, name, path, true);
        if (image < 0 || !MakeCacheRoom(image, name)) return false;
    }
    StartMovie(picture, image, path);
    int32_t cutAcross = 1;
    int32_t cutDown = 1;
    CheckGrid(image, across, down, cutAcross, cutDown);
    entry = PictureCache.Add(name, across, down, image, cutAcross, cutDown);
    SetFromEntry(picture, entry);
    return true;
}

bool LoadPrivatePictureImage(Game_ScreenPicture& picture, int32_t across, int32_t down, const std::string& name)
{
    const std::string path = DataFolderPath + name;
    int32_t image = ReadPictureFile(picture, name, path, true);
    if (image < 0) return false;
    int32_t cutAcross = 1;
    int32_t cutDown = 1;
    CheckGrid(image, across, down, cutAcross, cutDown);
    int w = 0;
    int h = 0;
    GetPictureGraphics().GetImageSize(image, &w, &h);
    SetPictureImage(picture, image, PictureImageCache::CutCells(image, cutAcross, cutDown),
                    w / std::max(cutAcross, 1), h / std::max(cutDown, 1), cutAcross, cutDown);
    return true;
}
