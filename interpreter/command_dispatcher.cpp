// The inner loop of an interpreter, its code table and the small commands
// that are done right here.
#include "interpreter/command_dispatcher.h"
#include "interpreter/commands_tile.h"

#include <array>
#include <cmath>

#include "core/debug_log.h"
#include "core/error_message.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/chip_number.h"
#include "data/common_event.h"
#include "data/tile_set.h"
#include "interpreter/fast_forms.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"

namespace {

// The table covers codes -1 to 499, which is 501 rows; any other code goes through the checks in
// LookUpCommand.
constexpr int32_t FIRST_TABLE_CODE = -1;
constexpr int32_t LAST_TABLE_CODE = 499;
using G = Game_Interpreter;
using enum CommandFlow;

// A dense row array indexed by code minus FIRST_TABLE_CODE. Every row starts as CommandNothing
// with GoOn, so an unlisted code does nothing and the run goes on. Several codes share a handler:
// -1 and 172 both end the event, 401 and 420 share one case handler, and 402 and 421 share the
// other.
struct CodeTable {
    std::array<CommandRow, LAST_TABLE_CODE - FIRST_TABLE_CODE + 1> rows;

    CodeTable()
    {
        rows.fill({&G::CommandNothing, GoOn});
        // For example, code -1 maps to row 0 and code 499 maps to row 500.
        auto set = [&](int32_t code, bool (G::*handler)(), CommandFlow flow) {
            rows[static_cast<size_t>(code - FIRST_TABLE_CODE)] = {handler, flow};
        };
        set(-1, &G::CommandEndEvent, ReturnsTrue);
        set(172, &G::CommandEndEvent, ReturnsTrue);
        set(101, &G::CommandShowMessage, ReturnsResult);
        set(102, &G::CommandChoice, ReturnsResult);
        set(104, &G::CommandClearChoice, ReturnsTrue);
        set(105, &G::CommandClearMessage, ReturnsTrue);
        set(106, &G::CommandDebugText, GoOn);
        set(107, &G::CommandClearDebugText, GoOn);
        set(111, &G::CommandNumberBranch, GoOn);
        set(112, &G::CommandStringBranch, GoOn);
        set(121, &G::CommandVariableOperation, GoOn);
        set(122, &G::CommandStringOperation, ReturnsResult);
        set(123, &G::CommandKeyInput, ReturnsResult);
        set(124, &G::CommandVariableOperationPlus, GoOn);
        set(125, &G::CommandAutoInput, GoOn);
        set(126, &G::CommandInputControl, GoOn);
        set(130, &G::CommandTransfer, ReturnsResult);
        set(140, &G::CommandSound, GoOn);
        set(141, &G::CommandRemovedVoice, GoOn);
        set(150, &G::CommandPicture, GoOn);
        set(151, &G::CommandScreenColor, ReturnsResult);
        set(160, &G::CommandSetTransition, ReturnsTrue);
        set(161, &G::CommandCaptureScreen, ReturnsResult);
        set(162, &G::CommandPrepareTransition, ReturnsResult);
        set(170, &G::CommandLoopStart, GoOn);
        set(171, &G::CommandBreakLoop, GoOn);
        set(173, &G::CommandEraseEvent, ReturnsResult);
        set(174, &G::CommandReturnToTitle, ReturnsTrue);
        set(175, &G::CommandQuitGame, ReturnsTrue);
        set(176, &G::CommandLoopContinue, GoOn);
        set(177, &G::CommandFreezeScreen, ReturnsTrue);
        set(178, &G::CommandUnfreezeScreen, ReturnsTrue);
        set(179, &G::CommandLoopStartCounted, GoOn);
        set(180, &G::CommandWait, ReturnsTrue);
        set(201, &G::CommandMoveRoute, ReturnsResult);
        set(202, &G::CommandWaitForMoves, ReturnsTrue);
        set(210, &G::CommandCallEvent, ReturnsResult);
        set(211, &G::CommandStartEvent, ReturnsTrue);
        set(213, &G::CommandJumpToLabel, GoOn);
        set(220, &G::CommandSaveLoad, ReturnsResult);
        set(221, &G::CommandReadSaveData, ReturnsResult);
        set(222, &G::CommandWriteSaveData, ReturnsResult);
        set(230, &G::CommandMoveDuringEventsOn, ReturnsTrue);
        set(231, &G::CommandMoveDuringEventsOff, ReturnsTrue);
        set(240, &G::CommandSetTileFlag, ReturnsTrue);
        set(241, &G::CommandChangeTileset, ReturnsTrue);
        set(242, &G::CommandChangeTile, ReturnsResult);
        set(250, &G::CommandDatabase, GoOn);
        set(251, &G::CommandDatabaseCsv, GoOn);
        set(252, &G::CommandDatabaseInsertRemove, GoOn);
        set(260, &G::CommandDownload, ReturnsResult);
        set(270, &G::CommandPartyOperation, ReturnsResult);
        set(280, &G::CommandShakeScreen, ReturnsTrue);
        set(281, &G::CommandScrollScreen, ReturnsResult);
        set(290, &G::CommandEffect, ReturnsResult);
        set(300, &G::CommandCallCommonEventByName, ReturnsResult);
        set(401, &G::CommandBranchCase, GoOn);
        set(420, &G::CommandBranchCase, GoOn);
        set(402, &G::CommandChoiceCase, GoOn);
        set(421, &G::CommandChoiceCase, GoOn);
        set(498, &G::CommandLoopEnd, GoOn);
        set(499, &G::CommandBranchEnd, GoOn);
    }
};

// The table is built once, on the first lookup; C++ makes the initialisation of this
// function-local static happen exactly once.
const CodeTable& Table()
{
    static const CodeTable table;
    return table;
}

// These are the codes above the table that run as prepared fast forms: nine single codes plus the
// ranges 111000..111006 and 210000..210043.
bool IsFastFormCode(int32_t code)
{
    switch (code) {
    case 103000:
    case 171000:
    case 176000:
    case 179000:
    case 250100:
    case 250101:
    case 420000:
    case 498000:
    case 498001: return true;
    default: break;
    }
    return (code >= 111000 && code <= 111006) || (code >= 210000 && code <= 210043);
}

} // namespace

// The checks run in order: the dense table first, then 10001, then the fast forms, and NOTHING for
// everything else. Each returned reference points to a static, so it outlives the call.
const CommandRow& LookUpCommand(int32_t code)
{
    static const CommandRow NOTHING{&G::CommandNothing, GoOn};
    static const CommandRow SYSTEM{&G::CommandSystem, ReturnsResult};
    static const CommandRow FAST{&G::CommandFastForm, GoOn};
    if (code >= FIRST_TABLE_CODE && code <= LAST_TABLE_CODE)
        return Table().rows[static_cast<size_t>(code - FIRST_TABLE_CODE)];
    if (code == 10001) return SYSTEM;
    if (IsFastFormCode(code)) return FAST;
    return NOTHING;
}

bool Game_Interpreter::ExecuteCommands()
{
    // The loop increments pc before it reads a command, so this decrement makes the first command
    // run the one at pc itself.
    pc -= 1;
    // A counter that has already reached the limit stops the pass before any command runs.
    if (CommandCounter >= COMMANDS_PER_FRAME_LIMIT) return true;
    for (;;) {
        if (Display.RestartPending) return true;
        pc += 1;
        RunningLine = pc;
        currentLine = pc;
        const EventCommand* command = CurrentCommand();
        if (!command) {
            // Past the end of a malformed list, or the list has gone.
            CommandEndEvent();
            return true;
        }
        const int32_t code = command->Code();
        const CommandRow& row = LookUpCommand(code);
        // This calls the row's handler through a member pointer on this interpreter.
        const bool result = (this->*row.handler)();
        // A handler that returns false without moving pc, as CommandCaptureScreen does while busy,
        // is run again on the next call, because the decrement and increment land on the same
        // line.
        if (row.flow == ReturnsResult) return result;
        if (row.flow == ReturnsTrue) return true;
        // Stopped from outside (its runner's condition failed inside the
        // command): no further command of this run executes.
        if (!IsRunning()) return true;
        // Only GoOn commands that leave the interpreter running reach this count.
        CommandCounter += 1;
        if (CommandCounter >= COMMANDS_PER_FRAME_LIMIT) return true;
    }
}

bool Game_Interpreter::CommandEndEvent()
{
    // Dropping the list, the pc and the loop state means that CurrentCommand finds nothing
    // afterwards.
    commands = CommandSource::None;
    pc = -1;
    loopIndents.clear();
    loopCounters.clear();
    // During a pending restart, the event's direction is left as it is.
    if (Display.RestartPending) return true;
    // Only the main interpreter, at the top call level and with a map event, puts back the
    // direction saved for a turned event. It skips this when the direction is fixed or the saved
    // value is 0. mapEventId becomes -1 only if the event is found.
    if (isMain && callDepth == 0 && mapEventId >= 0) {
        if (Game_Event* event = GameMap.FindEvent(mapEventId)) {
            if (event->turnedForEvent) {
                event->turnedForEvent = 0;
                if (!event->directionFix && event->savedDirection != 0) event->direction = event->savedDirection;
            }
            mapEventId = -1;
        }
    }
    return true;
}

// Returns the first index at or after from whose indent matches; a negative from starts at 0. It
// returns the list size when no line matches, and 0 when there is no list.
int32_t Game_Interpreter::FindIndentForward(int32_t from, int indent)
{
    const std::vector<EventCommand>* list = CommandList();
    if (!list) return 0;
    const int32_t size = static_cast<int32_t>(list->size());
    for (int32_t i = std::max(from, 0); i < size; ++i)
        if ((*list)[static_cast<size_t>(i)].Indent == indent) return i;
    return size;
}

int32_t Game_Interpreter::FindIndentBackward(int32_t from, int indent)
{
    const std::vector<EventCommand>* list = CommandList();
    if (!list || list->empty()) return 0;
    int32_t i = std::min(from, static_cast<int32_t>(list->size()) - 1);
    for (; i > 0; --i)
        if ((*list)[static_cast<size_t>(i)].Indent == indent) return i;
    return 0;
}

bool Game_Interpreter::SkipToSameIndent()
{
    // No later line of the indent: the run goes past the end and ends.
    pc = FindIndentForward(pc + 1, CurrentIndent()) - 1;
    return true;
}

bool Game_Interpreter::CommandNothing() { return true; }

bool Game_Interpreter::CommandFastForm()
{
    if (EventCommand* command = CurrentCommand()) RunFastForm(*this, *command);
    return true;
}

// ---- Inline commands ----

bool Game_Interpreter::CommandClearChoice()
{
    // This only raises the request flag; nothing is closed here.
    Display.ChoiceCloseRequest = 1;
    return true;
}

bool Game_Interpreter::CommandClearMessage()
{
    Display.MessageCloseRequest = 1;
    return true;
}

bool Game_Interpreter::CommandClearDebugText()
{
    // While the debug window is closed, the text is kept.
    if (DebugWindowOpen == 1) {
        DebugLogText.clear();
        DebugLogTextChanged = 1;
    }
    return true;
}

bool Game_Interpreter::CommandRemovedVoice()
{
    // The command only reports an error; it does nothing else.
    ShowErrorMessage(
        GetSystemMessage("【合成音声】＜エラー＞ ZORV RPGエディターVer2.00より、合成音声機能は使用できなくなりました。"),
        GetSystemMessage("この処理は実行されません。"), FormatProcessingPoint());
    return true;
}

bool Game_Interpreter::CommandSetTransition()
{
    SystemState.transitionSettingNumber = Arg(1);
    // Arg(2) packs the frame count in its low 16 bits and the wait flag in bit 16. For example,
    // 0x1001E gives 30 frames and wait 1. With four or more arguments, the frames come from the
    // operand in Arg(3) instead.
    SystemState.transitionSettingFrames = ArgCount() >= 4 ? ReadOperand(Arg(3)) : (Arg(2) & 0xFFFF);
    SystemState.transitionSettingWait = static_cast<uint8_t>((Arg(2) >> 16) & 1);
    Display.SetTransition(SystemState.transitionSettingNumber, SystemState.transitionSettingFrames,
                          SystemState.transitionSettingWait);
    return true;
}

bool Game_Interpreter::CommandCaptureScreen()
{
    // Held already, it captures again: the later screen is the one shown.
    if (Display.MessageWindowBusy || Display.transitionRunning) return false;
    Display.transitionHeld = 1;
    Display.CaptureTransitionScreen();
    return true;
}

bool Game_Interpreter::CommandReturnToTitle()
{
    // After setting the scene state, the command ends the event the same way code -1 does.
    Display.SceneState = 0;
    TitleReturnCause = 2;
    return CommandEndEvent();
}

bool Game_Interpreter::CommandQuitGame()
{
    Display.SceneState = -1;
    return CommandEndEvent();
}

bool Game_Interpreter::CommandFreezeScreen()
{
    Display.CaptureFrozenScreen();
    SystemState.mapVisible = 0;
    return true;
}

bool Game_Interpreter::CommandUnfreezeScreen()
{
    SystemState.mapVisible = 1;
    return true;
}

bool Game_Interpreter::CommandWait()
{
    // A negative wait counts as 0 frames.
    waitFrames = std::max(ReadOperand(Arg(1)), 0);
    return true;
}

bool Game_Interpreter::CommandWaitForMoves()
{
    moveWait = true;
    return true;
}

bool Game_Interpreter::CommandStartEvent()
{
    const int32_t v = ReadOperand(Arg(1));
    // A value of 500000 or more names a common event. It is absolute from 500000 up. From 600000
    // up, it is relative to the running common event and clamped to the list; for example,
    // commonEventId 3 and v 600002 give 5.
    if (v >= 500000) {
        const int64_t count = static_cast<int64_t>(CommonEventList.size());
        int64_t number = v - 500000;
        if (v >= 600000) number = std::clamp<int64_t>(int64_t{commonEventId} + (v - 600000), 0, count - 1);
        // A number that names no common event books nothing.
        if (number >= 0 && number < count) BookedCommonEventId = static_cast<int32_t>(number);
        return true;
    }
    Game_Event* event = GameMap.FindEvent(v);
    const MapEvent* record = GameMap.FindEventRecord(v);
    // A map event that is missing from the live map or from the map records starts nothing.
    if (!event || !record) return true;
    const int32_t page = ReadOperand(Arg(2));
    // A page number past the record's pages starts nothing.
    if (page >= static_cast<int32_t>(record->Pages.size())) return true;
    // A page holding only its closing line has no command to start; an
    // autorun event would otherwise restart it without end.
    event->Start();
    return true;
}

bool Game_Interpreter::CommandMoveDuringEventsOn()
{
    SystemState.moveStopFlag = 1;
    return true;
}

bool Game_Interpreter::CommandMoveDuringEventsOff()
{
    SystemState.moveStopFlag = 0;
    return true;
}

bool Game_Interpreter::CommandSetTileFlag()
{
    constexpr int32_t RESTORE_ALL = -1000000;
    if (Arg(1) == RESTORE_ALL) {
        // This restores every flag from the copy taken when the tileset was loaded.
        GameMap.tileFlags = GameMap.loadedTileFlags;
    } else {
        int32_t t = TileNumberOperand(Arg(1), ReadOperand(Arg(1)));
        // In tile layer mode 1 the flag index is shifted up by one.
        if (SystemState.tileLayerMode == 1) t += 1;
        // An index outside the flag list is ignored, but the reload is still requested.
        if (t >= 0 && static_cast<size_t>(t) < GameMap.tileFlags.size())
            GameMap.tileFlags[static_cast<size_t>(t)] = Arg(2);
    }
    Display.TilesetReloadRequest = 1;
    return true;
}

bool Game_Interpreter::CommandChangeTileset()
{
    const int32_t t = ReadOperand(Arg(1));
    // A tileset number outside the list changes nothing and requests no reload.
    if (t < 0 || static_cast<size_t>(t) >= TileSetList.size()) return true;
    const TileSet& source = TileSetList[static_cast<size_t>(t)];
    GameMap.tileset = source;
    GameMap.tileFlags = source.TileFlags;
    // Resetting loadedTileFlags too makes a later restore-all return to this tileset's flags.
    GameMap.loadedTileFlags = source.TileFlags;
    GameMap.tileTags = source.Tags;
    Display.SpriteReloadRequest = 1;
    Display.TilesetReloadRequest = 1;
    if (SystemState.tileLayerMode == 1) GameMap.tilemapCacheRedraw = 1;
    return true;
}

bool Game_Interpreter::CommandShakeScreen()
{
    const int32_t a1 = Arg(1);
    // Bits 8-11 of Arg(1) pick the mode, bits 0-3 the power exponent and bits 4-7 the speed
    // exponent. For example, 0x123 gives mode 1, power 8 and speed 4.
    const int32_t mode = (a1 & 0xF00) >> 8;
    const int32_t d = ReadOperand(Arg(2));
    const auto power = static_cast<int32_t>(std::pow(2.0, a1 & 0xF));
    const auto speed = static_cast<int32_t>(std::pow(2.0, (a1 >> 4) & 0xF));
    if (mode == 0 || mode == 1) {
        Game_Map::Shake& shake = GameMap.shakes[static_cast<size_t>(mode)];
        shake.power = power;
        shake.speed = speed;
        shake.direction = 1;
        // The +1 is done in uint32_t, so it never overflows as a signed value; for example, d of
        // -1 gives a duration of 0.
        shake.duration = static_cast<int32_t>(static_cast<uint32_t>(d) + 1u);
    } else if (mode == 2) {
        // Mode 2 stops both shakes; modes above 2 change nothing.
        GameMap.shakes[0].duration = 0;
        GameMap.shakes[1].duration = 0;
    }
    return true;
}
