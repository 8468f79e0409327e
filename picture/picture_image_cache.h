#pragma once
// Placeholder of the picture image cache. The pictures issue replaces this
// file in place.
#include <string>
#include <vector>

class PictureImageCache {
public:
    static void Load(const std::string& name);
};
