#pragma once
// One JSON line describing the running game's map and characters, for
// `zorvtool run --trace` and the driver tests: map id, view, shake, zoom,
// every character's place, facing, look, route and graphic (the hero also
// its trail's newest entry and length and the in-step flag, map events
// their page, start flag, erase and fade), and variables 0-9.
#include <string>

namespace testdriver {

std::string FrameTraceLine(int frame);

} // namespace testdriver
