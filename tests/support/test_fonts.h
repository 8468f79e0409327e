#pragma once
// Fonts for tests: the font service configured from the five font packages
// that scripts/install-deps installs (Noto CJK, IPA Gothic and Mincho,
// Liberation 2, DejaVu core), so results do not move with other fonts.
#include <string>

#include "text/fonts.h"

namespace testsupport {

void UseTestFonts();
// A font file of fonts-dejavu-extra that tests copy into test games.
std::string DejaVuSansLightFile();

// The game's font kit while the object lives, counting the releases of all
// fonts (every clear of the font-handle cache makes one) and passing every
// call on to the real font service.
class FontReleaseCounter : public FontKit {
public:
    FontReleaseCounter() { SetFontKit(this); }
    ~FontReleaseCounter() override { SetFontKit(nullptr); }
    FontReleaseCounter(const FontReleaseCounter&) = delete;
    FontReleaseCounter& operator=(const FontReleaseCounter&) = delete;
    void ReleaseAllFonts() override
    {
        ++releases;
        FontKit::ReleaseAllFonts();
    }
    int releases = 0;
};

} // namespace testsupport
