/*
 * Turns picture state into JSON through JsonWriter. PicturesJson reads the live Pictures list, the
 * PictureCache entries, the LoadedGraphicIndex map with its handle lists and the picture graphics'
 * handle count, and returns them as one object string. WriteSavedPictures writes a PictureList as
 * an array into a writer the caller has already opened. The two per-picture writers differ. The
 * live one adds handles, sizes and the values scripts read through GetValue. The saved one follows
 * the members a save record holds, including the timers of changes still under way. Both write
 * their fields in a fixed order, so equal state gives equal text.
 */
#include "tools/zorvtool/picture_dump.h"

#include <vector>

#include "picture/loaded_graphics.h"
#include "picture/picture_graphics.h"
#include "picture/picture_image_cache.h"
#include "picture/picture_list.h"
#include "tools/zorvtool/dump_kinds.h"

namespace zorvtool {
namespace {

// Writes the live view of one picture: handles and cell grid first, then placement, flags and
// crop, then counts of queued commands and filters, then the script-visible values.
void WritePicture(JsonWriter& json, const Game_ScreenPicture& p)
{
    json.BeginObject();
    // i and d only pair a key with a value. i widens integer and bool members to int64_t, and d
    // writes the double members for position and zoom.
    auto i = [&](const char* key, int64_t v) {
        json.Key(key);
        json.Int(v);
    };
    auto d = [&](const char* key, double v) {
        json.Key(key);
        json.Number(v);
    };
    i("id", p.id);
    json.Key("fileName");
    json.Text(p.fileName);
    json.Key("loadedName");
    json.Text(p.loadedName);
    i("imageHandle", p.imageHandle);
    i("previousImageHandle", p.previousImageHandle);
    json.Key("cellHandles");
    json.IntArray(p.cellHandles);
    i("cellsX", p.cellsX);
    i("cellsY", p.cellsY);
    i("cellGridX", p.cellGridX);
    i("cellGridY", p.cellGridY);
    i("width", p.width);
    i("height", p.height);
    d("x", p.x);
    d("y", p.y);
    d("zoomX", p.zoomX);
    d("zoomY", p.zoomY);
    i("pattern", p.pattern);
    i("opacity", p.opacity);
    i("blendMode", p.blendMode);
    i("angle", p.angle);
    i("anchor", p.anchor);
    i("moveFramesLeft", p.moveFramesLeft);
    i("notShown", p.notShown);
    i("erased", p.erased);
    i("fadingOut", p.fadingOut);
    i("isStringPicture", p.isStringPicture);
    i("isSizedPicture", p.isSizedPicture);
    i("mapLinked", p.mapLinked);
    i("shapeKind", p.shapeKind);
    i("screenshotSource", p.screenshotSource);
    i("cutEnabled", p.cutEnabled);
    i("cutX", p.cutX);
    i("cutWidth", p.cutWidth);
    i("cutY", p.cutY);
    i("cutHeight", p.cutHeight);
    i("privateImageHandle", p.privateImageHandle);
    i("isMovie", p.isMovie);
    i("movieLoops", p.movieLoops);
    i("maskMode", p.maskMode);
    // Only the sizes of the command queue and the filters go out here; the saved form writes each
    // filter's entries.
    i("queuedCommands", static_cast<int64_t>(p.queuedCommands.size()));
    i("appliedFilters", static_cast<int64_t>(p.appliedFilters.size()));
    // What scripts read of the picture: values PV_X (0) to PV_CORNER4_Y (20).
    std::vector<int32_t> values;
    // Values are collected in type order, so index k of the array holds type PV_X + k.
    for (int32_t type = PV_X; type <= PV_CORNER4_Y; ++type) values.push_back(p.GetValue(type));
    json.Key("values");
    json.IntArray(values);
    json.EndObject();
}

// Writes the saved form in its own member order. It carries the current, from, duration and
// frames-left members of each timed change, so a move or tint still under way can be checked.
void WriteSavedPicture(JsonWriter& json, const Game_ScreenPicture& p)
{
    json.BeginObject();
    // ints and reals take key/value lists, so each long run of fields is one call; the comma
    // operator writes the key before the value.
    auto ints = [&](std::initializer_list<std::pair<const char*, int64_t>> fields) {
        for (const auto& [key, value] : fields) json.Key(key), json.Int(value);
    };
    auto reals = [&](std::initializer_list<std::pair<const char*, double>> fields) {
        for (const auto& [key, value] : fields) json.Key(key), json.Number(value);
    };
    ints({{"id", p.id}, {"fadingOut", p.fadingOut}, {"erased", p.erased}, {"anchor", p.anchor},
          {"isStringPicture", p.isStringPicture}, {"isSizedPicture", p.isSizedPicture}});
    // A string picture is written by its source text and any other picture by its file name, both
    // under the one key text.
    json.Key("text"), json.Text(p.isStringPicture ? p.textBox.sourceText : p.fileName);
    reals({{"x", p.x}, {"y", p.y}});
    ints({{"cellsX", p.cellsX}, {"cellsY", p.cellsY}, {"pattern", p.pattern}, {"opacity", p.opacity},
          {"blendMode", p.blendMode}, {"moveFramesLeft", p.moveFramesLeft}, {"moveDuration", p.moveDuration}});
    reals({{"zoomX", p.zoomX}, {"zoomY", p.zoomY}});
    ints({{"angle", p.angle}, {"colorR", p.colorR}, {"colorG", p.colorG}, {"colorB", p.colorB},
          {"colorFromR", p.colorFromR}, {"colorFromG", p.colorFromG}, {"colorFromB", p.colorFromB},
          {"tintColor", p.tintColor}, {"tintColorFrom", p.tintColorFrom}, {"tintFramesLeft", p.tintFramesLeft},
          {"tintDuration", p.tintDuration}, {"shiftX", p.shiftX}, {"shiftY", p.shiftY}, {"shiftXFrom", p.shiftXFrom},
          {"shiftYFrom", p.shiftYFrom}, {"shiftFramesLeft", p.shiftFramesLeft}, {"shiftDuration", p.shiftDuration},
          {"scaleCentreX", p.scaleCentreX}, {"scaleCentreXFrom", p.scaleCentreXFrom},
          {"scaleCentreY", p.scaleCentreY}, {"scaleCentreYFrom", p.scaleCentreYFrom},
          {"scaleFramesLeft", p.scaleFramesLeft}, {"scaleDuration", p.scaleDuration},
          {"scalePercent", p.scalePercent}, {"scalePercentFrom", p.scalePercentFrom}, {"mapLinked", p.mapLinked},
          {"windowTiled", p.windowTiled}, {"fourCornerMode", p.fourCornerMode}});
    // cornerX and cornerY are written as number arrays of whatever length the members hold.
    json.Key("cornerX"), json.BeginArray();
    for (double v : p.cornerX) json.Number(v);
    json.EndArray();
    json.Key("cornerY"), json.BeginArray();
    for (double v : p.cornerY) json.Number(v);
    json.EndArray();
    ints({{"blinkColor", p.blinkColor}, {"blinkPeriod", p.blinkPeriod}, {"blinkTimer", p.blinkTimer},
          {"blinkMode", p.blinkMode}, {"zoomPulseX", p.zoomPulseX}, {"zoomPulseY", p.zoomPulseY},
          {"zoomPulseTimer", p.zoomPulseTimer}, {"zoomPulseHalfPeriod", p.zoomPulseHalfPeriod},
          {"zoomPulsePause", p.zoomPulsePause}, {"animFirst", p.animFirst}, {"animLast", p.animLast},
          {"animTimer", p.animTimer}, {"animStepFrames", p.animStepFrames}, {"animMode", p.animMode},
          {"animCurrent", p.animCurrent}});
    // shownBy and movedBy drop their first element, so [a, b, c] is written as [b, c]. Both must
    // be non-empty for begin() + 1 to stay within range.
    json.Key("shownBy"), json.IntArray(std::vector<int32_t>(p.shownBy.begin() + 1, p.shownBy.end()));
    json.Key("movedBy"), json.IntArray(std::vector<int32_t>(p.movedBy.begin() + 1, p.movedBy.end()));
    ints({{"shapeKind", p.shapeKind}, {"shapeParam", p.shapeParam}, {"shapeFilled", p.shapeFilled},
          {"pivotX", p.pivotX}, {"pivotXFrom", p.pivotXFrom}, {"pivotY", p.pivotY}, {"pivotYFrom", p.pivotYFrom},
          {"pivotDuration", p.pivotDuration}, {"pivotFramesLeft", p.pivotFramesLeft},
          {"zoomFactorX", p.zoomFactorX}, {"zoomFactorXFrom", p.zoomFactorXFrom}, {"zoomFactorY", p.zoomFactorY},
          {"zoomFactorYFrom", p.zoomFactorYFrom}, {"zoomFactorDuration", p.zoomFactorDuration},
          {"zoomFactorFramesLeft", p.zoomFactorFramesLeft}, {"angleOffset", p.angleOffset},
          {"angleOffsetFrom", p.angleOffsetFrom}, {"angleOffsetDuration", p.angleOffsetDuration},
          {"angleOffsetFramesLeft", p.angleOffsetFramesLeft}, {"nearestSampling", p.nearestSampling},
          {"opacityOffset", p.opacityOffset}, {"opacityOffsetFrom", p.opacityOffsetFrom},
          {"opacityOffsetDuration", p.opacityOffsetDuration}, {"opacityOffsetFramesLeft", p.opacityOffsetFramesLeft},
          {"moviePositionMs", p.moviePositionMs}, {"movieState", p.movieState}, {"movieLoops", p.movieLoops},
          {"movieVolume", p.movieVolume}, {"movieSpeed", p.movieSpeed}});
    json.Key("appliedFilters"), json.BeginArray();
    // Each filter is itself an integer list, so appliedFilters becomes an array of arrays.
    for (const auto& filter : p.appliedFilters) json.IntArray(filter);
    json.EndArray();
    ints({{"maskMode", p.maskMode}, {"screenshotSource", p.screenshotSource}, {"cutEnabled", p.cutEnabled},
          {"cutX", p.cutX}, {"cutWidth", p.cutWidth}, {"cutY", p.cutY}, {"cutHeight", p.cutHeight}});
    json.EndObject();
}

} // namespace

// Writes into a document that is already open, so the caller writes the key first; an empty list
// gives [].
void WriteSavedPictures(JsonWriter& json, const PictureList& list)
{
    json.BeginArray();
    for (const Game_ScreenPicture& p : list.pictures) WriteSavedPicture(json, p);
    json.EndArray();
}

// Reads the globals at the moment of the call, so the result shows only the state the game holds
// then.
std::string PicturesJson()
{
    JsonWriter json;
    json.BeginObject();
    json.Key("Pictures");
    json.BeginArray();
    for (const auto& p : Pictures.pictures) WritePicture(json, p);
    json.EndArray();
    json.Key("PictureImageCache");
    json.BeginArray();
    const PictureImageCache& cache = PictureCache;
    // The cache keeps parallel arrays indexed by entry. Each object gathers index e from all of
    // them, so every array must hold at least Count() entries.
    for (int e = 0; e < cache.Count(); ++e) {
        json.BeginObject();
        json.Key("name");
        json.Text(cache.names[e]);
        json.Key("cellsAcross");
        json.Int(cache.cellsAcross[e]);
        json.Key("cellsDown");
        json.Int(cache.cellsDown[e]);
        json.Key("cutAcross");
        json.Int(cache.cutAcross[e]);
        json.Key("cutDown");
        json.Int(cache.cutDown[e]);
        json.Key("cellWidth");
        json.Int(cache.cellWidths[e]);
        json.Key("cellHeight");
        json.Int(cache.cellHeights[e]);
        json.Key("image");
        json.Int(cache.images[e]);
        json.Key("cells");
        json.IntArray(cache.cells[e]);
        json.EndObject();
    }
    json.EndArray();
    json.Key("LoadedGraphicIndex");
    json.BeginObject();
    // Each name maps to a list index, and its handles come from LoadedGraphics at that index,
    // which must be in range. Keys follow the map's iteration order.
    for (const auto& [name, list] : LoadedGraphicIndex) {
        json.Key(name);
        json.BeginObject();
        json.Key("list");
        json.Int(list);
        json.Key("handles");
        json.IntArray(LoadedGraphics[static_cast<size_t>(list)]);
        json.EndObject();
    }
    json.EndObject();
    json.Key("CountImageHandles");
    // A single total from the picture graphics, written after the per-picture and per-list data.
    json.Int(GetPictureGraphics().CountImageHandles());
    json.EndObject();
    return json.Result();
}

} // namespace zorvtool
