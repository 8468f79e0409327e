/*
 * Builds in-memory games and command lists for tests. MakeCommand turns a Cmd table row into an
 * EventCommand, and MakeCommands closes lists with a -1 line. StartInMemoryGame resets the
 * program, sets the data, then resets the session before placing the game on map 1.
 */
#include "tools/gamekit/test_game.h"

#include "runtime/game_state.h"

namespace gamekit {

namespace {

EventCommand MakeCommand(const Cmd& c)
{
    EventCommand command;
    // The code leads Numbers and the arguments follow: Wait(30) gives {180, 30}.
    command.Numbers = {c.code};
    command.Numbers.insert(command.Numbers.end(), c.args.begin(), c.args.end());
    command.Indent = static_cast<int8_t>(c.indent);
    command.Strings = c.strings;
    return command;
}

constexpr int32_t IN_MEMORY_MAP = 1;

} // namespace

std::vector<EventCommand> MakeCommands(const std::vector<Cmd>& table, bool close)
{
    std::vector<EventCommand> list;
    list.reserve(table.size() + 1);
    for (const Cmd& c : table) list.push_back(MakeCommand(c));
    // An empty table with close set yields a list holding only the -1 line.
    if (close && (table.empty() || table.back().code != -1)) list.push_back(MakeCommand({-1}));
    return list;
}

void StartInMemoryGame(const InMemoryGameOptions& options)
{
    ResetGameState(ResetScope::Program);
    TestPlay = options.testPlay ? 1 : 0;
    FrameStep = 1;
    BasicGameData.SetDefaults();
    if (options.dataVersion >= 0) BasicGameData.DataVersion() = static_cast<int16_t>(options.dataVersion);
    CommonEventList.Resize(options.commonEvents);
    // The session sizes itself after the data just made.
    ResetGameState(ResetScope::Session);
    Display.SceneState = 1;
    GameMap.mapId = IN_MEMORY_MAP;
    Variables.numberSets[0].assign(static_cast<size_t>(options.normalVariables), 0);
}

} // namespace gamekit
