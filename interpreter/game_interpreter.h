#pragma once
// The event interpreter: runs one command list a little every frame. The
// main interpreter starts events by itself; map events, parallel common
// events and called events each get their own interpreter. Handlers of the
// command codes are member operations (see interpreter/commands.h).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/common_event.h"
#include "data/event_command.h"

class Game_Character;
class Game_Interpreter;

// What an interpreter is doing: every field of a run, copied and moved as a
// whole by the defaulted members. Game_Interpreter adds its identity on top
// (serial, live registry, child links, the text entry it owns).
struct InterpreterRunState {
    // Where the running command list comes from. The list itself is looked
    // up at every fetch, so a list that grows, shrinks or vanishes under a
    // run (a reload, an import, a map change) can never be read through a
    // stale address: a vanished list or a pc past its end ends the run.
    enum class CommandSource { None, Own, CommonEvent, MapEventPage };
    struct CommandListRef {
        CommandSource source = CommandSource::None;
        // CommonEvent: the common-event number; MapEventPage: the event id.
        int32_t number = -1;
        // MapEventPage: the page; -1 the event's current page.
        int32_t page = -1;

        CommandListRef() = default;
        CommandListRef(CommandSource s) : source(s) {}
        CommandListRef(CommandSource s, int32_t n, int32_t p = -1) : source(s), number(n), page(p) {}
        bool operator==(const CommandListRef&) const = default;
    };

    bool isMain = false;
    int32_t callDepth = 0;
    int32_t pc = 0;
    bool windowWait = false;
    bool moveWait = false;
    bool keyInputWait = false;
    int32_t mapId = 0;
    int32_t mapEventId = -1;
    int32_t commonEventId = -1;
    int32_t waitFrames = 0;
    std::vector<Game_Interpreter> children;
    Game_Interpreter* parent = nullptr;
    std::array<int32_t, 500> branchState{};
    CommandListRef commands;
    std::vector<EventCommand> ownCommands;
    std::vector<CommonEventData> autorunCommonEvents;
    std::vector<int32_t> loopIndents;
    std::vector<int32_t> loopCounters;
    int32_t lastKeyboardCode = 0;
    int32_t lastPadCode = 0;
    int32_t textInputHandle = 0;
    int32_t textInputTarget = 0;
    std::string textInputText;
    int32_t textInputNoCancel = 0;
    int32_t singleKeyCode = 0;
    int32_t downloadWait = 0;
    int32_t waitCharacter = -1000;
    int32_t returnTarget = 0;
    int32_t returnSource = 0;
    bool scrollWait = false;
    // Line of the command fetched last: the command being dispatched, and
    // after it the one whose first argument the character wait reads. A
    // line, not an address, so copies read their own lists.
    int32_t currentLine = -1;
};

class Game_Interpreter : public InterpreterRunState {
public:
    Game_Interpreter();
    Game_Interpreter(const Game_Interpreter& other);
    Game_Interpreter& operator=(const Game_Interpreter& other);
    Game_Interpreter(Game_Interpreter&& other) noexcept;
    Game_Interpreter& operator=(Game_Interpreter&& other) noexcept;
    ~Game_Interpreter();

    void Setup(bool main);
    void Clear();
    void Update();
    void StartNextEvent();
    bool ExecuteCommands();
    bool IsRunning() const { return commands.source != CommandSource::None; }
    // Starts the common event `number` from its first line, as the frame
    // update restarts a finished parallel common event.
    void StartCommonEvent(int currentMapId, int number);
    // Runs a map event's page: page -1 is the event's current page.
    void StartMapEventPage(int currentMapId, int eventId, int page);
    // Stops at once, with every callee: the next fetch finds no list. A
    // runner or event told to let go from inside the run uses this.
    void StopRun();
    // Entries 0-49 only: deeper levels keep what earlier runs left there.
    void ZeroBranchState();

    // The list being run, resolved now; null when idle or vanished.
    std::vector<EventCommand>* CommandList();
    // The command at pc, resolved now; null past the end or when idle.
    EventCommand* CurrentCommand();
    // Argument i of the current command (0 is the code); a missing argument
    // reads 0 or "", so malformed lists never read past a vector.
    int32_t Arg(size_t i);
    const std::string& Text(size_t i);
    size_t ArgCount();
    int CurrentIndent();

    // ---- Operands (the only way handlers reach variables) ----
    int32_t ReadOperand(int32_t n);
    std::string ReadStringOperand(int32_t n);
    void WriteVariable(int32_t n, int32_t value);
    void WriteStringVariable(int32_t n, const std::string& value);
    Game_Character* GetCharacter(int32_t operand);
    // The character a value already read names: -2 the hero, -3 to -7 the
    // followers, -1 the running map event, 0 and above map events.
    Game_Character* CharacterById(int32_t v);

    // ---- Dispatcher, flow and inline commands ----
    bool CommandEndEvent();
    bool SkipToSameIndent();
    bool CommandBreakLoop();
    bool CommandJumpToLabel();

    // Every handler of the code table.
#include "interpreter/commands.h"

    // A number unique among the live interpreters; a copy gets its own, a
    // move takes it along. Requesters (message, choice) name interpreters
    // by it, so a destroyed one is simply not found.
    uint64_t Serial() const { return serial; }

    // Helpers of the handlers and of the prepared forms.
    void ReportRunaway();
    // While a text entry is open: false as long as the player is typing;
    // true once it has ended and its text is stored, so the run goes on.
    bool UpdateTextEntry();
    // Draws the text-entry field of the run this interpreter shows: its own,
    // or that of the innermost first child.
    void DrawTextInputField() const;
    bool CharacterWaitHolds();
    bool MoveWaitHolds();
    bool DeliverChildResult();
    void StartOwnList(int currentMapId);
    // The first line at or after `from` whose indent is `indent`; the
    // list's size when none.
    int32_t FindIndentForward(int32_t from, int indent);
    // The nearest line at or before `from` with that indent; 0 when none.
    int32_t FindIndentBackward(int32_t from, int indent);
    void PushLoop(int32_t indent, int32_t counter);
    void PopLoop();
    int32_t* BranchSlot(int indent);
    bool CallCommonEvent(int32_t value, int32_t flags);
    bool StartCommonEventCall(int32_t number, int32_t flags, size_t firstText);
    bool CallMapEvent(int32_t value);
    // The ValWatch trace of a write, before the value is stored.
    void TraceWrite(int32_t absolute, const std::string& valueText);

private:
    void RelinkChildren();

    uint64_t serial = 0;
};

// Commands dispatched in this frame by all interpreters together; the map
// update sets it to 0 at the start of each frame.
extern int32_t& CommandCounter;
// Microsecond tick at which the current frame began: the frame loop sets
// it, the runaway report measures the frame from it.
extern int64_t& FrameStartUs;
inline constexpr int32_t COMMANDS_PER_FRAME_LIMIT = 5000000;
inline constexpr int32_t BRANCH_TAKEN = -100;
inline constexpr int32_t ENDLESS_LOOP_ROUNDS = 2000000000;
inline constexpr int32_t NO_CHARACTER_WAIT = -1000;
inline constexpr int32_t MAX_CALL_DEPTH = 500;
// Any call is refused once the caller chain is this deep, whatever its
// kind: map-event calls don't count toward MAX_CALL_DEPTH, but each level
// still costs native stack.
inline constexpr int32_t MAX_CALL_CHAIN = 2000;

// The interpreter whose commands run right now (null when none).
extern Game_Interpreter*& RunningInterpreter;
extern int32_t& RunningMapEventId;
extern int32_t& RunningCommonEventId;
extern int32_t& RunningLine;
// " -->[MapEv4/ｺﾓﾝ2/10行]": the running event and line, for debug texts.
std::string RunningLocationText();
// One debug-log line per watched picture of first..last, naming the
// command's kind (a catalogue key; none when null) and the running line.
void TracePictureWatch(const char* kind, int32_t first, int32_t last);
// Common event booked by command 211 for the main interpreter, -1 none.
extern int32_t& BookedCommonEventId;

// The live interpreter with this serial, or null (0 is never a serial).
Game_Interpreter* FindLiveInterpreter(uint64_t serial);
// The interpreters that handed the open message and choice over (serials,
// 0 none); a destroyed interpreter clears its own.
extern uint64_t& MessageRequester;
extern uint64_t& ChoiceRequester;
// The windows' Close: the requester, if still alive, stops waiting.
void ReleaseWindowRequester(uint64_t& requester);
