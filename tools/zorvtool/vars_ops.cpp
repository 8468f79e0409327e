/*
 * Backs the vars command with three steps that must run in this order: ParseVarsOps checks the
 * whole argument list and turns it into VarsOp records before anything is loaded, LoadGameForVars
 * enters the game folder and loads its data into a new session, and RunVarsOps applies each op in
 * turn to the global Variables and GameMap. After every op the error reports the log gathered are
 * printed and the log is cleared, then the op's result line if it has one. Texts leave as quoted
 * escapes or hex bytes, so control bytes stay readable.
 */
#include "tools/zorvtool/vars_ops.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "core/error_message.h"
#include "tools/zorvtool/enter_game.h"
#include "core/startup.h"
#include "runtime/game_state.h"
#include "data/basic_game_data.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/variable_store.h"
#include "files/path_utilities.h"
#include "map/game_map.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "platform/process.h"
#include "text/text_codes.h"

namespace zorvtool {
namespace {

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    // Bytes are taken as unsigned so values from 0x80 up pass through unchanged, leaving UTF-8 and
    // code page text as it was; only control bytes and DEL become escapes, for example 0x01
    // becomes \x01.
    for (unsigned char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                // Eight bytes leave room for the five that "\xFF" and its terminator need.
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Writes each byte as two upper-case hex digits, separated by single spaces: "Hi" gives "48 69",
// and an empty text gives an empty string.
std::string HexBytes(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        char hex[4];
        // An empty output so far marks the first byte, which gets no leading space; four bytes fit
        // " FF" and the terminator.
        std::snprintf(hex, sizeof hex, out.empty() ? "%02X" : " %02X", c);
        out += hex;
    }
    return out;
}

} // namespace

// The whole text must be one number within int32_t; std::stoll accepts leading spaces and a sign,
// so " -5" passes while "12abc" and "3000000000" fail. The value is left untouched on failure.
bool ParseInt32(const std::string& text, int32_t& value)
{
    try {
        size_t used = 0;
        const long long v = std::stoll(text, &used);
        if (used != text.size() || v < INT32_MIN || v > INT32_MAX) return false;
        value = static_cast<int32_t>(v);
        return true;
    } catch (...) {
        return false;
    }
}

// The reports since the last call, as the log keeps them.
void PrintReports()
{
    for (const std::string& line : platform::LogLines()) {
        // Only lines starting with "ERROR: " are reported; all other lines are dropped, yet still
        // cleared below.
        if (line.rfind("ERROR: ", 0) != 0) continue;
        // Copied piece by piece rather than replaced in place: gcc 12 -O3
        // warns falsely of an overlap inside std::string::replace.
        std::string r;
        // Starts past the seven-character prefix and turns each " | " into "|": "ERROR: a | b | c"
        // prints as "error: a|b|c". Near the end of the line compare takes fewer than three
        // characters and simply fails to match.
        for (size_t at = 7; at < line.size();) {
            const bool separator = line.compare(at, 3, " | ") == 0;
            r += separator ? '|' : line[at];
            at += separator ? 3 : 1;
        }
        std::printf("error: %s\n", r.c_str());
    }
    // Cleared so the next call prints only reports raised after this one.
    platform::ClearLog();
}

bool LoadGameForVars(const std::string& gameDir, const char* command)
{
    if (!zorvtool::EnterGameFolder(gameDir, command)) return false;
    // Screen size, zoom and tile size are taken from the basic data only when Load returns
    // non-zero; otherwise the globals keep the values they already had.
    if (BasicGameData.Load(ExeFolder + DataFolderName + "BasicData/Game.dat", false) != 0) {
        const ScreenGeometry screen = ChooseScreenGeometry(BasicGameData.ScreenWidth(), BasicGameData.ScreenHeight(),
                                                           BasicGameData.ScreenSizeMode() != 0);
        DrawScreenWidth = screen.width;
        DrawScreenHeight = screen.height;
        DrawScreenZoom = screen.zoom;
        TileSize = TileSizeForSetting(BasicGameData.TileSizeSetting());
    }
    if (!LoadCommonEvents("BasicData/CommonEvent.dat")) {
        std::fprintf(stderr, "zorvtool %s: cannot read the common events\n", command);
        return false;
    }
    LoadDatabases(false);
    // The session sizes itself after the loaded screen size, common events
    // and databases, and takes the changeable database as the title's does.
    ResetGameState(ResetScope::Session);
    ChangeableDatabase.Load("BasicData/CDataBase");
    // Special values 1 to 4 start at -1, and the map id is -1 until a map op sets it.
    for (int index = 1; index <= 4; ++index) Variables.SetSpecialValue(index, -1);
    GameMap.mapId = -1;
    return true;
}

bool ParseVarsOps(const std::vector<std::string>& args, size_t from, const char* command, std::vector<VarsOp>& ops)
{
    // Each pass reads one op and moves i past its arguments; on the first bad op it returns false,
    // and ops may already hold the ops before it.
    for (size_t i = from; i < args.size();) {
        VarsOp op;
        op.name = args[i];
        if (op.name == "expand" || op.name == "codes") {
            const bool expand = op.name == "expand";
            size_t k = i + 1;
            bool bad = false;
            // Every argument starting with "--" is taken as a flag, so a TEXT starting with "--"
            // is read as an unknown flag and refused.
            for (; k < args.size() && args[k].rfind("--", 0) == 0; ++k) {
                const std::string& flag = args[k];
                // A flag that needs a value but is last in the list falls through to the final
                // branch and is marked bad.
                const bool hasArgument = k + 1 < args.size();
                if (flag == "--values-only") {
                    op.valuesOnly = true;
                } else if (expand && flag == "--value-line") {
                    op.valueLine = true;
                } else if (expand && (flag == "--prefix" || flag == "--suffix") && hasArgument) {
                    (flag == "--prefix" ? op.prefix : op.suffix) = args[++k];
                    op.addPrefixSuffix = true;
                } else if (expand && flag == "--event" && hasArgument) {
                    // Bad is or-ed in, so a failed number is remembered while the rest of the
                    // flags are still read.
                    bad |= !ParseInt32(args[++k], op.event);
                } else if (expand && flag == "--common" && hasArgument) {
                    bad |= !ParseInt32(args[++k], op.common);
                } else if (expand && flag == "--map" && hasArgument) {
                    bad |= !ParseInt32(args[++k], op.map);
                } else {
                    bad = true;
                }
            }
            // Reaching the end of the list means no TEXT followed the flags.
            if (bad || k >= args.size()) {
                std::fprintf(stderr, "zorvtool %s: bad op at '%s'\n", command, args[i].c_str());
                return false;
            }
            op.text = args[k];
            ops.push_back(op);
            i = k + 1;
            continue;
        }
        const bool takesValue = op.name == "set";
        const bool takesText = op.name == "sets";
        const bool known = takesValue || takesText || op.name == "map" || op.name == "get" || op.name == "gets" ||
                           op.name == "isnum" || op.name == "override";
        // The count includes the op name: "get 5" uses 2 arguments, "set 5 7" and "sets 5 TEXT"
        // use 3.
        const size_t need = takesValue || takesText ? 3 : 2;
        if (!known || i + need > args.size() || !ParseInt32(args[i + 1], op.n) ||
            (takesValue && !ParseInt32(args[i + 2], op.value))) {
            std::fprintf(stderr, "zorvtool %s: bad op at '%s'\n", command, args[i].c_str());
            return false;
        }
        if (takesText) op.text = args[i + 2];
        ops.push_back(op);
        i += need;
    }
    return true;
}

// Ops run in the given order against the shared globals, so "map 3 get 10" reads with map 3
// already chosen.
void RunVarsOps(const std::vector<VarsOp>& ops)
{
    for (const VarsOp& op : ops) {
        std::string result;
        bool hasResult = true;
        if (op.name == "map") {
            GameMap.mapId = op.n;
            hasResult = false;
        } else if (op.name == "override") {
            Variables.mapOverride = op.n;
            hasResult = false;
        } else if (op.name == "get") {
            result = std::to_string(Variables.GetVariable(op.n));
        } else if (op.name == "set") {
            Variables.SetVariable(op.n, op.value);
            hasResult = false;
        } else if (op.name == "gets") {
            result = Quoted(Variables.GetStringVariable(op.n));
        } else if (op.name == "expand") {
            result = HexBytes(ExpandTextCodes(op.text, op.event, op.common, op.map, op.valuesOnly,
                                              op.addPrefixSuffix, op.prefix, op.suffix, op.valueLine));
        } else if (op.name == "codes") {
            // Positions and ids are parallel lists; each index becomes one "position,id" pair,
            // pairs separated by spaces.
            const TextCodes codes = ScanTextCodes(op.text, op.valuesOnly);
            for (size_t k = 0; k < codes.positions.size(); ++k) {
                if (k > 0) result += ' ';
                result += std::to_string(codes.positions[k]) + "," + std::to_string(codes.ids[k]);
            }
        } else if (op.name == "sets") {
            Variables.SetStringVariable(op.n, nullptr, op.text);
            hasResult = false;
        } else {
            // A string moved in, not a literal assigned: gcc 12 -O3 warns falsely (-Wrestrict).
            result = std::string(Variables.IsNumberReference(op.n) ? "1" : "0");
        }
        // Reports come before the result, so an error line appears ahead of the value of the op
        // that raised it; they are printed even for ops with no result.
        PrintReports();
        if (hasResult) std::printf("%s\n", result.c_str());
    }
}

} // namespace zorvtool
