// Lays arbitrary marked-up texts out with the recording font: a measure
// pass and draw passes at several progress values, over data versions,
// zooms, the double-size mode, choice layout and a turned, scaled box. No
// input may fault or read outside the text and the line tables.
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "tests/text/recording_font.h"
#include "text/fonts.h"
#include "text/icons.h"
#include "text/text_box.h"
#include "tools/gamekit/test_game.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

testtext::RecordingFont* font = nullptr;

void SetUpGame()
{
    gamekit::StartInMemoryGame();
    // No file is found and no error log written: the folders do not exist.
    ExeFolder = "/proc/zorv-fuzz-no-folder/";
    DataFolderPath = ExeFolder + "Data/";
    font = new testtext::RecordingFont();
    Icons.iconHandles = {0, 0, 0, 0, 0, 77};
    Icons.iconWidths.assign(ICON_COUNT, 0);
    Icons.iconHeights.assign(ICON_COUNT, 0);
    Icons.iconWidths[5] = 24;
    Icons.iconHeights[5] = 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        ready = true;
        platform::SetHeadless(true);
        platform::SetLogEcho(false);
        SetUpGame();
    }
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    const int versions[] = {202, 220, 229, 230};
    BasicGameData.DataVersion() = static_cast<int16_t>(versions[flags & 3]);
    DrawScreenZoom = flags & 4 ? 2 : 1;
    TextScale = flags & 8 ? 200 : 100;
    Display.ChoiceCount = (data[1] & 7);
    SystemState.lineSpacing = (data[1] >> 3) * 5 - 10;
    const double angle = flags & 16 ? 1.0 : 0.0;
    const double scale = flags & 32 ? 0.5 : 1.0;

    TextBox box;
    box.choiceLayout = flags & 64;
    box.sourceText.assign(reinterpret_cast<const char*>(data + 3), size - 3);
    box.originX = 10;
    box.originY = 10;
    if (flags & 128) box.Render(true, angle, scale, 2.0); // a draw pass before any measure pass
    box.Render(false, 0.0, 1.0, 1.0);
    for (int frame = 0; frame < 4; ++frame) {
        box.progress += data[2] % 16;
        box.waitFrames = 0;
        box.stopped = false;
        box.Render(true, angle, scale, 2.0);
    }
    int32_t w = 0;
    int32_t h = 0;
    box.Measure(w, h);
    font->draws.clear();
    font->images.clear();
    font->reports.clear();
    platform::ClearLog();
    return 0;
}
