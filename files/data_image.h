#pragma once
// Images loaded from the game's data by path: the file is read through the
// data-file layer and its bytes go to the platform's image operations.
// Each gives what its platform operation gives: a handle, or -1.
#include "platform/image_codec.h"

#include <cstdint>
#include <string_view>

// The largest image file worth reading: the renderer's largest image at 16
// bits a channel with room for headers. An archive entry that claims more
// is refused before it is decoded.
inline constexpr uint64_t MAX_IMAGE_FILE_BYTES = static_cast<uint64_t>(platform::MAX_IMAGE_PIXELS) * 8 + (uint64_t{1} << 20);

int LoadImageFile(std::string_view path, int mirror = 0);
// Refills an existing image in place (platform::RecreateImageFromFileImage).
int ReloadImageFile(std::string_view path, int image, int mirror = 0);
// A greyscale image for platform::DrawImageBlendedByRule.
int LoadRuleImage(std::string_view path);
int LoadMaskImage(std::string_view path);
