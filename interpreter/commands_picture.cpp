// The picture command (150): show, move or erase one picture or a range of
// numbers, or drop their delayed commands. Every value may name a
// variable; the work is the pictures' own. Moves, erases and resets walk
// the pictures that exist, never the numbers of the range.
#include <algorithm>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "files/encoding.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/operands.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "picture/game_screen_picture.h"
#include "picture/picture_list.h"
#include "picture/picture_range.h"
#include "text/text_codes.h"

namespace {

// The operation is the low four bits of argument 1's bit word. Values 4 to 15 pass through the
// trace and then end the command at the later early return without touching any picture.
enum Operation { SHOW = 0, MOVE = 1, ERASE = 2, DELAY_RESET = 3 };
// The source sits in bits 4-7 of the bit word and matters only to SHOW. Any value outside this
// list makes SHOW return without showing anything.
enum Source { FILE_NAME = 0, FILE_FROM_VARIABLE = 1, TEXT = 2, WINDOW = 3, WINDOW_FROM_VARIABLE = 4 };

// The top flag bits of the bit word start at bit 24. With RANGE_BIT set, a second bound is read
// from an argument whose index depends on the operation.
constexpr int32_t RANGE_BIT = 1 << 24;
// When both MAP_LINK_BIT and TILED_WINDOW_BIT are set, the tiled-window option wins in the option
// sum built below.
constexpr int32_t MAP_LINK_BIT = 1 << 25;
// FOUR_CORNER_BIT reads six extra operands from arguments 20-25. SHOW ignores it for window
// sources, which are shown the ordinary way.
constexpr int32_t FOUR_CORNER_BIT = 1 << 26;
constexpr int32_t TILED_WINDOW_BIT = 1 << 27;
// Of the colour word: the colour is rebuilt from three operands.
constexpr int32_t COLOUR_FROM_OPERANDS_BIT = 1 << 25;
// This colour stays in use for SHOW and MOVE when the command carries fewer than 14 arguments, so
// it has no colour word.
constexpr int32_t NEUTRAL_COLOUR = 0x646464;
// These options are added to the blend kind. The blend kind fits in four bits, so the options
// never overlap it: blend 2 with map link gives 0x102.
constexpr int32_t MAP_LINK_OPTION = 0x100;
constexpr int32_t TILED_WINDOW_OPTION = 0x200;

// Operations outside the four known ones get nullptr, which TracePictureWatch turns into an empty
// kind text.
const char* KindText(int32_t operation)
{
    switch (operation) {
    case SHOW: return "New";
    case MOVE: return "Move";
    case ERASE: return "Delete";
    case DELAY_RESET: return "Delay Reset";
    default: return nullptr;
    }
}

} // namespace

// Writes one debug log entry for each watched picture number inside [first, last]. It does nothing
// unless the debug window is open and at least one number is watched.
void TracePictureWatch(const char* kind, int32_t first, int32_t last)
{
    if (DebugWindowOpen < 1 || PictureWatchIds.empty()) return;
    // The walk starts at the first watched number not below first and stops at the first one above
    // last. With watched {3, 7, 12} and a range of 5..10, only 7 is logged.
    for (auto it = PictureWatchIds.lower_bound(first); it != PictureWatchIds.end() && *it <= last; ++it) {
        std::string line =
            FormatSystemMessage("# PictureWatch=> %d <%s>", *it, kind ? std::string(GetSystemMessage(kind)) : std::string());
        line += "\r\n    ";
        line += RunningLocationText();
        // The UTF-8 line is converted to the code page of the game's locale before it joins the
        // log text.
        DebugLogText += Utf8ToCodePage(line.c_str(), std::string(GameLocaleName()));
        DebugLogText += "\r\n";
        // The changed flag is raised once for each entry written.
        DebugLogTextChanged = 1;
    }
}

bool Game_Interpreter::CommandPicture()
{
    // The bit word is laid out as operation in bits 0-3, source in 4-7, blend in 8-11, anchor in
    // 12-15, relative in 16-19 (only the value 1 counts), zoom mode in 20-23, and flags from bit
    // 24. For example, 0x01000011 is a MOVE of source 1 over a range.
    const int32_t word = Arg(1);
    const int32_t operation = word & 0xF;
    const int32_t source = (word >> 4) & 0xF;
    const int32_t blendKind = (word >> 8) & 0xF;
    const int32_t anchor = (word >> 12) & 0xF;
    const bool relative = ((word >> 16) & 0xF) == 1;
    const int32_t zoomMode = (word >> 20) & 0xF;
    const size_t count = ArgCount();

    // These defaults survive whenever the arguments that would replace them are absent.
    int32_t colour = NEUTRAL_COLOUR;
    int32_t zoomX = 100;
    int32_t zoomY = 100;
    int32_t delay = 0;
    if (operation == SHOW || operation == MOVE) {
        if (count >= 14) {
            colour = Arg(13);
            // With the flag set in the colour word, operands 16-18 are each clamped to 0-200 and
            // packed as r·65536 + g·256 + b. For example, r=150, g=250, b=-5 become 150, 200 and
            // 0, which packs to 9881600.
            if (colour & COLOUR_FROM_OPERANDS_BIT) {
                const int32_t r = std::clamp(ReadOperand(Arg(16)), 0, 200);
                const int32_t g = std::clamp(ReadOperand(Arg(17)), 0, 200);
                const int32_t b = std::clamp(ReadOperand(Arg(18)), 0, 200);
                colour = r * 65536 + g * 256 + b;
            }
        }
        if (count >= 15) delay = ReadOperand(Arg(14));
        // The zoom mode selects the source: mode 0 sets both axes from argument 10; mode 1 sets
        // only Y; mode 2 sets only X; mode 3 takes X from 10 and Y from 19; mode 4 keeps both. Any
        // other mode leaves both at 100.
        switch (zoomMode) {
        case 0: zoomX = zoomY = ReadOperand(Arg(10)); break;
        case 1: zoomY = ReadOperand(Arg(10)); break;
        case 2: zoomX = ReadOperand(Arg(10)); break;
        case 3:
            zoomX = ReadOperand(Arg(10));
            zoomY = ReadOperand(Arg(19));
            break;
        case 4: zoomX = zoomY = KEEP_VALUE; break;
        default: break;
        }
    } else if (operation == ERASE) {
        // ERASE reads its delay from argument 4 instead of 14. Its colour is the keep-colour
        // value, which is handed on to EraseWithFade.
        if (count >= 5) delay = ReadOperand(Arg(4));
        colour = KEEP_COLOR_BIT;
    }

    int32_t first = ReadOperand(Arg(2));
    int32_t last = first;
    // The bound argument is 15 for SHOW and MOVE, 6 for ERASE and 3 for DELAY_RESET. If that
    // argument is missing, the range stays the single number. The bounds are put in order, so
    // operands 10 and 4 give the range 4..10.
    if (word & RANGE_BIT) {
        size_t boundArg = 0;
        size_t needed = 0;
        if (operation == SHOW || operation == MOVE) {
            boundArg = 15;
            needed = 16;
        } else if (operation == ERASE) {
            boundArg = 6;
            needed = 7;
        } else if (operation == DELAY_RESET) {
            boundArg = 3;
            needed = 4;
        }
        if (boundArg != 0 && count >= needed) {
            const int32_t one = first;
            const int32_t other = ReadOperand(Arg(boundArg));
            first = std::min(one, other);
            last = std::max(one, other);
        }
    }
    // The trace comes before the command.
    TracePictureWatch(KindText(operation), first, last);

    // The option is the blend kind plus 0x200 for a tiled window, else plus 0x100 for a map link,
    // else plus nothing.
    const int32_t option = blendKind + ((word & TILED_WINDOW_BIT) ? TILED_WINDOW_OPTION
                                        : (word & MAP_LINK_BIT)   ? MAP_LINK_OPTION
                                                                  : 0);
    if (operation == SHOW) {
        std::string name;
        switch (source) {
        case FILE_NAME:
        case WINDOW: name = Text(0); break;
        case FILE_FROM_VARIABLE:
        case WINDOW_FROM_VARIABLE:
            // Both variable sources read string operand 12 and turn its markers into escape text.
            // Only file names are then flattened to one line.
            name = MarkersToEscapeText(ReadStringOperand(Arg(12)));
            // A file name is one line: a line break becomes the two
            // characters backslash and n.
            if (source == FILE_FROM_VARIABLE) {
                std::string oneLine;
                for (char c : name) oneLine += c == '\n' ? std::string("\\n") : std::string(1, c);
                name = std::move(oneLine);
            }
            break;
        // Text pictures have their text codes expanded with the running map event, common event
        // and map.
        case TEXT: name = ExpandTextCodes(Text(0), mapEventId, commonEventId, mapId); break;
        default: return true;
        }
        const int32_t duration = ReadOperand(Arg(3));
        const int32_t pattern = ReadOperand(Arg(6));
        const int32_t opacity = ReadOperand(Arg(7));
        const int32_t x = ReadOperand(Arg(8));
        const int32_t y = ReadOperand(Arg(9));
        const int32_t angle = ReadOperand(Arg(11));
        // String pictures read neither across nor down (arguments 4 and 5), and they have no
        // four-corner form.
        if (source == TEXT) {
            ShowStringPictureRange(first, last, name, x, y, pattern, opacity, option, duration, zoomX, zoomY, angle,
                                   anchor, colour, delay, relative);
            return true;
        }
        const int32_t across = ReadOperand(Arg(4));
        const int32_t down = ReadOperand(Arg(5));
        const bool window = source == WINDOW || source == WINDOW_FROM_VARIABLE;
        if ((word & FOUR_CORNER_BIT) && !window) {
            int32_t corners[6];
            // The six corner values come from arguments 20 to 25. In this form, zoom X, zoom Y and
            // angle are all passed as KEEP_VALUE.
            for (size_t i = 0; i < 6; ++i) corners[i] = ReadOperand(Arg(20 + i));
            ShowFourCornerPictureRange(first, last, name, across, down, x, y, corners[0], corners[1], corners[2],
                                       corners[3], corners[4], corners[5], pattern, opacity, option, duration,
                                       KEEP_VALUE, KEEP_VALUE, KEEP_VALUE, anchor, colour, delay, relative);
        } else {
            ShowPictureRange(first, last, name, across, down, x, y, pattern, opacity, option, duration, zoomX, zoomY,
                             angle, anchor, colour, delay, relative, window);
        }
        return true;
    }

    // Only MOVE, ERASE and DELAY_RESET continue past this point. Fields an operation does not read
    // stay 0.
    if (operation > DELAY_RESET) return true;
    int32_t duration = 0, pattern = 0, opacity = 0, x = 0, y = 0, angle = 0;
    int32_t corners[6] = {};
    if (operation == MOVE) {
        duration = ReadOperand(Arg(3));
        pattern = ReadOperand(Arg(6));
        opacity = ReadOperand(Arg(7));
        x = ReadOperand(Arg(8));
        y = ReadOperand(Arg(9));
        angle = ReadOperand(Arg(11));
        if (word & FOUR_CORNER_BIT)
            for (size_t i = 0; i < 6; ++i) corners[i] = ReadOperand(Arg(20 + i));
    } else if (operation == ERASE) {
        duration = ReadOperand(Arg(3));
    }
    int32_t position = 0;
    // The loop below stops at the first id above last and skips ids below first. This relies on
    // the list being in id order from the found position.
    FindPicturePosition(first, position);
    std::vector<Game_ScreenPicture>& list = Pictures.pictures;
    for (auto p = static_cast<size_t>(position); p < list.size() && list[p].id <= last; ++p) {
        Game_ScreenPicture& picture = list[p];
        // The starting position may lie before first, so ids below it are passed over.
        if (picture.id < first) continue;
        switch (operation) {
        case MOVE:
            if (word & FOUR_CORNER_BIT) {
                picture.MoveFourCorner(x, y, corners[0], corners[1], corners[2], corners[3], corners[4], corners[5],
                                       pattern, opacity, blendKind, duration, KEEP_VALUE, KEEP_VALUE, KEEP_VALUE,
                                       colour, delay, relative);
            } else {
                picture.Move(x, y, pattern, opacity, blendKind, duration, zoomX, zoomY, angle, colour, delay, relative);
            }
            // Each moved picture records the map, map event, common event and line of the command
            // that moved it.
            picture.movedBy = {GameMap.mapId, RunningMapEventId, RunningCommonEventId, RunningLine};
            break;
        case ERASE: picture.EraseWithFade(duration, delay, colour); break;
        case DELAY_RESET:
            // Both queues are cleared together, so the queued commands and their texts stay in
            // step.
            picture.queuedCommands.clear();
            picture.queuedCommandTexts.clear();
            break;
        default: break;
        }
    }
    return true;
}
