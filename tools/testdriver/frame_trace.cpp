/*
 * Renders one frame's game state as a single JSON object line. It holds the frame number, the
 * map's position, shake and zoom, then a characters array of the hero, its followers and the map's
 * events, then the first ten normal variables. Each helper writer appends a comma-led key, so
 * every object opens with a key written directly ("frame", "id"). Character leaves its object open
 * so callers can add fields before the closing brace.
 */
#include "tools/testdriver/frame_trace.h"

#include <cstdint>
#include <initializer_list>
#include <string>

#include "data/variable_store.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "runtime/game_state.h"

namespace testdriver {

namespace {

void Pair(std::string& out, const char* key, int64_t a, int64_t b)
{
    out += ",\"";
    out += key;
    out += "\":[" + std::to_string(a) + "," + std::to_string(b) + "]";
}

void Number(std::string& out, const char* key, int64_t v)
{
    out += ",\"";
    out += key;
    out += "\":" + std::to_string(v);
}

void Text(std::string& out, const char* key, const std::string& text)
{
    out += ",\"";
    out += key;
    out += "\":\"";
    for (const char ch : text) {
        // Going through unsigned char lets bytes of 0x80 and above pass through as they are; only
        // control bytes below 0x20 are escaped.
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (u < 0x20) {
            static constexpr char HEX[] = "0123456789abcdef";
            out += "\\u00";
            out += HEX[u >> 4];
            out += HEX[u & 0xF];
        } else {
            out += ch;
        }
    }
    out += '"';
}

void Character(std::string& out, const Game_Character& c)
{
    out += "{\"id\":" + std::to_string(c.id);
    Pair(out, "cell", c.cellX, c.cellY);
    Pair(out, "real", c.realX, c.realY);
    Pair(out, "offset", c.pixelOffsetX, c.pixelOffsetY);
    Number(out, "direction", c.direction);
    Number(out, "pattern", c.pattern);
    Number(out, "opacity", c.opacity);
    Number(out, "route", c.routeIndex);
    Number(out, "forced", c.forcedRouteActive);
    Number(out, "wait", c.waitCounter);
    Text(out, "graphic", c.graphicName);
}

void Event(std::string& out, const Game_Event& e)
{
    // The event's fields go into the character object that is still open.
    Character(out, e);
    Number(out, "page", e.pageIndex);
    Number(out, "start", e.startFlag);
    Number(out, "erased", e.erased);
    Pair(out, "fade", e.fadeRemaining, e.fadeTotal);
}

} // namespace

std::string FrameTraceLine(int frame)
{
    std::string out = "{\"frame\":" + std::to_string(frame);
    Number(out, "map", GameMap.mapId);
    Pair(out, "display", GameMap.displayX, GameMap.displayY);
    Pair(out, "shake", GameMap.shakeOffsetX, GameMap.shakeOffsetY);
    Number(out, "zoom", GameMap.zoom);
    out += ",\"characters\":[";
    Character(out, Hero);
    // The trail is given as its first entry (0 when empty) and its length.
    Pair(out, "trail", Hero.trail.empty() ? 0 : Hero.trail.front(), static_cast<int64_t>(Hero.trail.size()));
    Number(out, "inStep", Hero.inStep);
    out += "}";
    for (const Game_Character& follower : Hero.followers) {
        out += ",";
        Character(out, follower);
        out += "}";
    }
    for (const Game_Event& event : GameMap.events) {
        out += ",";
        Event(out, event);
        out += "}";
    }
    out += "],\"variables\":[";
    const std::vector<int32_t>& normal = Variables.numberSets[0];
    // Always ten values: with only 3 normal variables, the rest are written as 0.
    for (size_t i = 0; i < 10; ++i) {
        if (i > 0) out += ",";
        out += std::to_string(i < normal.size() ? normal[i] : 0);
    }
    out += "]}";
    return out;
}

} // namespace testdriver
