#pragma once
// The writers and the reader of the text markers that the escape-code
// expansion leaves in a text. A marker is TEXT_MARKER, a length byte L and
// L more bytes: the marker code, then its argument bytes. Numbers are
// base-64 digits, most significant first, each plus 14, so that no argument
// byte is 0x00 and none is the marker byte 0x01 (a trailing 0x01 ends some
// markers on purpose). Markers are stored in variables, cells, pictures and
// saves: writers give exactly these bytes, readers tolerate anything.
#include "files/text_markers.h"

#include <cstdint>
#include <string>
#include <string_view>

// Code ids of the escape codes as the scanner reports them.
enum TextCodeId : int32_t {
    CODE_DOUBLE_BACKSLASH = 1,
    CODE_LONE_BACKSLASH = 2,
    CODE_VARIABLE = 10, // 11 ... 19 for \v1[ ... \v9[
    CODE_STRING = 20,
    CODE_SELF = 30,
    CODE_COMMON_SELF = 31,
    CODE_SPECIAL = 40,
    CODE_SPECIAL_STRING = 41,
    CODE_USER_DB = 50,
    CODE_CHANGEABLE_DB = 51,
    CODE_SYSTEM_DB = 52,
    CODE_CARRIAGE_RETURN = 100,
    CODE_COLOR = 101,
    CODE_FONT = 102,
    CODE_FONT_SIZE = 103,
    CODE_MARGIN = 104,
    CODE_RUBY = 108,
    CODE_SPEED = 114,
    CODE_SPACE = 122,
    CODE_IMAGE = 127,
    CODE_IMAGE_SMALL = 142,
    CODE_PICTURE = 150,
};

// The marker of format code `codeId` (1, 2 and 101 ... 149) with its number
// clamped or offset as the code's row says; empty for any other id.
std::string MakeCodeMarker(int32_t codeId, int32_t n);

// The marker code written for a format code id, or -1.
int32_t MarkerCodeOf(int32_t codeId);

// The number a marker carries, its offset undone (the inverse of
// MakeCodeMarker after clamping); 0 for a marker that carries none or is cut
// off. `marker` starts at its TEXT_MARKER byte.
int32_t ReadMarkerNumber(std::string_view marker);
