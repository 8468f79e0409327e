// Random command tables, run as common events with or without the
// fast-command pre-pass: malformed lists (missing arguments, odd indents,
// unbalanced loops, raw fast-form codes, references into storage that is
// not there) must run without a fault either way.
//
// Input: one option byte (bit 0 test play, bit 1 the pre-pass), then per
// command five bytes and its arguments: code index, indent, argument count,
// text index, and per argument a kind byte and a value byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/variable_store.h"
#include "interpreter/game_interpreter.h"
#include "map/game_map.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "runtime/game_state.h"
#include "tools/gamekit/test_game.h"
#include "platform/log.h"
#include "interpreter/precompile.h"

namespace {

constexpr int32_t CODES[] = {-1,     0,      103,    106,    107,    111,    121,    170,    171,    176,
                             179,    180,    210,    212,    213,    250,    401,    420,    498,    499,
                             103000, 111000, 111006, 171000, 176000, 179000, 210000, 210021, 210040, 210041,
                             250100, 250101, 420000, 498000, 498001, 111,    121,    179,    498,    401,
                             123,    124,    125,    126,    150};
const char* const TEXTS[] = {"", "a", "b", "\\v[1]", "MessageBox:x", "ValWatch: 2000001", "<SQUARE>", "<TRI-x",
                             "<CUT/X1-9/Y-/Y>b", "<SCREENSHOT>"};
// The picture command reads up to 25 arguments; the others fewer.
constexpr int32_t PICTURE_CODE = 150;

class FuzzBytes {
public:
    FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

int32_t Argument(FuzzBytes& in)
{
    const uint8_t kind = in.Byte();
    const uint8_t v = in.Byte();
    switch (kind % 10) {
    case 0: return static_cast<int32_t>(v) - 128;
    case 1: return 2000000 + v % 120;                                   // normal variables, some missing
    case 2: return 1600000 + v % 100;                                   // this common event's own
    case 3: return 15000000 + (v % 3) * 100 + v % 100;                  // any common event's
    case 4: return 1100000000 + (v % 3) * 1000000 + (v % 6) * 100 + v % 4;  // changeable cells
    case 5: return (v & 0x0F) << 8 | (v >> 4) << 12;                    // operator words
    case 6: return (static_cast<int32_t>(v) << 24) | (static_cast<int32_t>(in.Byte()) << 16) | (v << 4);
    case 7: return 1100000 + v % 10;                                    // map self variables
    case 8: return 500000 + v % 3;                                      // calls
    default: return v;
    }
}

std::vector<EventCommand> Commands(FuzzBytes& in)
{
    std::vector<EventCommand> list;
    while (!in.Empty() && list.size() < 64) {
        EventCommand c;
        c.Numbers = {CODES[in.Byte() % std::size(CODES)]};
        const uint8_t indent = in.Byte();
        c.Indent = indent >= 250 ? static_cast<int8_t>(indent) : static_cast<int8_t>(indent % 6);
        const int count = in.Byte() % (c.Numbers[0] == PICTURE_CODE ? 30 : 14);
        c.Strings = {TEXTS[in.Byte() % std::size(TEXTS)]};
        for (int k = 0; k < count; ++k) c.Numbers.push_back(Argument(in));
        list.push_back(std::move(c));
    }
    // Lists of even length end as the readers end them; the others run
    // off their end.
    if (list.size() % 2 == 0) {
        EventCommand end;
        end.Numbers = {-1};
        list.push_back(end);
    }
    return list;
}

// The game every run starts from, built once through the one reset. A run
// starts by copying it over the running game: the objects keep their
// storage, so this costs about half of building every object afresh and
// allocates nothing large. A run can change any object, so all of them are
// copied.
const GameState& StartingGame()
{
    static const GameState game = [] {
        gamekit::InMemoryGameOptions options;
        options.commonEvents = 3;
        options.normalVariables = 100;
        gamekit::StartInMemoryGame(options);
        // No error log is written: the folder cannot be created.
        ExeFolder = "/proc/zorv-fuzz-no-folder/";
        DatabaseTypeData type;
        type.itemCodes = {1000, 2000, 1001, 1002};
        type.rows.assign(4, DatabaseRow{{1, 2, 3}, {""}});
        ChangeableDatabase.typeData = {type, type};
        ChangeableDatabase.typeDefs.resize(2);
        return RunningGame;
    }();
    return game;
}

void SetUpGame(const std::vector<EventCommand>& list, bool testPlay, bool prepass)
{
    RunningGame = StartingGame();
    TestPlay = testPlay ? 1 : 0;
    CommonEventList[0].Commands = list;
    CommonEventList[1].Commands = list;
    CommonEventList[1].ReturnVariable = 2;
    if (prepass) PrecompileCommonEvents(Variables);
}

// Each run gets a small budget of frames and commands, so that an endless
// loop or a deep self-call ends early instead of costing seconds: an input
// holds at most 64 commands, and a larger budget adds time, not coverage.
constexpr int FRAMES_PER_RUN = 3;
constexpr int32_t COMMANDS_PER_FRAME = 150;

void Run()
{
    Game_Interpreter& main = SystemState.mainInterpreter;
    main.Setup(true);
    main.StartCommonEvent(1, 0);
    for (int frame = 0; frame < FRAMES_PER_RUN && main.IsRunning(); ++frame) {
        CommandCounter = COMMANDS_PER_FRAME_LIMIT - COMMANDS_PER_FRAME;
        main.Update();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        ready = true;
        platform::SetHeadless(true);
        platform::SetLogEcho(false);
        // Waits (the pre-pass pauses 400 ms when a test play uses ValWatch)
        // pass at once, and every run sees the same time.
        static platform::FakeClock clock;
    }
    FuzzBytes in(data, size);
    const uint8_t options = in.Byte();
    const std::vector<EventCommand> list = Commands(in);
    SetUpGame(list, options & 1, options & 2);
    Run();
    platform::ClearLog();
    return 0;
}
