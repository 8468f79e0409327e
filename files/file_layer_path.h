#pragma once
// The file layer's view of paths: UTF-8, '\' and '/' both separate, and a
// relative path starts from the game folder.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The game folder as the layer names it: absolute, without a trailing '/'.
std::string LayerGameFolder();

// The layer's path normalisation on POSIX paths: '\' and '/' separate,
// repeats collapse, "." drops, ".." stops at the root; relative paths
// start from `base` (the game folder when empty). The result is absolute,
// '/'-separated, without a trailing '/'. A drive or network prefix, or a
// path longer than the work buffers, gives nothing.
std::optional<std::string> ConvertToFullPath(std::string_view path, std::string_view base = {});

// The components of a full path below the game folder; nothing when it
// lies elsewhere.
std::optional<std::vector<std::string>> ComponentsInGameFolder(const std::string& full);
