#pragma once
// The running game's pictures, their image cache and the loaded graphics
// as JSON, for `zorvtool run --dump-pictures`.
#include <string>

class PictureList;

namespace zorvtool {

std::string PicturesJson();

class JsonWriter;
// A saved picture list by the members its records hold, for
// `zorvtool dump FILE.sav`.
void WriteSavedPictures(JsonWriter& json, const PictureList& list);

} // namespace zorvtool
