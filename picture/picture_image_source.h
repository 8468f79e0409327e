#pragma once
// Where a picture's image comes from: the cache, a screen capture, or an
// image or movie file of the data folder.
#include <cstdint>
#include <string>

#include "picture/game_screen_picture.h"

// Gives the picture its image for the name and grid, through the cache.
// False after a reported failure; the picture is then unchanged but for
// `isMovie` when the file opened and gave no image.
bool LoadPictureImage(Game_ScreenPicture& picture, int32_t across, int32_t down, const std::string& name);
// The same read of a file into an image of the picture's own, uncached;
// the picture owns the image and its cells.
bool LoadPrivatePictureImage(Game_ScreenPicture& picture, int32_t across, int32_t down, const std::string& name);
// The name ends in .avi, .mp4, .mpg or .ogv, in any letter case.
bool IsMovieFile(const std::string& name);
// The same four extensions, compared after upper-casing a to z only: the
// test of the loaders that pick their route or message by it.
bool EndsInMovieExtension(const std::string& name);
// The data path of a name as messages show it: without the game folder in
// front, wherever the catalogue text puts the path.
std::string ShownDataPath(const std::string& name);
