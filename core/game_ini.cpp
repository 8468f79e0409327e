/*
 * Reads and writes Game.ini as loose key=value text. ParseGameIni drops spaces, stops at the first
 * NUL byte, and finds each key by its first "Key=" anywhere in the text. FormatGameIni fills the
 * catalogue's format and turns each LF into CR LF. ReadGameIniIn and WriteGameIniIn move the
 * values between the file and the setting globals. Proxy and ProxyPort are reached only through
 * the locked getters and setters. Values are cleaned of CR, LF, NUL and '=' when set and again
 * when formatted.
 */
#include "core/game_ini.h"

#include "messages/system_message.h"
#include "platform/dialog.h"
#include "platform/plain_file.h"

#include <algorithm>
#include <mutex>

namespace {

// Guards both proxy strings; each getter copies its string while holding the lock, so a reader
// never sees a half-replaced value.
std::mutex proxyMutex;
std::string proxyValue;
std::string proxyPortValue;

// Keeps every byte except CR, LF, NUL and '='; for example "a=b\r\nc" becomes "abc".
std::string DropLineBreaksAndEquals(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\r' || c == '\n' || c == '\0' || c == '=') continue;
        out += c;
    }
    return out;
}

// The same set as the C locale's isspace: space plus tab, LF, VT, FF and CR.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The C library's decimal conversion: leading white space, a sign, digits
// up to the first non-digit; no digits give 0. Saturates instead of
// overflowing.
int AsciiToInt(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && IsCSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        // Capping at INT32_MAX + 1 on each digit keeps the int64 from overflowing on any digit
        // run. That cap equals -INT32_MIN, so "-2147483648" gives INT32_MIN, while "2147483648" or
        // "99999999999" clamp to INT32_MAX.
        if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The value text after the first "key=", or nothing when the key is absent.
std::optional<std::string_view> FindValue(std::string_view text, std::string_view key)
{
    std::string needle(key);
    needle += '=';
    // The match is a plain substring search, so it can also hit the tail of a longer key or the
    // middle of a line. "Proxy=" cannot match inside "ProxyPort=", because the character after
    // "Proxy" there is 'P'.
    size_t at = text.find(needle);
    if (at == std::string_view::npos) return std::nullopt;
    return text.substr(at + needle.size());
}

int ReadFixedInt(std::string_view text, std::string_view key, size_t width, int fallback)
{
    auto value = FindValue(text, key);
    if (!value) return fallback;
    // Only the first width characters are converted, so "SoftModeFlag=12" reads as 1. A key that
    // is present but has no digits gives 0, not the fallback.
    return AsciiToInt(value->substr(0, width));
}

// A text value runs to the next line feed (or the end) without one
// carriage return before it, so "Proxy=\r\n" and "Proxy=\n" both give "".
std::string ReadLineValue(std::string_view text, std::string_view key)
{
    auto value = FindValue(text, key);
    if (!value) return {};
    std::string_view line = value->substr(0, value->find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return std::string(line);
}

// FormatGameIni passes thirteen values in this order (five ints, two strings, six ints), so the
// format the catalogue returns for this key has to take the same order and kinds.
constexpr const char* GAME_INI_FORMAT_KEY =
    "Start=%d\nSoftModeFlag=%d\nWindowModeFlag=%d\nSEandBGM=%d  # 0:SE･BGMなし 1:SEのみ 2:BGMのみ "
    "3:SE+BGMあり\nFrameSkip=%d\nProxy=%s\nProxyPort=%s\nScreenShotFlag=%d\nF12_Reset=%d\n"
    "Display_Number=%d\nOld_DirectX_Use=%d\nClipBoard_Use=%d\nMainText_to_ClipBoard=%d\n";

} // namespace

std::string GetProxy()
{
    std::lock_guard lock(proxyMutex);
    return proxyValue;
}

std::string GetProxyPort()
{
    std::lock_guard lock(proxyMutex);
    return proxyPortValue;
}

void SetProxy(std::string_view value)
{
    std::string clean = DropLineBreaksAndEquals(value);
    std::lock_guard lock(proxyMutex);
    proxyValue = std::move(clean);
}

void SetProxyPort(std::string_view value)
{
    std::string clean = DropLineBreaksAndEquals(value);
    std::lock_guard lock(proxyMutex);
    proxyPortValue = std::move(clean);
}

GameIniValues ParseGameIni(std::span<const uint8_t> bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (uint8_t b : bytes) {
        if (b == 0) break;
        // Spaces are removed everywhere, so "Start = 5" reads as "Start=5"; tabs are kept.
        if (b != ' ') text += static_cast<char>(b);
    }
    GameIniValues v;
    // Start has no fixed width, but it is cut at its line end. Without the cut, AsciiToInt would
    // skip a bare "\n" as white space and read the next line's digits for "Start=\n5".
    if (auto start = FindValue(text, "Start")) v.Start = AsciiToInt(start->substr(0, start->find('\n')));
    v.SoftModeFlag = ReadFixedInt(text, "SoftModeFlag", 1, v.SoftModeFlag);
    v.WindowModeFlag = ReadFixedInt(text, "WindowModeFlag", 2, v.WindowModeFlag);
    // Width 1 is what lets the written line "SEandBGM=3  # ..." read back as 3: the trailing note
    // never reaches the conversion.
    v.SEandBGM = ReadFixedInt(text, "SEandBGM", 1, v.SEandBGM);
    v.FrameSkip = ReadFixedInt(text, "FrameSkip", 1, v.FrameSkip);
    // These two have no fallback, so an absent key gives "".
    v.Proxy = ReadLineValue(text, "Proxy");
    v.ProxyPort = ReadLineValue(text, "ProxyPort");
    v.ScreenShotFlag = ReadFixedInt(text, "ScreenShotFlag", 1, v.ScreenShotFlag);
    v.F12_Reset = ReadFixedInt(text, "F12_Reset", 1, v.F12_Reset);
    v.Display_Number = ReadFixedInt(text, "Display_Number", 1, v.Display_Number);
    v.Old_DirectX_Use = ReadFixedInt(text, "Old_DirectX_Use", 1, v.Old_DirectX_Use);
    v.ClipBoard_Use = ReadFixedInt(text, "ClipBoard_Use", 1, v.ClipBoard_Use);
    v.MainText_to_ClipBoard = ReadFixedInt(text, "MainText_to_ClipBoard", 1, v.MainText_to_ClipBoard);
    return v;
}

std::string FormatGameIni(const GameIniValues& v)
{
    std::string text = FormatText(GetSystemMessage(GAME_INI_FORMAT_KEY), v.Start, v.SoftModeFlag,
                                  v.WindowModeFlag, v.SEandBGM, v.FrameSkip,
                                  DropLineBreaksAndEquals(v.Proxy), DropLineBreaksAndEquals(v.ProxyPort),
                                  v.ScreenShotFlag, v.F12_Reset, v.Display_Number, v.Old_DirectX_Use,
                                  v.ClipBoard_Use, v.MainText_to_ClipBoard);
    // Game.ini is a CR LF file throughout: outside setup tools and editors
    // that players use on it expect that line end.
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        // A CR goes before each LF. A format with bare LFs comes out with CR LF on each line, and
        // the values cannot add line ends of their own.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

int ReadGameIniIn(const std::string& folder, int* start, int* softModeFlag, int* windowModeFlag,
                  int* seAndBgm, int* frameSkip)
{
    // Read as it is written: never through a link, which could carry an
    // outside file's lines (a proxy among them) into the game's settings.
    auto bytes = platform::ReadPlainFile(folder + "Game.ini", GAME_INI_READ_LIMIT, platform::LinkRule::Refuse);
    // A failed read (missing file, refused link, unreadable file) parses as empty bytes, which
    // gives the GameIniValues defaults.
    GameIniValues v = ParseGameIni(bytes ? std::span<const uint8_t>(*bytes) : std::span<const uint8_t>());
    *start = v.Start;
    *softModeFlag = v.SoftModeFlag;
    *windowModeFlag = v.WindowModeFlag;
    *seAndBgm = v.SEandBGM;
    *frameSkip = v.FrameSkip;
    // Goes through the setters, so the values are cleaned and swapped under the same lock the
    // getters use.
    SetProxy(v.Proxy);
    SetProxyPort(v.ProxyPort);
    ScreenShotFlag = v.ScreenShotFlag;
    F12_Reset = v.F12_Reset;
    Display_Number = v.Display_Number;
    Old_DirectX_Use = v.Old_DirectX_Use;
    ClipBoard_Use = v.ClipBoard_Use;
    MainText_to_ClipBoard = v.MainText_to_ClipBoard;
    return 1;
}

bool WriteGameIniIn(const std::string& folder, int start, int frameSkip)
{
    // Every field except Start and FrameSkip comes from the running globals, so a write also saves
    // any flag the game changed since start-up.
    GameIniValues v;
    v.Start = start;
    v.SoftModeFlag = SoftModeFlag;
    v.WindowModeFlag = WindowModeFlag;
    v.SEandBGM = SEandBGM;
    v.FrameSkip = frameSkip;
    v.Proxy = GetProxy();
    v.ProxyPort = GetProxyPort();
    v.ScreenShotFlag = ScreenShotFlag;
    v.F12_Reset = F12_Reset;
    v.Display_Number = Display_Number;
    v.Old_DirectX_Use = Old_DirectX_Use;
    v.ClipBoard_Use = ClipBoard_Use;
    v.MainText_to_ClipBoard = MainText_to_ClipBoard;
    // Only a failed atomic write shows the error box; the caller then gets false.
    if (platform::WritePlainFileAtomic(folder + "Game.ini", FormatGameIni(v))) return true;
    platform::ShowMessageBox(SystemMessage("Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"),
                             SystemMessage("書き込みエラー"));
    return false;
}
