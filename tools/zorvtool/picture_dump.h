#pragma once
// The running game's pictures, their image cache and the loaded graphics
// as JSON, for `zorvtool run --dump-pictures`.
#include <string>

namespace zorvtool {

std::string PicturesJson();

} // namespace zorvtool
