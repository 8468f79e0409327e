/*
 * Keeps the registered font names and turns the command line into start-up options: tokens are
 * capped in count and length, then the first few are read until an empty one. It also picks the
 * screen size, the frame step for a frame rate, and the tile and band sizes for a tile setting.
 */
#include "core/startup.h"

void AddRegisteredFont(std::u16string name) { RegisteredFonts.push_back(std::move(name)); }
void ClearRegisteredFonts() { RegisteredFonts.clear(); }
int CountRegisteredFonts() { return static_cast<int>(RegisteredFonts.size()); }

std::vector<std::string> SplitCommandTokens(const std::vector<std::string>& args)
{
    std::vector<std::string> tokens;
    for (const auto& a : args) {
        // Arguments past MAX_COMMAND_TOKENS are dropped, and each one is cut to MAX_TOKEN_BYTES
        // bytes.
        if (tokens.size() >= MAX_COMMAND_TOKENS) break;
        tokens.push_back(a.substr(0, MAX_TOKEN_BYTES));
    }
    return tokens;
}

namespace {

// A count of MiB from 1 to 1 TiB's worth, in bytes; `otherwise` for
// anything else.
int64_t ParseMebibytes(std::string_view digits, int64_t otherwise)
{
    constexpr int64_t MAX_MIB = int64_t{1} << 20;
    // At most 7 digits keeps the sum from overflowing, and the range check then rejects counts
    // above 1,048,576: "512" gives 536,870,912 bytes, while "0" gives otherwise.
    if (digits.empty() || digits.size() > 7) return otherwise;
    int64_t mib = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return otherwise;
        mib = mib * 10 + (c - '0');
    }
    return mib >= 1 && mib <= MAX_MIB ? mib << 20 : otherwise;
}

} // namespace

CommandLineOptions ParseCommandTokens(const std::vector<std::string>& tokens)
{
    CommandLineOptions options;
    size_t limit = std::min(tokens.size(), EXAMINED_COMMAND_TOKENS);
    for (size_t i = 0; i < limit; ++i) {
        const std::string& t = tokens[i];
        // An empty token ends the options; a repeated option keeps its last value.
        if (t.empty()) break;
        if (t == "Test_Of_Main") {
            options.testPlay = 1;
        } else if (t.starts_with(IMAGE_MEMORY_TOKEN)) {
            options.imageMemoryLimit =
                ParseMebibytes(std::string_view(t).substr(IMAGE_MEMORY_TOKEN.size()), DEFAULT_IMAGE_MEMORY_LIMIT);
        } else if (t.starts_with(DOWNLOAD_LIMIT_TOKEN)) {
            options.downloadLimitBytes = ParseMebibytes(std::string_view(t).substr(DOWNLOAD_LIMIT_TOKEN.size()), 0);
        } else if (t == "-f") {
            // A trailing "-f" takes the missing token as empty: the folder "/".
            std::string next = i + 1 < tokens.size() ? tokens[i + 1] : std::string();
            options.dataFolderName = next + "/";
            // Skips the folder token so it is not read as an option; it is taken even when it lies
            // past the examined count.
            ++i;
        }
    }
    return options;
}

bool HasDebugWindowToken(const std::vector<std::string>& tokens)
{
    size_t limit = std::min(tokens.size(), EXAMINED_COMMAND_TOKENS);
    for (size_t i = 0; i < limit; ++i) {
        if (tokens[i].empty()) break;
        if (tokens[i] == "Use_Debug_Window") return true;
    }
    return false;
}

ScreenGeometry ChooseScreenGeometry(int width, int height, bool snap)
{
    // Order matters: the first of equally near sizes wins.
    static constexpr std::array<std::array<int, 2>, 11> FIXED_SIZES = {{
        {320, 240}, {640, 480}, {800, 600}, {848, 480}, {854, 480}, {960, 720},
        {960, 540}, {1024, 768}, {1024, 576}, {1280, 960}, {1280, 720},
    }};
    int w = width;
    int h = height;
    if (snap) {
        int64_t best = -1;
        for (const auto& size : FIXED_SIZES) {
            // Picks the nearest size by summed differences: 1000x700 is 60 from 960x720 and 92
            // from 1024x768, so it becomes 960x720.
            int64_t d = std::abs(int64_t{size[0]} - width) + std::abs(int64_t{size[1]} - height);
            if (best < 0 || d < best) {
                best = d;
                w = size[0];
                h = size[1];
            }
        }
    }
    ScreenGeometry g;
    // Only 320x240 is doubled, to 640x480, whether it was snapped or given.
    g.zoom = (w == 320 && h == 240) ? 2 : 1;
    g.width = w * g.zoom;
    g.height = h * g.zoom;
    return g;
}

// Whole frames per 60: 30 gives 2, 25 gives 2, any rate above 60 gives 1, and 0 or less gives 60.
int FrameStepForRate(int frameRate) { return std::max(1, 60 / std::max(1, frameRate)); }

int TileSizeForSetting(int tileSizeSetting)
{
    switch (tileSizeSetting) {
    case 16:
    case 32:
    case 40:
    case 48:
        return tileSizeSetting;
    default:
        return 32;
    }
}

// Setting 16 gives 2, 32 gives 4, 40 gives 5 and 48 gives 4.
int BandPixelsForSetting(int tileSizeSetting)
{
    switch (tileSizeSetting) {
    case 16:
    case 32:
    case 40:
        return tileSizeSetting / 8;
    case 48:
        return tileSizeSetting / 12;
    default:
        return 4;  // the tile size then stays 32
    }
}
