/*
 * Keeps a registry of live interpreters by serial and manages their life cycle, resolves the
 * running command list afresh at every fetch, and drives each frame's run. Copies and moves
 * re-register both objects and re-point every child's parent link. They also hand over the
 * text-entry handle so that one interpreter at most closes a given entry. Update checks, in a
 * fixed order, each thing that can hold the run (a child, a text entry, a download, a window,
 * character or move routes, a scroll, a key wait, a frame wait) before it dispatches commands.
 * When idle, the main interpreter picks its next event in StartNextEvent.
 */
#include "interpreter/game_interpreter.h"

#include <unordered_map>

#include "core/error_message.h"
#include "core/input_state.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "data/page_conditions.h"
#include "data/variable_store.h"
#include "files/http_download.h"
#include "interpreter/processing_point.h"
#include "interpreter/text_entry.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "platform/clock.h"
#include "files/text_markers.h"

std::string RunningLocationText()
{
    std::string text = " -->[";
    if (RunningMapEventId != -1) text += FormatText("MapEv%d/", RunningMapEventId);
    if (RunningCommonEventId != -1) text += FormatSystemMessage("ｺﾓﾝ%d/", RunningCommonEventId);
    text += FormatSystemMessage("%d行]", RunningLine);
    return text;
}

namespace {
// The error report sits below the interpreter; it learns from here where
// the scripts run and how to stop them for the frame.
[[maybe_unused]] const bool errorHooksRegistered = [] {
    // The lambda runs once during static initialisation, and its result only forces that run.
    ErrorReportHooks& hooks = GetErrorReportHooks();
    // Stopping for the frame means raising the shared counter to the per-frame limit, the value
    // that the fast-form run and the runaway check compare against.
    hooks.stopCommands = [] { CommandCounter = COMMANDS_PER_FRAME_LIMIT; };
    hooks.runningLocation = RunningLocationText;
    hooks.processingPoint = FormatRunningProcessingPoint;
    return true;
}();
} // namespace

namespace {

// Only the first 50 of the 500 branch slots are zeroed when a run starts or is cleared.
constexpr int BRANCH_STATE_RESET_LEVELS = 50;
// Counted down by FrameStep in Update, so a runaway pauses the interpreter for three steps' worth
// of frame time.
constexpr int RUNAWAY_PAUSE_TICKS = 3;
constexpr int START_KIND_AUTORUN = 1;
constexpr int EVENT_TRIGGER_AUTORUN = 1;
// Newer games let an entry opened without its cancel option ignore Escape.
constexpr int TEXT_ENTRY_NO_CANCEL_VERSION = 202;

// Never destroyed: interpreters inside other globals outlive any static
// object at exit and still deregister themselves.
std::unordered_map<uint64_t, Game_Interpreter*>& Registry()
{
    static auto* live = new std::unordered_map<uint64_t, Game_Interpreter*>;
    return *live;
}

uint64_t NextSerial()
{
    // The first serial handed out is 1, so 0 can stand for "no interpreter" in the requester
    // globals.
    static uint64_t next = 0;
    return ++next;
}

} // namespace

Game_Interpreter* FindLiveInterpreter(uint64_t serial)
{
    // A requester of 0 means none and is never looked up.
    if (serial == 0) return nullptr;
    auto found = Registry().find(serial);
    return found == Registry().end() ? nullptr : found->second;
}

void ReleaseWindowRequester(uint64_t& requester)
{
    // The waiting flag is cleared only if the requester still exists; the requester slot is reset
    // either way.
    if (Game_Interpreter* in = FindLiveInterpreter(requester)) in->windowWait = false;
    requester = 0;
}

// ---- Life cycle ----

Game_Interpreter::Game_Interpreter() : serial(NextSerial()) { Registry()[serial] = this; }

// The copied base also copies the children, whose parent pointers still name `other`;
// RelinkChildren points them at this copy.
Game_Interpreter::Game_Interpreter(const Game_Interpreter& other) : InterpreterRunState(other), serial(NextSerial())
{
    Registry()[serial] = this;
    RelinkChildren();
    // A copy owns no text entry: only the original closes it and writes.
    textInputHandle = 0;
}

// The serial stays this object's own; only the run state changes.
Game_Interpreter& Game_Interpreter::operator=(const Game_Interpreter& other)
{
    if (this == &other) return *this;
    // Copied first: `other` may live among this one's own children.
    Game_Interpreter copy(other);
    // This object keeps its own entry handle, because the copy's handle is 0 and the entry this
    // one opened is still open.
    const int32_t ownHandle = textInputHandle;
    InterpreterRunState::operator=(std::move(copy));
    RelinkChildren();
    textInputHandle = ownHandle;
    return *this;
}

// The moved-to object takes the serial, so requesters keep finding the run. The emptied `other`
// gets a fresh serial and its own registry entry.
Game_Interpreter::Game_Interpreter(Game_Interpreter&& other) noexcept
    : InterpreterRunState(std::move(other)), serial(other.serial)
{
    RelinkChildren();
    other.textInputHandle = 0;
    other.serial = NextSerial();
    Registry()[serial] = this;
    Registry()[other.serial] = &other;
    if (RunningInterpreter == &other) RunningInterpreter = this;
}

// Serials are swapped, not copied, so each object keeps a serial that is unique, and both registry
// entries are rewritten to the objects that now hold them.
Game_Interpreter& Game_Interpreter::operator=(Game_Interpreter&& other) noexcept
{
    if (this == &other) return *this;
    // An entry this one owned is replaced; its text goes nowhere.
    if (textInputHandle != 0) GetTextEntryService().Delete(textInputHandle);
    InterpreterRunState::operator=(std::move(other));
    RelinkChildren();
    other.textInputHandle = 0;
    std::swap(serial, other.serial);
    Registry()[serial] = this;
    Registry()[other.serial] = &other;
    if (RunningInterpreter == &other) RunningInterpreter = this;
    return *this;
}

// An entry still open at destruction is closed as if cancelled: the text held before typing is
// written back to the target variable.
Game_Interpreter::~Game_Interpreter()
{
    if (textInputHandle != 0 && GetTextEntryService().IsOpen(textInputHandle)) {
        Display.TextInputOpen = 0;
        GetTextEntryService().Delete(textInputHandle);
        SystemState.textInputState = -1;
        textInputHandle = 0;
        WriteStringVariable(textInputTarget, textInputText);
    }
    // The children are destroyed first, and each removes its own registry entry, before this one's
    // serial is erased.
    children.clear();
    Registry().erase(serial);
    if (RunningInterpreter == this) RunningInterpreter = nullptr;
    if (MessageRequester == serial) MessageRequester = 0;
    if (ChoiceRequester == serial) ChoiceRequester = 0;
}

void Game_Interpreter::RelinkChildren()
{
    // Needed after every copy or move of the base, since the children vector moves with the state
    // but their parent pointers do not change.
    for (auto& child : children) child.parent = this;
}

// For the main interpreter, the low four bits of Trigger select the autorun common events. The
// rest of Trigger is read later as their condition operator.
void Game_Interpreter::Setup(bool main)
{
    textInputHandle = 0;
    callDepth = 0;
    isMain = main;
    if (main) {
        autorunCommonEvents.clear();
        for (const CommonEventData& event : CommonEventList)
            if ((event.Trigger & 0x0F) == START_KIND_AUTORUN) autorunCommonEvents.push_back(event);
    }
    Clear();
}

// This leaves pc, ownCommands, the text-entry fields, scrollWait, waitCharacter and downloadWait
// untouched. The Start functions set pc themselves.
void Game_Interpreter::Clear()
{
    mapId = 0;
    mapEventId = -1;
    commonEventId = -1;
    windowWait = false;
    moveWait = false;
    keyInputWait = false;
    waitFrames = 0;
    commands = CommandSource::None;
    children.clear();
    ZeroBranchState();
    loopIndents.clear();
    loopCounters.clear();
    lastKeyboardCode = 0;
    lastPadCode = 0;
    returnTarget = 0;
    returnSource = 0;
}

// Children are stopped but stay in the list. Update erases each one once it finds it no longer
// running.
void Game_Interpreter::StopRun()
{
    commands = CommandSource::None;
    // A value owed to a stopped caller goes nowhere.
    returnTarget = 0;
    for (Game_Interpreter& child : children) child.StopRun();
}

void Game_Interpreter::ZeroBranchState()
{
    std::fill(branchState.begin(), branchState.begin() + BRANCH_STATE_RESET_LEVELS, 0);
}

// Only the number is stored: the common event's commands are looked up at every fetch through
// CommandList.
void Game_Interpreter::StartCommonEvent(int currentMapId, int number)
{
    Clear();
    mapId = currentMapId;
    mapEventId = -1;
    commonEventId = number;
    commands = CommandListRef(CommandSource::CommonEvent, number);
    pc = 0;
    ZeroBranchState();
}

void Game_Interpreter::StartMapEventPage(int currentMapId, int eventId, int page)
{
    Clear();
    mapId = currentMapId;
    mapEventId = eventId;
    commonEventId = -1;
    // A page of -1 is resolved once, here, to the event's current page, so a later page change
    // does not switch the running list. A missing event gives page -1, and the first fetch ends
    // the run.
    if (page < 0) {
        const Game_Event* event = GameMap.FindEvent(eventId);
        page = event ? event->pageIndex : -1;
    }
    commands = CommandListRef(CommandSource::MapEventPage, eventId, page);
    pc = 0;
    ZeroBranchState();
}

void Game_Interpreter::StartOwnList(int currentMapId)
{
    mapId = currentMapId;
    commands = CommandSource::Own;
    pc = 0;
    ZeroBranchState();
}

// ---- The list being run ----

std::vector<EventCommand>* Game_Interpreter::CommandList()
{
    switch (commands.source) {
    case CommandSource::None: return nullptr;
    case CommandSource::Own: return &ownCommands;
    case CommandSource::CommonEvent:
        if (commands.number < 0 || static_cast<size_t>(commands.number) >= CommonEventList.size()) return nullptr;
        return &CommonEventList[static_cast<size_t>(commands.number)].Commands;
    case CommandSource::MapEventPage: {
        // A map-event list exists only while its map is the current one; after a map change the
        // run finds no list.
        if (mapId != GameMap.mapId) return nullptr;
        MapEvent* record = GameMap.FindEventRecord(commands.number);
        if (!record || commands.page < 0 || static_cast<size_t>(commands.page) >= record->Pages.size())
            return nullptr;
        return &record->Pages[static_cast<size_t>(commands.page)].Commands;
    }
    }
    return nullptr;
}

EventCommand* Game_Interpreter::CurrentCommand()
{
    std::vector<EventCommand>* list = CommandList();
    // This reads the line fetched last (currentLine), not pc, so a handler reads its own command
    // even after pc has moved.
    if (!list || currentLine < 0 || static_cast<size_t>(currentLine) >= list->size()) return nullptr;
    return &(*list)[static_cast<size_t>(currentLine)];
}

int32_t Game_Interpreter::Arg(size_t i)
{
    const EventCommand* c = CurrentCommand();
    return c ? c->Number(i) : 0;
}

const std::string& Game_Interpreter::Text(size_t i)
{
    static const std::string EMPTY;
    const EventCommand* c = CurrentCommand();
    return c ? c->Text(i) : EMPTY;
}

size_t Game_Interpreter::ArgCount()
{
    const EventCommand* c = CurrentCommand();
    return c ? c->Numbers.size() : 0;
}

int Game_Interpreter::CurrentIndent()
{
    const EventCommand* c = CurrentCommand();
    return c ? c->Indent : 0;
}

int32_t* Game_Interpreter::BranchSlot(int indent)
{
    // Gives null for an indent outside the 500 slots, so callers must check before writing.
    if (indent < 0 || static_cast<size_t>(indent) >= branchState.size()) return nullptr;
    return &branchState[static_cast<size_t>(indent)];
}

// ---- The per-frame run ----

void Game_Interpreter::ReportRunaway()
{
    const int64_t elapsedUs = platform::GetMicrosecondTick() - FrameStartUs;
    // Milliseconds since the frame began, truncated.
    const int32_t elapsed = static_cast<int32_t>(elapsedUs / 1000);
    std::string second;
    // The timing advice is added only when the frame has run for 17 frame steps or more. With a
    // FrameStep of 1 that means 17 ms, and the advice names 16 ms.
    if (elapsed >= FrameStep * 17) {
        second = FormatSystemMessage(
            "1フレームの処理時間が %d msになっています、1フレームの処理はなるべく%dms以下にしてください", elapsed,
            FrameStep * 16);
    }
    ShowErrorMessage(GetSystemMessage("1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります"),
                     second, FormatProcessingPoint());
    // Resetting the counter lets later frames run, and the frame wait stops this interpreter's
    // loop at its next check.
    waitFrames = RUNAWAY_PAUSE_TICKS;
    CommandCounter = 0;
}

bool Game_Interpreter::DeliverChildResult()
{
    if (returnTarget != 0) {
        // The last two digits of the operand, made non-negative: 1000005 gives 5 and -3 gives 97.
        // Kinds 5 to 9 are read and stored as strings, the rest as numbers.
        const int32_t kind = ((returnSource % 100) + 100) % 100;
        if (kind >= 5 && kind <= 9) {
            WriteStringVariable(returnTarget, ReadStringOperand(returnSource));
        } else {
            WriteVariable(returnTarget, ReadOperand(returnSource));
        }
        returnTarget = 0;
        returnSource = 0;
    }
    return true;
}

bool Game_Interpreter::UpdateTextEntry()
{
    TextEntryService& entry = GetTextEntryService();
    const bool escape = Input.EscPressed != 0;
    // Escape ends the entry in games of data version 202 or lower, or when no-cancel is off.
    // Otherwise the entry's own status decides.
    const bool escapeEnds =
        escape && (BasicGameData.DataVersion() <= TEXT_ENTRY_NO_CANCEL_VERSION || textInputNoCancel == 0);
    const bool forcedEnter = Input.ForcedEnter != 0;
    int status = TEXT_ENTRY_TYPING;
    // The status is polled only when neither Escape nor a forced enter ended the entry. A forced
    // enter falls through with the typing status and is taken as accepted.
    if (!escapeEnds && !forcedEnter) {
        status = entry.GetStatus(textInputHandle);
        if (status == TEXT_ENTRY_TYPING) return false;
    }
    Display.TextInputOpen = 0;
    // A cancel, or an Escape the entry did not absorb, discards the typed text and stores the text
    // held before typing.
    if (escape || status == TEXT_ENTRY_CANCELLED) {
        entry.Delete(textInputHandle);
        SystemState.textInputState = -1;
        textInputHandle = 0;
        WriteStringVariable(textInputTarget, textInputText);
        textInputNoCancel = 0;
    } else {
        SystemState.textInputState = 0;
        const std::string typed = entry.GetContent(textInputHandle);
        entry.Delete(textInputHandle);
        textInputHandle = 0;
        // Typed text never forms an escape code: its backslashes are kept as
        // literal ones and stray marker bytes dropped.
        std::string clean;
        for (char ch : typed) {
            if (ch == TEXT_MARKER) continue;
            if (ch == '\\') {
                clean += BACKSLASH_MARKER;
            } else {
                clean += ch;
            }
        }
        // Accepted text is appended to what was there before, not put in its place.
        textInputText += clean;
        WriteStringVariable(textInputTarget, textInputText);
    }
    return true;
}

bool Game_Interpreter::CharacterWaitHolds()
{
    if (waitCharacter == NO_CHARACTER_WAIT) return false;
    // The waited-for character is named by argument 1 of the command at currentLine, which is the
    // wait command's line.
    const Game_Character* character = GetCharacter(Arg(1));
    if (character && character->forcedRouteActive) return true;
    waitCharacter = NO_CHARACTER_WAIT;
    return false;
}

bool Game_Interpreter::MoveWaitHolds()
{
    if (!moveWait) return false;
    // The wait holds while the hero, any follower or any map event still follows a forced route.
    if (Hero.forcedRouteActive) return true;
    for (const auto& follower : Hero.followers)
        if (follower.forcedRouteActive) return true;
    for (const auto& event : GameMap.events)
        if (event.forcedRouteActive) return true;
    moveWait = false;
    return false;
}

void Game_Interpreter::Update()
{
    // Nothing runs while a restart is pending: the frame has nothing to
    // give, and running would only spin into a false runaway report.
    if (Display.RestartPending) return;
    if (SaveLoadedThisFrame) return;
    RunningMapEventId = mapEventId;
    RunningCommonEventId = commonEventId;
    RunningLine = pc;
    for (;;) {
        CommandCounter += 1;
        // After a report the loop goes on; the frame wait it sets stops the loop at its check
        // further down, unless an earlier check has already returned.
        if (CommandCounter > COMMANDS_PER_FRAME_LIMIT) ReportRunaway();

        if (!children.empty()) {
            // Only the first child runs. While any child remains after it, the parent does nothing
            // this frame.
            children.front().Update();
            if (SaveLoadedThisFrame || Display.SceneState < 1) return;
            // Checked again because the child's run may have cleared this list.
            if (!children.empty() && !children.front().IsRunning()) {
                DeliverChildResult();
                children.erase(children.begin());
            }
            if (!children.empty()) return;
        }
        if (textInputHandle != 0 && !UpdateTextEntry()) return;
        // A flag the running download does not name (a copy's, a loaded
        // game's) would never be cleared: it counts as clear.
        if (downloadWait != 0 && !DownloadHoldsCaller(serial)) downloadWait = 0;
        if (downloadWait != 0 || windowWait) return;
        if (Display.HoldsInput()) return;
        if (CharacterWaitHolds()) return;
        if (MoveWaitHolds()) return;
        if (scrollWait) {
            if (GameMap.scrollRemainingX > 0 || GameMap.scrollRemainingY > 0) return;
            scrollWait = false;
        }
        if (keyInputWait) {
            PollKeyInput();
            return;
        }
        if (waitFrames > 0) {
            // waitFrames is counted in FrameStep units and may go negative; any value at or below
            // 0 lets the run go on.
            waitFrames -= FrameStep;
            return;
        }
        if (Display.SceneState == 0) return;
        if (!IsRunning()) {
            // Only the main interpreter at call depth 0 picks new events by itself.
            if (isMain && callDepth == 0) StartNextEvent();
            if (!IsRunning()) return;
        }
        RunningMapEventId = mapEventId;
        RunningCommonEventId = commonEventId;
        RunningLine = pc;
        EventRefreshPending = 1;
        RunningInterpreter = this;

        // A false result ends this frame's run and pc is not advanced. Otherwise the loop advances
        // pc and dispatches the next command.
        if (!ExecuteCommands()) return;
        if (Display.SceneState <= 0) return;
        if (DatabaseReadErrorFlag >= 1) {
            ShowErrorMessage(FormatSystemMessage("Ev%d Common%d Line%d DBの存在しない部分を読みに行こうとしました",
                                                 mapEventId, commonEventId, pc),
                             "", "");
            DatabaseReadErrorFlag = 0;
        }
        if (SaveLoadedThisFrame) return;
        // Every dispatched command is followed by this step, so a handler that jumps sets pc to
        // the line before its target.
        pc += 1;
    }
}

void Game_Interpreter::StartNextEvent()
{
    if (EventRefreshPending) GameMap.RefreshEvents();

    if (BookedCommonEventId >= 0) {
        const int32_t booked = BookedCommonEventId;
        BookedCommonEventId = -1;
        if (static_cast<size_t>(booked) < CommonEventList.size()) {
            // The booked event's commands are copied, so the run keeps its lines even if the
            // common event list changes. The map event id is kept through Clear.
            ownCommands = CommonEventList[static_cast<size_t>(booked)].Commands;
            const int32_t keptMapEvent = mapEventId;
            Clear();
            mapEventId = keptMapEvent;
            commonEventId = booked;
            StartOwnList(GameMap.mapId);
            return;
        }
        // A booking that names no common event starts nothing.
    }

    for (Game_Event& event : GameMap.events) {
        // Events that are fading are skipped. The first started event in map order wins.
        if (!event.startFlag || event.fadeTotal != -1) continue;
        // Autorun events keep their start flag, so they start again after they finish. Other
        // events have it cleared and turn toward the player once, with their old direction saved.
        if (event.trigger != EVENT_TRIGGER_AUTORUN) {
            event.startFlag = 0;
            if (!event.turnedForEvent) {
                event.savedDirection = event.direction;
                event.TurnTowardPlayer();
                event.turnedForEvent = 1;
            }
        }
        ownCommands = event.commands;
        // An event with no commands gets one command whose only number is -1, so the run still has
        // a line to fetch.
        if (ownCommands.empty()) ownCommands.emplace_back().Numbers = {-1};
        Clear();
        mapEventId = event.id;
        commonEventId = -1;
        StartOwnList(GameMap.mapId);
        return;
    }

    for (const CommonEventData& event : autorunCommonEvents) {
        const int32_t v = Variables.GetVariable(event.ConditionVariable);
        // The condition operator is Trigger shifted down four bits. The first autorun common event
        // whose variable satisfies it starts, in the order that Setup gathered them.
        if (!CompareCondition(event.Trigger >> 4, v, event.ConditionValue)) continue;
        ownCommands = event.Commands;
        Clear();
        mapEventId = -1;
        commonEventId = event.Id;
        StartOwnList(GameMap.mapId);
        return;
    }
}
