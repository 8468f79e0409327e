// zorvtool text: the runtime's text conversions over stdin and stdout, for
// checking game text by hand, and the text layout drawn headless into a
// picture.
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "files/base64_url.h"
#include "files/encoding.h"
#include "platform/graphics.h"
#include "platform/fonts.h"
#include "platform/process.h"
#include "platform/window.h"
#include "text/fonts.h"
#include "text/icons.h"
#include "text/text_box.h"
#include "text/text_codes.h"
#include "tools/zorvtool/command.h"
#include "tools/zorvtool/enter_game.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

namespace {

// Reads stdin byte for byte up to end of input; empty input gives an empty string.
std::string ReadAllInput()
{
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

// Writes the bytes exactly as given, with no newline added, and flushes so the output is complete
// before the command returns.
void WriteOutput(const std::string& bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

// "utf8" or a decimal code page number.
std::optional<int> ParseEncoding(const std::string& name)
{
    // Three spellings of UTF-8 map to UTF8_CODE_PAGE; anything else must be one to six digits, so
    // std::stoi cannot throw or overflow. For example "932" gives 932, while "-1", "0x3A4" and ""
    // give no value.
    if (name == "utf8" || name == "utf-8" || name == "UTF-8") return UTF8_CODE_PAGE;
    if (name.empty() || name.size() > 6 || name.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoi(name);
}

// The whole text must be used and the value must lie in [low, high]; "2x" stops after one
// character and fails, "nan" fails both comparisons, and std::stod throwing on no digits or
// overflow is caught. On failure the value may already be overwritten.
bool ParseNumber(const std::string& text, double low, double high, double& value)
{
    try {
        size_t used = 0;
        value = std::stod(text, &used);
        return used == text.size() && value >= low && value <= high;
    } catch (...) {
        return false;
    }
}

// text render GAME [--zoom Z] [--version V] [--progress P] TEXT OUT.png:
// the game's fonts, colours and icons, the text expanded as a message
// would be, measured and drawn on a 640 x 480 window (game size 640 / Z x
// 480 / Z).
int RenderText(const std::vector<std::string>& args)
{
    const char* usage = "usage: zorvtool text render GAME [--zoom Z] [--version V] [--progress P] TEXT OUT.png\n";
    double zoom = 1;
    double version = -1;
    double progress = -1;
    std::vector<std::string> rest;
    // Index 0 is "render" itself. An option name that is the last argument has no value to take
    // and is kept as a positional argument, which then fails the count check.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--zoom" || a == "--version" || a == "--progress") && i + 1 < args.size()) {
            const std::string& v = args[++i];
            // Zoom must be 1 to 4, version 0 to 32767 (an int16_t), progress 0 to 1000000.
            const bool ok = a == "--zoom"      ? ParseNumber(v, 1, 4, zoom)
                            : a == "--version" ? ParseNumber(v, 0, 32767, version)
                                               : ParseNumber(v, 0, 1000000, progress);
            if (!ok) {
                std::fputs(usage, stderr);
                return 2;
            }
        } else {
            rest.push_back(a);
        }
    }
    // The three positionals are GAME, TEXT and OUT.png, in that order.
    if (rest.size() != 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    // Made absolute before the game folder is entered, so a relative OUT.png is resolved against
    // the folder the tool was started in.
    const std::string out = std::filesystem::absolute(rest[2]).string();
    if (!zorvtool::EnterGameFolder(rest[0], "text render")) return 1;
    DataFolderPath = ExeFolder + DataFolderName;
    BasicGameData.Load(DataFolderPath + "BasicData/Game.dat", false);
    // Version keeps -1 when not given, and the data version from Game.dat then stands.
    if (version >= 0) BasicGameData.DataVersion() = static_cast<int16_t>(version);
    LoadDatabases(false);
    // Zoom is truncated to a whole number: --zoom 2.5 draws at zoom 2.
    DrawScreenZoom = static_cast<int>(zoom);
    DrawScreenWidth = 640;
    DrawScreenHeight = 480;
    TileSize = 32;
    platform::ConfigureScreen(DrawScreenWidth, DrawScreenHeight, 32, 60);
    if (platform::StartUp() != 0 || platform::InitGraphics(DrawScreenWidth, DrawScreenHeight) != 0) {
        std::fprintf(stderr, "zorvtool text render: no graphics context\n");
        return 1;
    }
    SetupLanguageFonts();
    LoadIcons();

    TextBox box;
    // The text is expanded as a message would be, with -1 for the event and common event and 0 for
    // the map.
    box.sourceText = ExpandTextCodes(rest[1], -1, -1, 0);
    // With no --progress the whole text is shown; otherwise the progress is set only after
    // Measure, so the measured size is that of the full text.
    box.revealAll = progress < 0;
    // The text starts 8 game pixels in from the corner, scaled by the zoom: zoom 2 gives 16.
    const int margin = 8 * DrawScreenZoom;
    box.originX = static_cast<float>(margin);
    box.originY = static_cast<float>(margin);
    int32_t width = 0;
    int32_t height = 0;
    box.Measure(width, height);
    // Measure leaves lineIndex on the last line, so the count is that index plus one, or 0 when no
    // line was measured at all.
    const int32_t lines = box.lineWidths.empty() ? 0 : box.lineIndex + 1;
    if (progress >= 0) box.progress = progress;
    platform::SelectRenderTarget(platform::SCREEN_TARGET);
    // The whole screen is filled with one background colour before the text, so the saved picture
    // has no leftover pixels.
    platform::DrawRectangle(0, 0, DrawScreenWidth, DrawScreenHeight, platform::MakeColour(40, 48, 72), 1);
    box.Render(true, 0.0, 1.0, 1.0);
    // Fonts, graphics and the platform are shut down whether or not the save worked; a non-zero
    // result is reported only after that teardown.
    const int saved = platform::SaveImageAreaAsPng(out, platform::SCREEN_TARGET, 0, 0, DrawScreenWidth, DrawScreenHeight, 6);
    platform::ReleaseAllFonts();
    platform::ShutdownGraphics();
    platform::ShutDown();
    if (saved != 0) {
        std::fprintf(stderr, "zorvtool text render: could not write %s\n", out.c_str());
        return 1;
    }
    // The line count and measured size are printed only when the picture was written.
    std::printf("lines %d width %d height %d\n", lines, width, height);
    return 0;
}

int RunText(const std::vector<std::string>& args)
{
    const char* usage = "usage: zorvtool text conv FROM TO | text url | text base64 | text upgrade | text unmark | "
                        "text restore | text render GAME [--zoom Z] [--version V] [--progress P] TEXT OUT.png   "
                        "(FROM, TO: utf8 or a code page)\n";
    if (args.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    // Render is sent off before the stdio change below, leaving its own output untouched.
    if (args[0] == "render") return RenderText(args);
    // Unsyncing lets std::cin read faster; it is done before any input is read, as the standard
    // requires for it to take effect.
    std::ios::sync_with_stdio(false);
    if (args[0] == "conv" && args.size() == 3) {
        auto from = ParseEncoding(args[1]);
        auto to = ParseEncoding(args[2]);
        if (!from || !to) {
            std::fputs(usage, stderr);
            return 2;
        }
        std::string utf8 = DecodeCodePage(ReadAllInput(), *from);
        // Converting to UTF-8 needs only the decode step, so encoding is skipped.
        WriteOutput(*to == UTF8_CODE_PAGE ? utf8 : EncodeCodePage(utf8, *to));
        return 0;
    }
    // The marker conversions: old save markers upgraded, markers back to
    // escape text, backslash markers to backslashes.
    if (args.size() == 1 && (args[0] == "upgrade" || args[0] == "unmark" || args[0] == "restore")) {
        std::string input = ReadAllInput();
        if (args[0] == "upgrade") WriteOutput(UpgradeTextMarkers(std::move(input)));
        else if (args[0] == "unmark") WriteOutput(MarkersToEscapeText(std::move(input)));
        else WriteOutput(RestoreBackslashes(std::move(input)));
        return 0;
    }
    if (args[0] == "url" && args.size() == 1) {
        WriteOutput(EncodeUrl(ReadAllInput()));
        return 0;
    }
    if (args[0] == "base64" && args.size() == 1) {
        std::string input = ReadAllInput();
        // The limit keeps the length within int32_t for the call and leaves room for the larger
        // Base64 text: the largest input, 1073741823 bytes, encodes to about 1.43 billion
        // characters, still below 2147483647.
        if (input.size() > 0x7FFFFFFF / 2) {
            std::fputs("zorvtool text base64: input too large\n", stderr);
            return 1;
        }
        WriteOutput(EncodeBase64(input.data(), static_cast<int32_t>(input.size())));
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}

zorvtool::CommandRegistrar registrar{"text", "text conv FROM TO | text url | text base64 | text upgrade|unmark|restore | "
                                               "text render GAME [--zoom Z] [--version V] [--progress P] TEXT OUT.png",
                                       RunText};

} // namespace
