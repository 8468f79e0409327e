/*
 * Sets up an in-memory game for interpreter tests and serves as the frame services sink, splitting
 * each report into three lines and keeping them. ProbeLines and Errors separate those reports by
 * the probe's first-line text, and ProbeCommonEvents reads the common event number from a report's
 * third line. RunFrame starts the game lazily (name index, optional precompile, main interpreter
 * set-up), then updates the map, the main interpreter and each parallel common event runner in
 * that order. The destructor resets program state before unhooking the services, so the next
 * Harness starts from a reset state.
 */
#include "tests/interpreter/harness.h"

#include <sstream>

#include "core/debug_log.h"
#include "core/error_message.h"
#include "core/input_state.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "data/variable_store.h"
#include "interpreter/operands.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "interpreter/precompile.h"
#include "runtime/game_state.h"

namespace interpreter_test {

namespace {

constexpr int NORMAL_VARIABLES = 1000;
// Default data version; SetDataVersion overrides it per test.
constexpr int DATA_VERSION = 250;

} // namespace

Harness::Harness(int commonEvents)
{
    // Installed before the game starts so that any report raised during start already reaches
    // UpdateDebugWindow.
    SetFrameServices(this);
    gamekit::InMemoryGameOptions game;
    game.commonEvents = commonEvents;
    game.normalVariables = NORMAL_VARIABLES;
    game.dataVersion = DATA_VERSION;
    gamekit::StartInMemoryGame(game);
    // Reports then read exactly as their catalogue keys.
    MessageLanguage = 0;
    ExeFolder = folder.Str();
    FrameStartUs = clock.NowMicroseconds();
}

Harness::~Harness()
{
    // Program state is reset while this harness is still the services sink, and only then
    // unhooked.
    ResetGameState(ResetScope::Program);
    SetFrameServices(nullptr);
}

void Harness::UpdateDebugWindow()
{
    std::istringstream lines(LastErrorText);
    Report report;
    // Only the first three lines of LastErrorText are kept per report.
    std::getline(lines, report.line1);
    std::getline(lines, report.line2);
    std::getline(lines, report.line3);
    reports.push_back(report);
    // onReport runs after the report is stored, so a callback already sees its probe in
    // ProbeLines.
    if (onReport) onReport();
}

namespace {
const std::string PROBE_TEXT =
    "【合成音声】＜エラー＞ ZORV RPGエディターVer2.00より、合成音声機能は使用できなくなりました。";
} // namespace

std::vector<int32_t> Harness::ProbeLines() const
{
    std::vector<int32_t> lines;
    for (const Report& r : reports) {
        if (r.line1 != PROBE_TEXT) continue;
        // The marker is 4 bytes in UTF-8, so the number starts right after it; a report without it
        // yields -1.
        const size_t at = r.line3.find("行 ");
        lines.push_back(at == std::string::npos ? -1 : std::stoi(r.line3.substr(at + 4)));
    }
    return lines;
}

std::vector<int32_t> Harness::ProbeCommonEvents() const
{
    std::vector<int32_t> out;
    for (const Report& r : reports) {
        const size_t at = r.line3.find("コモンEv ");
        // stoi reads the number after the marker text; reports without the marker add nothing.
        if (at != std::string::npos) out.push_back(std::stoi(r.line3.substr(at + 11)));
    }
    return out;
}

std::vector<Report> Harness::Errors() const
{
    std::vector<Report> out;
    for (const Report& r : reports)
        if (r.line1 != PROBE_TEXT) out.push_back(r);
    return out;
}

CommonEventData& Harness::SetCommonEvent(int number, const std::vector<Cmd>& table, const std::string& name)
{
    // Growing the list also grows self-variable storage per common event (100 numbers, 5 strings),
    // leaving existing rows as they were.
    if (static_cast<size_t>(number) >= CommonEventList.size()) {
        CommonEventList.Resize(number + 1);
        Variables.commonSelfNumbers.resize(CommonEventList.size(), std::vector<int32_t>(100, 0));
        Variables.commonSelfStrings.resize(CommonEventList.size(), std::vector<std::string>(5));
    }
    CommonEventData& event = CommonEventList[static_cast<size_t>(number)];
    // Replaces any earlier script; MakeCommands adds the closing command by default.
    event.Commands = MakeCommands(table);
    event.Name = name;
    return event;
}

Game_Event& Harness::AddMapEvent(int id, const std::vector<Cmd>& table, uint8_t trigger)
{
    MapEvent record;
    record.Id = id;
    record.Pages.assign(1, EventPage{});
    record.Pages[0].Commands = MakeCommands(table);
    record.Pages[0].Trigger = trigger;
    // The record goes into the map data and a Game_Event is built from it for the current map id.
    GameMap.data.Events.push_back(record);
    return GameMap.events.emplace_back(GameMap.mapId, record);
}

void Harness::AddParallelCommonEvent(int number)
{
    // Trigger 0x03 marks the common event as parallel; RunFrame drives the runner added here.
    CommonEventList[static_cast<size_t>(number)].Trigger = 0x03;
    ParallelCommonEventRunner& runner = GameMap.parallelCommonEvents.emplace_back();
    runner.CommonEventNumber = number;
}

void Harness::MakeDatabaseType(int type, int items, int rows)
{
    // typeData and typeDefs grow together so a type index stays valid in both.
    if (ChangeableDatabase.typeData.size() <= static_cast<size_t>(type)) {
        ChangeableDatabase.typeData.resize(static_cast<size_t>(type) + 1);
        ChangeableDatabase.typeDefs.resize(static_cast<size_t>(type) + 1);
    }
    DatabaseTypeData& data = ChangeableDatabase.typeData[static_cast<size_t>(type)];
    data.itemCodes.clear();
    for (int i = 0; i < items; ++i) data.itemCodes.push_back(NUMBER_ITEM_BASE + i);
    // Every row gets items zeroed numbers under item codes NUMBER_ITEM_BASE + i; names and
    // defaults are empty or 0.
    data.rows.assign(static_cast<size_t>(rows), DatabaseRow{std::vector<int32_t>(static_cast<size_t>(items), 0), {}});
    DatabaseTypeDef& def = ChangeableDatabase.typeDefs[static_cast<size_t>(type)];
    def.itemNames.assign(static_cast<size_t>(items), std::string());
    def.itemDefaults.assign(static_cast<size_t>(items), 0);
    def.dataNames.assign(static_cast<size_t>(rows), std::string());
}

void Harness::SetTestPlay(bool on) { TestPlay = on ? 1 : 0; }
void Harness::SetFrameStep(int step) { FrameStep = step; }
void Harness::SetDataVersion(int version) { BasicGameData.DataVersion() = static_cast<int16_t>(version); }

void Harness::Start()
{
    // Later calls do nothing, so RunFrame and RunCommonEvent can call it each time.
    if (started) return;
    started = true;
    // Names set by SetCommonEvent become callable, as the title set-up
    // indexes the loaded list.
    RebuildCommonEventNameIndex();
    if (prepass) ::PrecompileCommonEvents(Variables);
    SystemState.mainInterpreter.Setup(true);
}

void Harness::RunFrame()
{
    Start();
    // Moving the frame start back by frameElapsedUs makes the frame look partly spent already.
    FrameStartUs = clock.NowMicroseconds() - frameElapsedUs;
    GameMap.Update();
    // Leaves commandBudget commands before COMMANDS_PER_FRAME_LIMIT; a budget of 5 sets the
    // counter to the limit minus 5.
    if (commandBudget > 0) CommandCounter = COMMANDS_PER_FRAME_LIMIT - commandBudget;
    SystemState.mainInterpreter.Update();
    for (ParallelCommonEventRunner& runner : GameMap.parallelCommonEvents) {
        runner.TestCommonEventCondition();
        if (runner.Interpreters.empty()) continue;
        Game_Interpreter& interpreter = runner.Interpreters.front();
        // An idle runner interpreter is restarted on its common event each frame, after its
        // condition test.
        if (!interpreter.IsRunning()) interpreter.StartCommonEvent(GameMap.mapId, runner.CommonEventNumber);
        runner.BeginUpdate();
        interpreter.Update();
        runner.EndUpdate();
    }
    ++frames;
}

void Harness::RunFrames(int n)
{
    for (int i = 0; i < n; ++i) RunFrame();
}

bool Harness::RunCommonEvent(int number, int maxFrames)
{
    Start();
    BookedCommonEventId = number;
    for (int i = 0; i < maxFrames; ++i) {
        RunFrame();
        // Done only once the main interpreter has stopped and the booked id has been taken (-1);
        // otherwise false after maxFrames frames.
        if (!Main().IsRunning() && BookedCommonEventId == -1) return true;
    }
    return false;
}

Game_Interpreter& Harness::Main() { return SystemState.mainInterpreter; }

int32_t Harness::Var(int32_t reference) { return Variables.GetVariable(reference); }
void Harness::SetVar(int32_t reference, int32_t value) { Variables.SetVariable(reference, value); }
std::string Harness::Text(int32_t reference) { return Variables.GetStringVariable(reference); }
void Harness::SetText(int32_t reference, const std::string& text)
{
    Variables.SetStringVariable(reference, nullptr, text);
}

} // namespace interpreter_test
