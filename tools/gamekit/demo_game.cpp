#include "tools/gamekit/demo_game.h"

#include <fstream>

#include "tools/gamekit/data_files.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/map_fixture.h"

namespace gamekit {
namespace {

CommonEventData MakeCommonEvent(int id, const std::string& name, uint8_t trigger)
{
    CommonEventData e;
    e.Id = id;
    e.Name = name;
    e.Trigger = trigger;
    EventCommand end;
    end.Numbers = {0};
    e.Commands = {end};
    return e;
}

} // namespace

void WriteDemoGame(const std::filesystem::path& folder, const DemoGameOptions& options)
{
    const auto basic = folder / "Data" / "BasicData";
    std::filesystem::create_directories(basic);

    GameDatContent game = DefaultGameDat(options.title);
    game.byteSettings[0] = static_cast<int8_t>(options.tileSize);
    game.byteSettings[3] = 0;  // no MIDI
    game.byteSettings[4] = static_cast<int8_t>(options.frameRate);
    game.byteSettings[20] = static_cast<int8_t>(options.messageLanguage);
    game.byteSettings[21] = -1;  // the stored screen size as it is
    game.int16Settings[15] = static_cast<int16_t>(options.dataVersion);
    game.int16Settings[16] = static_cast<int16_t>(options.width);
    game.int16Settings[17] = static_cast<int16_t>(options.height);
    WriteFileBytes(basic / "Game.dat", WriteGameDat(game));

    if (options.writeCommonEvents) {
        std::vector<CommonEventData> events = {
            MakeCommonEvent(0, "Start", 0x20),
            MakeCommonEvent(1, "Clock", 0x23),
        };
        WriteFileBytes(basic / "CommonEvent.dat", WriteCommonEventDat(events));
    }
    WriteMapFiles(folder, std::string(DEMO_MAP_FILE).substr(std::string("MapData/").size()), OpenMap(20, 15),
                  FixtureTileSet());
    if (options.writeDatabases) {
        WriteDatabaseFiles(basic, "SysDataBase", DemoSystemDatabase());
        DatabaseTypeSpec type;
        type.name = "Items";
        type.itemCodes = ItemCodesFor("tn");
        type.itemNames = {"Name", "Price"};
        type.itemDefaults = {0, 10};
        type.dataNames = {"Potion"};
        type.rows = {{{50}, {"Potion"}}};
        WriteDatabaseFiles(basic, "DataBase", DatabaseSpec{{type}});
        type.name = "Party";
        WriteDatabaseFiles(basic, "CDataBase", DatabaseSpec{{type}});
    }
    if (options.gameIni) {
        std::ofstream ini(folder / "Game.ini", std::ios::binary);
        ini << *options.gameIni;
    }
}

} // namespace gamekit
