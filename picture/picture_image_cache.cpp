// Placeholder: see the header.
#include "picture/picture_image_cache.h"

void PictureImageCache::Load(const std::string&) {}
