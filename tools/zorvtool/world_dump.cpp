/*
 * Writes the saved members of characters, maps, the hero and move routes as JSON objects through a
 * JsonWriter, each member as a key followed by its value. DumpHeroJson and DumpMapJson write
 * characters through DumpCharacterJson, which writes both of a character's routes through
 * DumpRouteJson. Keys come out in call order, so the layout of the output is fixed by the order of
 * these statements. Each function opens and closes its own object, so the caller must have just
 * written a key or be inside an array.
 */
#include "tools/zorvtool/world_dump.h"

#include "map/game_map.h"
#include "map/game_player.h"

namespace zorvtool {
namespace {


} // namespace

void DumpCharacterJson(const Game_Character& c, JsonWriter& j)
{
    // The values are widened to int64_t so that flags and integers of different widths fit in one
    // list, written key then value in list order.
    auto ints = [&](std::initializer_list<std::pair<const char*, int64_t>> fields) {
        // The comma operator runs Key before Int, keeping each key next to its own value.
        for (const auto& [name, value] : fields) j.Key(name), j.Int(value);
    };
    j.BeginObject();
    ints({{"id", c.id}, {"cellX", c.cellX}, {"cellY", c.cellY}, {"heightOffset", c.heightOffset},
          {"erased", c.erased}, {"chipIndex", c.chipIndex}});
    j.Key("graphicName"), j.Text(c.graphicName);
    ints({{"opacity", c.opacity}, {"blendMode", c.blendMode}, {"direction", c.direction}, {"pattern", c.pattern},
          {"forcedRouteActive", c.forcedRouteActive}, {"passThrough", c.passThrough}});
    // The route object becomes the value of this key, so the current and saved routes nest inside
    // the character.
    j.Key("route"), DumpRouteJson(c.route, j);
    j.Key("savedRoute"), DumpRouteJson(c.savedRoute, j);
    ints({{"moveType", c.moveType}, {"speed", c.speed}, {"frequency", c.frequency},
          {"animationSpeed", c.animationSpeed}, {"routeIndex", c.routeIndex}, {"savedRouteIndex", c.savedRouteIndex},
          {"directionFix", c.directionFix}, {"aboveOthers", c.aboveOthers}, {"turnedForEvent", c.turnedForEvent}});
    j.Key("extraList"), j.IntArray(c.extraList);
    ints({{"walkAnimation", c.walkAnimation}, {"stepAnimation", c.stepAnimation}, {"blinkColour", c.blinkColour},
          {"blinkPeriod", c.blinkPeriod}, {"blinkCounter", c.blinkCounter}, {"blinkMode", c.blinkMode},
          {"stepSize", c.stepSize}, {"opacityChangeEnd", c.opacityChangeEnd},
          {"opacityChangeTotal", c.opacityChangeTotal}, {"opacityChangeRemaining", c.opacityChangeRemaining}});
    j.Key("overlayNames"), j.TextArray(c.overlayNames);
    ints({{"fixedCell", c.fixedCell}, {"masked", c.masked}, {"pixelOffsetX", c.pixelOffsetX},
          {"pixelOffsetY", c.pixelOffsetY}});
    j.EndObject();
}

void DumpMapJson(const Game_Map& map, JsonWriter& j)
{
    j.BeginObject();
    j.Key("mapId"), j.Int(map.mapId);
    j.Key("displayX"), j.Int(map.displayX);
    j.Key("displayY"), j.Int(map.displayY);
    // Width and height come from the map's getters rather than from stored members.
    j.Key("Width"), j.Int(map.GetWidth());
    j.Key("Height"), j.Int(map.GetHeight());
    j.Key("Layers");
    j.BeginArray();
    // One integer array per layer, in layer order, so "Layers" is an array of arrays of chips.
    for (const MapLayer& layer : map.data.Layers) j.IntArray(layer.Chips());
    j.EndArray();
    j.Key("tilesetImageName"), j.Text(map.tilesetImageName);
    j.Key("autotileImageNames");
    // The names are copied into a vector of strings, the form TextArray takes.
    j.TextArray(std::vector<std::string>(map.autotileImageNames.begin(), map.autotileImageNames.end()));
    j.Key("tileFlags"), j.IntArray(map.tileFlags);
    j.Key("events");
    j.BeginArray();
    // Each event binds to a Game_Character reference, so it is written with exactly the character
    // fields and nothing event-specific.
    for (const Game_Event& event : map.events) DumpCharacterJson(event, j);
    j.EndArray();
    // The zoom values go out in this list's order, with each target written before its matching
    // start.
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, int32_t>>{
             {"zoomTargetCentreX", map.zoomTargetCentreX}, {"zoomStartCentreX", map.zoomStartCentreX},
             {"zoomTargetCentreY", map.zoomTargetCentreY}, {"zoomStartCentreY", map.zoomStartCentreY},
             {"zoomTarget", map.zoomTarget}, {"zoomStart", map.zoomStart}, {"zoomDuration", map.zoomDuration},
             {"zoomRemaining", map.zoomRemaining}, {"zoomCentreX", map.zoomCentreX},
             {"zoomCentreY", map.zoomCentreY}, {"zoom", map.zoom}})
        j.Key(name), j.Int(value);
    j.Key("spareList"), j.IntArray(map.spareList);
    j.EndObject();
}

void DumpHeroJson(const Game_Player& hero, JsonWriter& j)
{
    j.BeginObject();
    // The hero's own character fields go in a nested object, kept apart from the player-only
    // members below.
    j.Key("hero"), DumpCharacterJson(hero, j);
    j.Key("followers");
    j.BeginArray();
    for (const Game_Character& follower : hero.followers) DumpCharacterJson(follower, j);
    j.EndArray();
    j.Key("inStep"), j.Int(hero.inStep);
    j.Key("trailChanged"), j.Int(hero.trailChanged);
    j.Key("trail"), j.IntArray(hero.trail);
    j.Key("heroPixelTrailX"), j.IntArray(hero.heroPixelTrailX);
    j.Key("heroPixelTrailY"), j.IntArray(hero.heroPixelTrailY);
    j.EndObject();
}

void DumpRouteJson(const MoveRoute& route, JsonWriter& j)
{
    j.BeginObject();
    j.Key("MoveType"), j.Int(route.MoveType);
    j.Key("AnimationSpeed"), j.Int(route.AnimationSpeed);
    j.Key("Speed"), j.Int(route.Speed);
    j.Key("Frequency"), j.Int(route.Frequency);
    j.Key("Flags"), j.Int(route.Flags);
    j.Key("Options"), j.Int(route.Options);
    j.Key("Commands");
    j.BeginArray();
    // Each command becomes an object holding its code, its integer arguments and its text, in the
    // route's order.
    for (const MoveCommand& step : route.Commands) {
        j.BeginObject();
        j.Key("Code"), j.Int(step.Code);
        j.Key("Arguments"), j.IntArray(step.Arguments);
        j.Key("Text"), j.Text(step.Text);
        j.EndObject();
    }
    j.EndArray();
    j.EndObject();
}

} // namespace zorvtool
