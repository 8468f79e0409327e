/*
 * Builds large benchmark games with gamekit. LargeUserDatabase fills an in-memory spec of
 * generated types, rows and code-page texts, and WriteLargeUserDatabase writes it scrambled under
 * the name "DataBase". WriteLargeGame first writes the demo game, then writes that database and a
 * generated CommonEvent.dat into its Data/BasicData folder, so the large files replace the demo's
 * own.
 */
#include "bench/large_game.h"

#include "data/common_event.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/demo_game.h"

namespace bench {

gamekit::DatabaseSpec LargeUserDatabase(int types)
{
    gamekit::DatabaseSpec spec;
    for (int t = 0; t < types; ++t) {
        gamekit::DatabaseTypeSpec type;
        type.name = "型" + std::to_string(t);
        // One code per item: twenty, matching the twenty item names and defaults.
        type.itemCodes = gamekit::ItemCodesFor("ntntntntntntntntntnt");
        for (int i = 0; i < 20; ++i) type.itemNames.push_back("項目" + std::to_string(i));
        type.itemDefaults.assign(20, 1);
        for (int d = 0; d < 1000; ++d) {
            gamekit::DatabaseRowSpec row;
            // Numbers are row index times column, so row 0 is all zeros and row 999 reaches 8991.
            for (int k = 0; k < 10; ++k) row.numbers.push_back(d * k);
            for (int k = 0; k < 10; ++k) row.strings.push_back("データ" + std::to_string(d));
            type.rows.push_back(std::move(row));
            type.dataNames.push_back("名前" + std::to_string(d));
        }
        spec.types.push_back(std::move(type));
    }
    return spec;
}

void WriteLargeUserDatabase(const std::filesystem::path& basicData, int types)
{
    gamekit::DatabaseFileOptions options;
    // Code-page texts, no plain marker and fixed seeds.
    options.utf8 = false;
    options.plainMarker = false;
    options.seeds[0] = 0x4B;
    options.seeds[1] = 0x11;
    options.seeds[2] = 0x92;
    gamekit::WriteDatabaseFiles(basicData, "DataBase", LargeUserDatabase(types), options);
}

namespace {

// Three variable operations to a message line, as event scripts mix them.
EventCommand ScriptLine(int event, int line)
{
    EventCommand c;
    if (line % 4 == 3) {
        c.Numbers = {101};
        c.Strings = {"Line " + std::to_string(line) + " of event " + std::to_string(event)};
    } else {
        c.Numbers = {121, 2000000 + (event + line) % 1000, line, 0, 0};
    }
    return c;
}

} // namespace

void WriteLargeGame(const std::filesystem::path& folder, int databaseTypes, int commonEvents, int commands)
{
    gamekit::WriteDemoGame(folder);
    const auto basic = folder / "Data" / "BasicData";
    WriteLargeUserDatabase(basic, databaseTypes);
    std::vector<CommonEventData> events(static_cast<size_t>(commonEvents));
    for (int e = 0; e < commonEvents; ++e) {
        CommonEventData& event = events[static_cast<size_t>(e)];
        event.Id = e;
        event.Name = "Event " + std::to_string(e);
        event.Commands.clear();
        // Only commands − 1 lines are generated, so with the closing command each event has
        // exactly `commands` commands. A count of 0 or less still gives the closing one.
        for (int line = 0; line + 1 < commands; ++line) event.Commands.push_back(ScriptLine(e, line));
        event.Commands.emplace_back();  // the closing 0
    }
    gamekit::WriteFileBytes(basic / "CommonEvent.dat", gamekit::WriteCommonEventDat(events));
}

} // namespace bench
