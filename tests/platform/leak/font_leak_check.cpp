// Run with LeakSanitizer on (the suites turn it off): a thousand cycles of
// cached font handles made and cleared, then every font released while
// handles are still held, must leave nothing behind.
#include "platform/default_font.h"
#include "platform/fonts.h"
#include "tests/support/test_fonts.h"
#include "text/fonts.h"

#include <cstdio>

int main()
{
    testsupport::UseTestFonts();
    for (int cycle = 0; cycle < 1000; ++cycle) {
        const int handle = GetFontHandle(cycle % 4, 8 + cycle % 24, 5, cycle % 3, cycle % 2);
        if (cycle % 50 == 0) platform::RasteriseTextWithFont("Aあ한", handle);
        platform::MeasureTextWithFont("Aあ", handle);
        ClearFontHandles();
    }
    for (int size = 10; size < 20; ++size) GetFontHandle(0, size, 7, 2, 1);
    platform::GetDefaultFontTextWidth("処理");
    const int held = platform::CountFontHandles();
    platform::ReleaseAllFonts();
    if (held < 11 || platform::CountFontHandles() != 0) {
        std::fprintf(stderr, "font handles: %d held, %d after release\n", held, platform::CountFontHandles());
        return 1;
    }
    return 0;
}
