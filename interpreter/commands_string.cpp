// Command 122: the scripts' text tool. Texts are cut, searched and replaced
// here; files are read, written and listed inside the game folder only; a
// few questions about the running game are answered; and the player's
// text entry is opened.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error_message.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/common_event.h"
#include "data/variable_store.h"
#include "files/base64_url.h"
#include "files/data_file.h"
#include "files/data_file_search.h"
#include "files/data_sound.h"
#include "files/encoding.h"
#include "files/escaped_text.h"
#include "files/path_utilities.h"
#include "files/text_file.h"
#include "files/text_markers.h"
#include "interpreter/commands_variable.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/text_entry.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/picture_list.h"
#include "platform/default_font.h"
#include "platform/file_replace.h"
#include "platform/sound.h"
#include "text/fonts.h"
#include "text/text_codes.h"

namespace {

// When this flag is set, argument 1 is an operand whose value names the target, rather than the
// target itself.
constexpr int32_t TARGET_INDIRECT = 0x10;
// The mask keeps bits 8-11 and bit 18, which together form the values of Operation.
constexpr int32_t OPERATION_BITS = 0x40F00;
constexpr int32_t ENTRY_CANCEL_ALLOWED = 0x1000;
constexpr int32_t ENTRY_STARTS_WITH_TARGET = 0x2000;
// The kind is the low four bits of argument 2. Kind 0 is the command text, 1 a string operand, 2
// an operand that may name another, and 3 the player's text entry.
constexpr int KIND_INPUT = 3;

// ASSIGN_C and ASSIGN_D behave as ASSIGN, and APPEND_F behaves as APPEND. Any value not listed
// here ends the command without writing the target.
enum Operation : int32_t {
    ASSIGN = 0x000,
    APPEND = 0x100,
    FIRST_LINE = 0x200,
    CUT_FIRST_LINE = 0x300,
    CUT_FIRST_CHARACTER = 0x400,
    READ_FILE = 0x500,
    WRITE_FILE = 0x600,
    LIST_FOLDER = 0x700,
    REMOVE = 0x800,
    REPLACE = 0x900,
    TEXT_BEFORE = 0xA00,
    TEXT_AFTER = 0xB00,
    ASSIGN_C = 0xC00,
    ASSIGN_D = 0xD00,
    READ_BASE64 = 0xE00,
    APPEND_F = 0xF00,
    STRIP_MARKERS = 0x40000,
    CUT_LAST_CHARACTER = 0x40100,
};

// NOT_FOUND answers failed queries and failed TEXT_BEFORE and TEXT_AFTER searches. NO_FILE is
// stored for a file that cannot be read, and LIST_ERROR for a listing that fails.
const std::string NOT_FOUND = "<<NotFound>>";
const std::string NO_FILE = "<NoFile>";
const std::string LIST_ERROR = "<<ERROR>>";

// The text-entry maximum counts UTF-8 bytes. Games made for byte counts in
// their code page ask for less; two bytes there are about three here.
constexpr int32_t ENTRY_WIDE_COUNT_VERSION = 230;
// The entry maximum is clamped to this byte range after any scaling.
constexpr int32_t ENTRY_MIN_BYTES = 4;
constexpr int32_t ENTRY_MAX_BYTES = 5000;

// Only these operations need the target's current text. For all others, current stays empty.
bool ReadsTargetFirst(int32_t op)
{
    switch (op) {
    case APPEND:
    case WRITE_FILE:
    case REMOVE:
    case REPLACE:
    case TEXT_BEFORE:
    case TEXT_AFTER:
    case APPEND_F: return true;
    default: return false;
    }
}

// The command refuses a ':' in any name it is given, a file's or a
// query's: it names a drive.
bool HasColon(std::string_view name) { return name.find(':') != std::string_view::npos; }

// A name that could leave the game folder: test play says why, a released
// game stays silent; nothing is read, written or stored.
void RefusePath()
{
    if (!TestPlay) return;
    ShowErrorMessage(GetSystemMessage("[文字列操作] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。"),
                     GetSystemMessage("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"),
                     FormatProcessingPoint());
}

// Removes every CR, so "a\r\nb" becomes "a\nb".
std::string WithoutCarriageReturns(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Every occurrence of `search` (never inside a marker) replaced; the search
// goes on after each inserted replacement.
std::string ReplaceInEscapedText(std::string text, std::string_view search, std::string_view replacement)
{
    // A negative position means the search found nothing. The next search starts after the
    // inserted text, so replacing "a" with "aa" in "a b" gives "aa b" rather than looping.
    int at = FindInEscapedText(text, search, 0);
    while (at >= 0) {
        text.replace(static_cast<size_t>(at), search.size(), replacement);
        at = FindInEscapedText(text, search, at + static_cast<int>(replacement.size()));
    }
    return text;
}

std::string ReadFileText(const std::vector<uint8_t>& bytes, bool inCodePage)
{
    std::string text(bytes.begin(), bytes.end());
    // The text ends at the first NUL byte. When there is none, find returns npos and the minimum
    // keeps the whole size.
    text.resize(std::min(text.size(), text.find('\0')));
    const bool bom = text.starts_with("\xEF\xBB\xBF");
    // The mark goes before any conversion: converted, its bytes would turn
    // into three stray characters that no later step recognises.
    if (bom) text.erase(0, 3);
    // The text is decoded from the code page when it has no BOM and either argument 4 asked for
    // that or the bytes are not valid UTF-8. It is always decoded, BOM or not, when the
    // compatibility switch is off.
    const bool convert =
        (!bom && (inCodePage || !IsValidUtf8(text.c_str()))) || !BasicGameData.CompatibilitySwitch();
    if (convert) text = DecodeCodePage(text, GameCodePage());
    return text;
}

std::string EventGraphicText(const Game_Event& event)
{
    // A tile graphic is answered as "<TILE>" plus its chip index plus 32: chip 5 gives "<TILE>37".
    if (event.chipIndex != -1) return "<TILE>" + std::to_string(int64_t{event.chipIndex} + 32);
    std::string text = event.graphicName;
    // Each overlay name follows the base name on its own line.
    for (const std::string& overlay : event.overlayNames) text += "\n" + overlay;
    return text;
}

// A shown picture's text when it is a string picture, else its file name.
std::optional<std::string> PictureFileName(int32_t number)
{
    const Game_ScreenPicture* picture = FindShownPicture(number);
    if (!picture) return std::nullopt;
    return picture->isStringPicture ? picture->textBox.sourceText : picture->fileName;
}

std::string SoundLengthText(const std::string& path)
{
    // A file that fails to load answers "-1". A loaded one is released again after its length is
    // read.
    const int handle = LoadMusicFile(path);
    if (handle == -1) return "-1";
    const int64_t length = platform::GetSoundLengthMs(handle);
    platform::ReleaseSoundHandle(handle);
    return std::to_string(length);
}

bool IsUpperCaseSubstring(std::string_view upper, std::string_view word) { return upper.find(word) != upper.npos; }

// The game's message font becomes the default font, which the entry field
// is drawn in.
void UseMessageFontForEntry()
{
    // The base face is used only when it is set and the flag in slot 4 is non-zero. Otherwise the
    // cache's fallback face is used.
    const size_t extraSlot = 4;
    const bool extra = !SystemState.baseFontFace.empty() && SystemState.fontSlotFlags.size() > extraSlot &&
                       SystemState.fontSlotFlags[extraSlot] != 0;
    const std::string& face = extra ? SystemState.baseFontFace : FontCache.fallbackFace;
    // The size is the screen zoom times the default font size, computed in 64 bits and clamped to
    // 1..256.
    const int size = static_cast<int>(std::clamp<int64_t>(int64_t{DrawScreenZoom} * SystemState.defaultFontSize, 1, 256));
    const int renderType = BasicGameData.FontRenderMode() == 0 ? 2 : 0;
    platform::ChangeDefaultFont(face, -1, size, renderType, SystemState.textDrawParameter);
}

enum class Query { SoundTime, FileExist, MapEventId, MapEventName, CommonEventId, PictureFile, TileFile, MapEventFile, StringWidth };

// The query's answer; nothing when its file argument is refused.
std::optional<std::string> Answer(Game_Interpreter& in, Query which, const std::string& argument)
{
    switch (which) {
    case Query::SoundTime:
    case Query::FileExist: {
        // Both file queries resolve their argument inside the game folder. A refused name gives
        // nothing, which the caller reports.
        const std::optional<std::string> path = ResolveInGameFolder(argument);
        if (!path) return std::nullopt;
        if (which == Query::SoundTime) return SoundLengthText(*path);
        return std::string(FindDataFile(*path) ? "1" : "0");
    }
    case Query::MapEventId: {
        const auto found = GameMap.eventNameIndex.find(argument);
        return found == GameMap.eventNameIndex.end() ? NOT_FOUND : std::to_string(found->second);
    }
    case Query::MapEventName: {
        // All map events are scanned, so when several share the id, the last one's name is the
        // answer.
        const int32_t id = LeadingDecimalNumber(argument);
        std::optional<std::string> found;
        for (const MapEvent& record : GameMap.data.Events)
            if (record.Id == id) found = record.Name;
        return found.value_or(NOT_FOUND);
    }
    case Query::CommonEventId: {
        const auto found = CommonEventNameIndex.find(argument);
        return found == CommonEventNameIndex.end() ? NOT_FOUND : std::to_string(found->second);
    }
    case Query::PictureFile: return PictureFileName(LeadingDecimalNumber(argument)).value_or(NOT_FOUND);
    case Query::TileFile: {
        const int32_t n = LeadingDecimalNumber(argument);
        // Number 0 is the tileset image, and 1..n are the autotile images shifted down by one: 3
        // gives autotileImageNames[2]. Anything else is NOT_FOUND.
        if (n == 0) return GameMap.tilesetImageName;
        if (n >= 1 && n <= static_cast<int32_t>(GameMap.autotileImageNames.size()))
            return GameMap.autotileImageNames[static_cast<size_t>(n - 1)];
        return NOT_FOUND;
    }
    case Query::MapEventFile: {
        const int32_t index = LeadingDecimalNumber(argument);
        // The number indexes the live event list by position, not by event id.
        if (index < 0 || static_cast<size_t>(index) >= GameMap.events.size()) return NOT_FOUND;
        return EventGraphicText(GameMap.events[static_cast<size_t>(index)]);
    }
    case Query::StringWidth: {
        // Text codes are expanded, escape codes stripped and line breaks dropped before characters
        // are counted. For example, "ab\r\ncd" counts 4.
        std::string text = StripEscapeCodes(ExpandTextCodes(argument, in.mapEventId, in.commonEventId, in.mapId));
        text = ReplaceAll(ReplaceAll(std::move(text), "\r\n", ""), "\n", "");
        return std::to_string(CountUtf8Chars(text));
    }
    }
    return std::nullopt;
}

struct QueryAnswer {
    // isQuery is set as soon as the name starts with a query word, even when the answer is then
    // refused.
    bool isQuery = false;
    // Nothing when the query was refused by the path guard.
    std::optional<std::string> text;
};

// A name that is no "<<GET_...>>" query is a file name.
QueryAnswer AnswerQuery(Game_Interpreter& in, const std::string& name)
{
    // Matching is by prefix, in this order. The argument is whatever follows the matched word.
    static const std::pair<std::string_view, Query> QUERIES[] = {
        {"<<GET_SOUNDTIME>>", Query::SoundTime},
        {"<<GET_FILE_EXIST>>", Query::FileExist},
        {"<<GET_MAPEVENT_ID_FROM_NAME>>", Query::MapEventId},
        {"<<GET_MAPEVENT_NAME_FROM_ID>>", Query::MapEventName},
        {"<<GET_COMMONEVENT_ID_FROM_NAME>>", Query::CommonEventId},
        {"<<GET_FILENAME_FROM_PICTURE>>", Query::PictureFile},
        {"<<GET_TILE_FILENAME>>", Query::TileFile},
        {"<<GET_MAPEV_FILENAME>>", Query::MapEventFile},
        {"<<GET_STRING_WIDTH_COUNT>>", Query::StringWidth},
    };
    for (const auto& [word, which] : QUERIES) {
        if (!name.starts_with(word)) continue;
        QueryAnswer answer{true, std::nullopt};
        // Guarded as file names are, whether or not the argument names a file.
        if (!HasColon(name)) answer.text = Answer(in, which, name.substr(word.size()));
        return answer;
    }
    return {};
}

std::optional<std::string> ReadFileOrQuery(Game_Interpreter& in, const std::string& source, bool base64)
{
    const std::string name = MarkersToEscapeText(source);
    // A base64 read never answers queries, so a name starting with "<<GET_" is treated as a file
    // name there.
    if (!base64) {
        const QueryAnswer answer = AnswerQuery(in, name);
        if (answer.isQuery) {
            // A refused query shows the test-play message and leaves the target unchanged.
            if (!answer.text) RefusePath();
            return answer.text;
        }
    }
    const std::optional<std::string> path = ResolveInGameFolder(name);
    if (!path) {
        RefusePath();
        return std::nullopt;
    }
    const std::optional<std::vector<uint8_t>> bytes = ReadWholeDataFile(*path);
    // A name that passes the guard but cannot be read stores "<NoFile>" in the target.
    if (!bytes) return NO_FILE;
    // The length handed to the encoder is capped at INT32_MAX because it takes an int32 count.
    if (base64) return EncodeBase64(bytes->data(), static_cast<int32_t>(std::min<size_t>(bytes->size(), INT32_MAX)));
    // A non-zero argument 4 asks for the bytes to be read in the game's code page.
    return ReadFileText(*bytes, in.Arg(4) != 0);
}

void ShowOutsideFolder(const std::string& name)
{
    ShowErrorMessage(GetSystemMessage("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"), name,
                     FormatProcessingPoint());
}

// Writes the target's text to the file the source names, with CR LF line
// ends; the old file stays whole when anything fails.
void WriteScriptFile(const std::string& source, const std::string& text)
{
    const std::string name = MarkersToEscapeText(source);
    // In a released game, an empty name goes on to the checks below instead of stopping here.
    if (TestPlay && name.empty()) {
        ShowErrorMessage(GetSystemMessage("[文字列操作] テスト専用エラー:書き込み先が空欄です。ファイル出力しませんでした。"),
                         FormatProcessingPoint(), "");
        return;
    }
    if (HasColon(name)) {
        RefusePath();
        return;
    }
    if (!ResolveInGameFolder(name)) {
        ShowOutsideFolder(name);
        return;
    }
    // Folders missing from the path are made under the executable's folder before the target text
    // is written.
    MakeDirectoriesForPath(name, ExeFolder);
    std::string upper = name;
    // Only ASCII letters are upper-cased, so the folder and extension checks ignore the case of
    // those letters alone.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    // The tests are substring tests. A name such as "MyBasicData/x.dat" is refused just as
    // "BasicData/x.dat" is.
    if ((IsUpperCaseSubstring(upper, "BASICDATA\\") || IsUpperCaseSubstring(upper, "BASICDATA/")) &&
        (IsUpperCaseSubstring(upper, ".DAT") || IsUpperCaseSubstring(upper, ".PROJECT"))) {
        ShowErrorMessage(
            GetSystemMessage("【文字列操作】Basicdataと名の付くフォルダ内に.datや.projectファイルを出力することはできません。"),
            name, FormatProcessingPoint());
        return;
    }
    // The target text is written with escape markers turned back into text, and encoded to the
    // code page unless the compatibility switch is on.
    std::string bytes = MarkersToEscapeText(text);
    if (!BasicGameData.CompatibilitySwitch()) bytes = EncodeCodePage(bytes, GameCodePage());
    // Resolved again: the folders made above now have their spelling on disk.
    const std::optional<std::string> path = ResolveInGameFolder(name);
    if (!path || !platform::ReplaceFileContents(*path, ToCrLf(bytes))) {
        ShowErrorMessage(GetSystemMessage("【テキスト出力】 ファイルを出力できませんでした。"),
                         GetSystemMessage("フォルダが存在しないか、アクセス制限されている可能性があります"), name);
    }
}

// The entries of a folder of the game, on disk or in an archive, one a
// line; nothing when refused or missing. The listing never changes the
// working directory.
std::optional<std::string> ListScriptFolder(const std::string& source)
{
    std::string name = MarkersToEscapeText(source);
    // Every TEXT_MARKER character is removed from the folder name.
    name.erase(std::remove(name.begin(), name.end(), TEXT_MARKER), name.end());
    const std::optional<std::string> path = ResolveInGameFolder(name);
    if (!path) {
        if (TestPlay) {
            ShowErrorMessage(
                GetSystemMessage("[文字列操作] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。"), name,
                FormatProcessingPoint());
        }
        return std::nullopt;
    }
    // An empty name lists the game folder itself without the existence check.
    if (!name.empty() && !FindDataFile(*path)) {
        ShowErrorMessage(GetSystemMessage("【文字列操作】指定されたフォルダが存在しません。"), name, FormatProcessingPoint());
        return std::nullopt;
    }
    const std::optional<std::vector<DataFileInfo>> entries = ListDataFolder(*path);
    if (!entries) return LIST_ERROR;
    std::string listed;
    for (const DataFileInfo& entry : *entries) {
        // Entries are joined with a line feed and no trailing one. An empty folder stores an empty
        // text.
        if (!listed.empty()) listed += '\n';
        listed += entry.name;
    }
    return listed;
}
} // namespace

bool Game_Interpreter::CommandStringOperation()
{
    const int32_t flags = Arg(2);
    const int kind = flags & 15;
    const int32_t op = flags & OPERATION_BITS;
    // While an entry field is open, another entry command returns false and changes nothing.
    if (kind == KIND_INPUT && Display.TextInputOpen) return false;

    const int32_t target = (flags & TARGET_INDIRECT) ? ReadOperand(Arg(1)) : Arg(1);
    // Reading the target first means APPEND, REPLACE and the others work on its text as it was
    // before this command.
    std::string current = ReadsTargetFirst(op) ? ReadStringOperand(target) : std::string();

    std::string source;
    // The partner is the variable that receives the cut-off part. Kind 0 and the entry kind have
    // none, so their cuts write only the target.
    std::optional<int32_t> partner;
    const int32_t operand = Arg(3);
    const bool operandIsNumber = Variables.IsNumberReference(operand);
    switch (kind) {
    case 0: source = ExpandTextCodes(Text(0), mapEventId, commonEventId, mapId); break;
    case 1:
        source = ReadStringOperand(operand);
        partner = operand;
        break;
    case 2: {
        // When the operand is a number reference, its value names the string that is read;
        // otherwise, the operand names the string directly.
        source = ReadStringOperand(operandIsNumber ? ReadOperand(operand) : operand);
        // The cut commands of this kind find their partner each its own way.
        bool indirect = operandIsNumber;
        // The cut-character operations go indirect only when the operand's own text reads
        // "<<ERROR>>", whatever the operand's kind.
        if (op == CUT_FIRST_CHARACTER || op == CUT_LAST_CHARACTER) indirect = ReadStringOperand(operand) == LIST_ERROR;
        partner = indirect ? ReadOperand(operand) : operand;
        break;
    }
    case KIND_INPUT: {
        Display.TextInputOpen = 1;
        SystemState.textInputState = 1;
        UseMessageFontForEntry();
        // Old data versions, or a switched-off compatibility mode, scale the maximum by 3/2 first.
        // For example, 10 becomes 15, and 2 becomes 3 and is then raised to the minimum of 4.
        int64_t maxBytes = ReadOperand(operand);
        if (BasicGameData.DataVersion() < ENTRY_WIDE_COUNT_VERSION || !BasicGameData.CompatibilitySwitch())
            maxBytes = maxBytes * 3 / 2;
        maxBytes = std::clamp<int64_t>(maxBytes, ENTRY_MIN_BYTES, ENTRY_MAX_BYTES);
        std::string start;
        if (flags & ENTRY_STARTS_WITH_TARGET) {
            // Backslash markers in the target's text are turned back into backslashes before the
            // field shows them.
            start = ReplaceAll(ReadStringOperand(target), BACKSLASH_MARKER, "\\");
        }
        const bool cancelAllowed = (flags & ENTRY_CANCEL_ALLOWED) != 0;
        textInputHandle = GetTextEntryService().Open(static_cast<int32_t>(maxBytes), cancelAllowed, start);
        textInputNoCancel = cancelAllowed ? 0 : 1;
        textInputTarget = target;
        // The target's text as read above is kept for when the entry ends. It is empty unless the
        // operation reads the target first.
        textInputText = current;
        // The typed text is stored when the entry ends; now the target
        // takes the operation over empty texts.
        current.clear();
        break;
    }
    default: break;
    }

    std::string result;
    // The lambda splits the source at byte `at`. With keepFront set, the target gets the front and
    // the partner the back; otherwise the target gets the back and the partner the front.
    // CUT_FIRST_CHARACTER on "abc" stores "a" with partner "bc", while CUT_LAST_CHARACTER stores
    // "c" with partner "ab".
    auto cut = [&](size_t at, bool keepFront) {
        const std::string front = source.substr(0, at), back = source.substr(at);
        if (partner) WriteStringVariable(*partner, keepFront ? back : front);
        result = keepFront ? front : back;
    };
    switch (op) {
    case ASSIGN:
    case ASSIGN_C:
    case ASSIGN_D: result = source; break;
    case APPEND:
    case APPEND_F: result = current + source; break;
    case FIRST_LINE:
    case CUT_FIRST_LINE: {
        const std::string text = WithoutCarriageReturns(source);
        const size_t feed = text.find('\n');
        // With no line feed, the whole text is the first line and the partner gets an empty text.
        result = text.substr(0, feed);
        if (op == CUT_FIRST_LINE && partner)
            WriteStringVariable(*partner, feed == std::string::npos ? std::string() : text.substr(feed + 1));
        break;
    }
    case CUT_FIRST_CHARACTER: cut(CharacterEnd(source, 0), true); break;
    case CUT_LAST_CHARACTER: cut(LastCharacterStart(source), false); break;
    case READ_FILE:
    case READ_BASE64: {
        std::optional<std::string> read = ReadFileOrQuery(*this, source, op == READ_BASE64);
        // A refused file name or query leaves the target untouched.
        if (!read) return true;
        result = std::move(*read);
        break;
    }
    // Writing a file never changes the target.
    case WRITE_FILE: WriteScriptFile(source, current); return true;
    case LIST_FOLDER: {
        std::optional<std::string> listed = ListScriptFolder(source);
        if (!listed) return true;
        result = std::move(*listed);
        break;
    }
    case REMOVE: result = ReplaceInEscapedText(current, source, ""); break;
    case REPLACE:
        // The replacement comes from the command's second text, with text codes expanded.
        result = ReplaceInEscapedText(current, source, ExpandTextCodes(Text(1), mapEventId, commonEventId, mapId));
        break;
    case TEXT_BEFORE:
    case TEXT_AFTER: {
        // CRs are removed from the search but not from the target text. Searching "key=" in
        // "key=val" gives "val" for TEXT_AFTER and an empty text for TEXT_BEFORE.
        const std::string search = WithoutCarriageReturns(source);
        const int at = FindInEscapedText(current, search, 0);
        if (at < 0) {
            result = NOT_FOUND;
        } else {
            const auto p = static_cast<size_t>(at);
            result = op == TEXT_BEFORE ? current.substr(0, p) : current.substr(p + search.size());
        }
        break;
    }
    case STRIP_MARKERS: result = StripEscapeCodes(source); break;
    default: return true;
    }

    // Text codes are expanded once more on every result, including text read from files and query
    // answers.
    result = ExpandTextCodes(std::move(result), mapEventId, commonEventId, mapId);
    // A number-variable target receives the number that LeadingDecimalNumber takes from the result
    // text; a string target receives the text itself.
    if (Variables.IsNumberReference(target)) {
        WriteVariable(target, LeadingDecimalNumber(result));
    } else {
        WriteStringVariable(target, result);
    }
    return true;
}

