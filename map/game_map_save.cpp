// The map's block of a save file, and the reload of a map's chip layers
// from its file when a save chose not to store them.
#include "map/game_map.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/error_message.h"
#include "data/database.h"
#include "data/save_buffer.h"
#include "files/encoding.h"
#include "map/character_save.h"
#include "messages/system_message.h"
#include "picture/display_state.h"

namespace {

constexpr int32_t LAYER_COUNT = 3;
// Stored instead of the layers when the game chose to re-read them from
// the map file on load.
constexpr int32_t LAYERS_FROM_FILE = -1;
constexpr int32_t MAP_SETTINGS_TYPE = 0;
// Saves before this version had 16 autotile slots; their flags move up
// when read.
constexpr int32_t OLD_AUTOTILE_SLOTS = 16;
constexpr int32_t ZOOM_VALUES = 11;

void WriteText(SaveBuffer& out, const std::string& text) { out.WriteString(text, 4); }

bool ReadText(SaveBuffer& in, std::string& text)
{
    if (!in.ReadString(4, text)) return false;
    if (!in.Utf8) text = DecodeCodePage(text, GameCodePage());
    return true;
}

int32_t AutotileNamesOf(int32_t version)
{
    if (version >= 138) return 31;
    if (version >= 115) return 15;
    return 7;
}

} // namespace

bool Game_Map::WriteSave(SaveBuffer& out, int32_t mapSaveOption) const
{
    out.WriteInt32(mapId);
    out.WriteInt32(displayX);
    out.WriteInt32(displayY);
    const int32_t w = GetWidth(), h = GetHeight();
    out.WriteInt32(w);
    out.WriteInt32(h);
    if (mapSaveOption == 1) {
        out.WriteInt32(LAYERS_FROM_FILE);
    } else {
        for (int32_t l = 0; l < LAYER_COUNT; ++l) {
            const MapLayer* layer = static_cast<size_t>(l) < data.Layers.size() ? &data.Layers[static_cast<size_t>(l)]
                                                                                 : nullptr;
            for (int32_t x = 0; x < w; ++x) {
                for (int32_t y = 0; y < h; ++y) {
                    // Every cell of W x H is written, so the reader stays in
                    // step even if a layer fell short of the header's size.
                    const bool inside = layer && x < layer->Width() && y < layer->Height();
                    out.WriteInt32(inside ? (*layer)[static_cast<size_t>(x)][static_cast<size_t>(y)] : EMPTY_CHIP);
                }
            }
        }
    }
    WriteText(out, tilesetImageName);
    for (const std::string& name : autotileImageNames) WriteText(out, name);
    out.WriteInt32(static_cast<int32_t>(tileFlags.size()));
    for (int32_t f : tileFlags) out.WriteInt32(f);
    out.WriteInt32(static_cast<int32_t>(events.size()));
    for (const Game_Event& event : events) event.WriteSave(out);
    for (int32_t v : {zoomTargetCentreX, zoomStartCentreX, zoomTargetCentreY, zoomStartCentreY, zoomTarget, zoomStart,
                      zoomDuration, zoomRemaining, zoomCentreX, zoomCentreY, zoom})
        out.WriteInt32(v);
    out.WriteInt32(static_cast<int32_t>(spareList.size()));
    for (int32_t v : spareList) out.WriteInt32(v);
    return true;
}

bool Game_Map::ReadSave(SaveBuffer& in, bool setUp)
{
    const int32_t v = in.Version;
    int32_t id = 0;
    if (!in.ReadInt32(id)) return false;
    if (setUp) Setup(id);
    // The slot's map names the map it holds even when it was not entered.
    mapId = id;
    if (!in.ReadInt32(displayX) || !in.ReadInt32(displayY)) return false;

    if (v >= 105) {
        int32_t w = 0, h = 0, first = 0;
        if (!in.ReadInt32(w) || !in.ReadInt32(h)) return false;
        // A side of 0 stores no chips; only the bytes present bound the rest.
        if (w < 0 || h < 0 || int64_t{w} * h > MAX_MAP_CHIPS) {
            in.Overrun = 1;
            return false;
        }
        const int32_t mark = in.Position;
        if (!in.ReadInt32(first)) return false;
        const bool fromFile = first == LAYERS_FROM_FILE;
        if (!fromFile) {
            in.Position = mark;
            if (!in.CountFits(int64_t{w} * h * LAYER_COUNT, 4)) return false;
        }
        data.Header.Width = w;
        data.Header.Height = h;
        data.Layers.assign(LAYER_COUNT, MapLayer(w, h, 0));
        if (!fromFile) {
            for (MapLayer& layer : data.Layers)
                for (int32_t& chip : layer.Chips())
                    if (!in.ReadInt32(chip)) return false;
        }
        if (setUp) Display.ReloadMapLayersAfterLoad = fromFile ? 1 : 0;
    }

    if (!ReadText(in, tilesetImageName)) return false;
    for (int32_t i = 0; i < AutotileNamesOf(v); ++i)
        if (!ReadText(in, autotileImageNames[static_cast<size_t>(i)])) return false;

    int32_t n = 0;
    const int64_t flagBytes = v >= 100 ? 4 : 1;
    if (!in.ReadInt32(n) || !in.CountFits(n, flagBytes)) return false;
    tileFlags.resize(static_cast<size_t>(n), 0);
    for (int32_t& flag : tileFlags) {
        if (v >= 100) {
            if (!in.ReadInt32(flag)) return false;
        } else {
            uint8_t low = 0;
            if (!in.ReadInt8(low)) return false;
            flag = static_cast<int32_t>((static_cast<uint32_t>(flag) & ~0xFFu) | low);
        }
    }
    if (n > OLD_AUTOTILE_SLOTS && v < 138)
        tileFlags.insert(tileFlags.begin() + OLD_AUTOTILE_SLOTS, OLD_AUTOTILE_SLOTS, 0);

    int32_t m = 0;
    if (!in.ReadInt32(m) || !in.CountFits(m, MIN_CHARACTER_RECORD_BYTES)) return false;
    if (events.size() < static_cast<size_t>(m)) {
        events.resize(static_cast<size_t>(m));
        if (setUp)
            ShowErrorMessage(GetSystemMessage("【警告】エディットにより、これから表示しようとしているマップのイベント数が、セーブ時より少なくなっています！"),
                             GetSystemMessage("安全のため、この後、マップを再移動するなどして、マップの再読み込みを行ってください。"),
                             GetSystemMessage("このままイベントを起動させると、IDズレや強制終了エラーが発生する可能性があります"));
    }
    // Records go to the events by their place in the list.
    for (int32_t i = 0; i < m; ++i)
        if (!events[static_cast<size_t>(i)].ReadSave(in)) return false;

    if (v >= 114) {
        int32_t zoomValues[ZOOM_VALUES] = {};
        for (int32_t& value : zoomValues)
            if (!in.ReadInt32(value)) return false;
        zoomTargetCentreX = zoomValues[0];
        zoomStartCentreX = zoomValues[1];
        zoomTargetCentreY = zoomValues[2];
        zoomStartCentreY = zoomValues[3];
        zoomTarget = zoomValues[4];
        zoomStart = zoomValues[5];
        zoomDuration = zoomValues[6];
        zoomRemaining = zoomValues[7];
        zoomCentreX = zoomValues[8];
        zoomCentreY = zoomValues[9];
        zoom = zoomValues[10];
    }

    int32_t k = 0;
    if (!in.ReadInt32(k) || !in.CountFits(k, 4)) return false;
    spareList.assign(static_cast<size_t>(k), 0);
    for (int32_t& value : spareList)
        if (!in.ReadInt32(value)) return false;

    // Older saves kept flags that did not follow the tileset's layout:
    // the map's tileset gives them again.
    if (v < 115) {
        const int32_t number = data.Header.TilesetNumber;
        if (number >= 0 && static_cast<size_t>(number) < TileSetList.size()) {
            tileset = TileSetList[static_cast<size_t>(number)];
            tileFlags = tileset.TileFlags;
        }
    }
    return true;
}

void Game_Map::ReloadLayers(int32_t id)
{
    mapId = id;
    MapData file;
    if (!file.Load(SystemDatabase.GetString(MAP_SETTINGS_TYPE, id, 0))) {
        EndGameOnMapFailure();
        return;
    }
    // The size comes with the layers: a map resized since the save keeps
    // its size and its chips together.
    data.Header.Width = file.Header.Width;
    data.Header.Height = file.Header.Height;
    data.Layers = std::move(file.Layers);
}
