// zorvtool font: which installed face a game's face name draws with, and a
// text drawn through the font service into a PNG file.
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "tools/zorvtool/command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* USAGE =
    "usage: zorvtool font match NAME [--lang L]\n"
    "       zorvtool font render [--face NAME] [--size PX] [--type T] [--edge N] [--lang L]\n"
    "                            [--scale S] [--angle RADIANS] TEXT OUT.png\n"
    "  L: ja, ko, zh-TW, zh-CN or en. T: render type (0 plain, 1 outlined, 0x22 anti-aliased,\n"
    "  0x23 both). The text is white, its outline blue, on black.\n";

int Usage()
{
    std::fputs(USAGE, stderr);
    return 2;
}

// Parses a whole argument as a number. Text starting with 0x or 0X is read as a base-16 int, so
// "0x22" gives 34; anything else goes through stod. Trailing text such as "12px", out-of-range
// values (caught as exceptions), inf and nan all yield no value.
std::optional<double> Number(const std::string& text)
{
    try {
        size_t used = 0;
        double v = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')
                       ? static_cast<double>(std::stoi(text, &used, 16))
                       : std::stod(text, &used);
        if (used != text.size() || !std::isfinite(v)) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

bool IsLanguage(const std::string& l) { return l == "ja" || l == "ko" || l == "zh-TW" || l == "zh-CN" || l == "en"; }

// args[0] is the word "match", so options start at index 1. Only one name is taken; a second name,
// an unknown option, or a --lang whose language IsLanguage rejects gives the usage text.
int RunMatch(const std::vector<std::string>& args)
{
    std::optional<std::string> name;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--lang" && i + 1 < args.size() && IsLanguage(args[i + 1])) {
            platform::SetFontLanguage(args[++i]);
        } else if (!name && (args[i].empty() || args[i][0] != '-')) {
            name = args[i];
        } else {
            return Usage();
        }
    }
    if (!name) return Usage();
    const platform::FontMatch m = platform::MatchFontFace(*name);
    if (m.file.empty()) {
        std::fprintf(stderr, "zorvtool: no installed font\n");
        return 1;
    }
    std::printf("family: %s\nfile: %s\nindex: %d\n", m.family.c_str(), m.file.c_str(), m.index);
    return 0;
}

int RunRender(const std::vector<std::string>& args)
{
    std::string face;
    double size = 24, type = 0x22, edge = 1, scale = 1, angle = 0;
    std::vector<std::string> rest;
    // Unknown "--" options give the usage text. Any other argument, including a lone "--" or one
    // with a single dash, is positional. Exactly two positionals are required: the text and the
    // PNG path.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--face" && hasValue) {
            face = args[++i];
        } else if (a == "--lang" && hasValue && IsLanguage(args[i + 1])) {
            platform::SetFontLanguage(args[++i]);
        } else if ((a == "--size" || a == "--type" || a == "--edge" || a == "--scale" || a == "--angle") && hasValue) {
            // The value goes to the variable the option names, through a chain of conditionals
            // that picks the reference.
            auto v = Number(args[++i]);
            if (!v) return Usage();
            (a == "--size" ? size : a == "--type" ? type : a == "--edge" ? edge : a == "--scale" ? scale : angle) = *v;
        } else if (a.size() > 2 && a.starts_with("--")) {
            return Usage();
        } else {
            rest.push_back(a);
        }
    }
    // Size, scale and edge are range-checked; type and angle are not.
    if (rest.size() != 2 || size < 1 || size > 1024 || scale <= 0 || scale > 16 || edge < 0 || edge > 100)
        return Usage();
    const std::string& text = rest[0];
    const std::string& out = rest[1];

    // The font is created and the text measured before graphics start-up because the canvas size
    // depends on the measured width.
    const int font = platform::CreateFontHandle(face, static_cast<int>(size), 5, static_cast<int>(type), -1,
                                                static_cast<int>(edge));
    const int width = std::max(1, platform::MeasureTextWithFont(text, font));
    // The canvas is the scaled text plus a margin on each side, widened to the bounding box of
    // that rectangle rotated by angle. Example: size 24, edge 1, scale 1, a text 100 wide and
    // angle 0 give a margin of 14 and a 128 by 52 canvas.
    const double margin = 2 * edge + size / 2;
    const double w = width * scale + 2 * margin, h = size * scale + 2 * margin;
    const double cs = std::abs(std::cos(angle)), sn = std::abs(std::sin(angle));
    const int canvasW = static_cast<int>(std::ceil(w * cs + h * sn)), canvasH = static_cast<int>(std::ceil(w * sn + h * cs));
    if (canvasW > 8192 || canvasH > 8192) {
        std::fprintf(stderr, "zorvtool: the picture would be larger than 8192 pixels\n");
        return 1;
    }
    platform::ConfigureScreen(canvasW, canvasH, 32, 60);
    if (platform::StartUp() != 0 || platform::InitGraphics(canvasW, canvasH) != 0) {
        std::fprintf(stderr, "zorvtool: no graphics context\n");
        return 1;
    }
    platform::SelectRenderTarget(platform::SCREEN_TARGET);
    platform::DrawRectangle(0, 0, canvasW, canvasH, platform::MakeColour(0, 0, 0), 1);
    platform::SetSamplingFilter(1);
    // The text is centred on the canvas and rotated about its own centre, at half its measured
    // width and half the size.
    const int drawn = platform::DrawTextRotated(canvasW / 2, canvasH / 2, scale, scale, width / 2,
                                                static_cast<int>(size) / 2, angle, text,
                                                platform::MakeColour(255, 255, 255), font,
                                                platform::MakeColour(0, 0, 255));
    // The PNG is written only when drawing returned 0. Fonts and graphics are released either way
    // before the result is reported.
    const int saved = drawn == 0 ? platform::SaveImageAreaAsPng(out, platform::SCREEN_TARGET, 0, 0, canvasW, canvasH, 6) : -1;
    platform::ReleaseAllFonts();
    platform::ShutdownGraphics();
    platform::ShutDown();
    if (saved != 0) {
        std::fprintf(stderr, "zorvtool: could not write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

// The whole argument list, including the subcommand word, is passed on to the subcommand.
int RunFont(const std::vector<std::string>& args)
{
    if (args.empty()) return Usage();
    if (args[0] == "match") return RunMatch(args);
    if (args[0] == "render") return RunRender(args);
    return Usage();
}

zorvtool::CommandRegistrar reg{"font", "font match NAME [--lang L] | font render [options] TEXT OUT.png", RunFont};

} // namespace
