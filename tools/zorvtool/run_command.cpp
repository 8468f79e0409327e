// zorvtool run GAME --frames N [--input FILE] [--shot-every K] [--out DIR]
//               [--trace FILE] [--audio-out FILE.wav] [--dump-pictures FILE]
// Plays a game headless until N frames have been presented (0: the game
// starts and ends before its first frame) and prints the saved frames, the
// message boxes and the exit status. --audio-out keeps what the sound output
// played; --dump-pictures writes the pictures, their image cache and the
// loaded graphics as they stood at the last present, as JSON.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/testdriver/frame_trace.h"
#include "tools/testdriver/test_driver.h"
#include "tools/zorvtool/command.h"
#include "tools/zorvtool/picture_dump.h"

namespace {

bool ParseCount(const std::string& text, int& value)
{
    try {
        size_t used = 0;
        value = std::stoi(text, &used);
        return used == text.size() && value >= 0;
    } catch (...) {
        return false;
    }
}

int RunRun(const std::vector<std::string>& args)
{
    testdriver::DriverOptions options;
    options.presentedFrames = 600;
    std::string inputFile;
    std::string traceFile;
    std::string picturesFile;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "--frames" && hasValue) {
            if (!ParseCount(args[++i], options.presentedFrames)) return 2;
        } else if (a == "--shot-every" && hasValue) {
            if (!ParseCount(args[++i], options.shotEvery)) return 2;
        } else if (a == "--out" && hasValue) {
            options.outFolder = args[++i];
        } else if (a == "--trace" && hasValue) {
            traceFile = args[++i];
        } else if (a == "--audio-out" && hasValue) {
            options.audioOut = args[++i];
        } else if (a == "--dump-pictures" && hasValue) {
            picturesFile = args[++i];
        } else if (a == "--input" && hasValue) {
            inputFile = args[++i];
        } else if (a == "--") {
            options.arguments.assign(args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (options.gameFolder.empty() && !a.empty() && a[0] != '-') {
            options.gameFolder = a;
        } else {
            std::fprintf(stderr, "zorvtool run: unexpected argument '%s'\n", a.c_str());
            return 2;
        }
    }
    if (options.gameFolder.empty()) {
        std::fprintf(stderr, "zorvtool run: no game folder given\n");
        return 2;
    }
    if (!inputFile.empty()) {
        std::ifstream in(inputFile, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "zorvtool run: cannot read %s\n", inputFile.c_str());
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!testdriver::ParseInputScript(text.str(), options.input, error)) {
            std::fprintf(stderr, "zorvtool run: %s: %s\n", inputFile.c_str(), error.c_str());
            return 2;
        }
    }
    if (options.shotEvery > 0 && options.outFolder.empty()) options.outFolder = "shots";

    std::ofstream trace;
    if (!traceFile.empty()) {
        trace.open(traceFile, std::ios::binary | std::ios::trunc);
        if (!trace) {
            std::fprintf(stderr, "zorvtool run: cannot write %s\n", traceFile.c_str());
            return 2;
        }
        options.onFrame = [&trace](int frame) { trace << testdriver::FrameTraceLine(frame) << '\n'; };
    }

    // Taken at every present: when the run returns, the game has already
    // let go of its objects.
    std::string picturesJson;
    if (!picturesFile.empty()) options.onPresent = [&](int) { picturesJson = zorvtool::PicturesJson(); };
    testdriver::DriverResult r = testdriver::RunGameHeadless(options);
    if (!picturesFile.empty()) {
        if (picturesJson.empty()) picturesJson = zorvtool::PicturesJson();
        std::ofstream out(picturesFile, std::ios::binary | std::ios::trunc);
        out << picturesJson << '\n';
        if (!out) {
            std::fprintf(stderr, "zorvtool run: cannot write %s\n", picturesFile.c_str());
            return 2;
        }
    }
    for (const auto& shot : r.shots) std::printf("%s\n", shot.c_str());
    for (const auto& box : r.messageBoxes) std::fprintf(stderr, "message box: %s\n", box.c_str());
    std::fprintf(stderr, "frames presented %d, updated %d, exit status %d\n", r.presentCount, r.frameCount,
                 r.exitStatus);
    return r.exitStatus;
}

zorvtool::CommandRegistrar reg{"run", "run GAME --frames N [--input FILE] [--shot-every K] [--out DIR] [--trace FILE] [--audio-out FILE.wav] [--dump-pictures FILE] [-- TOKENS...]",
                               RunRun};

} // namespace
