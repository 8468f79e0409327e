#pragma once
// Fonts for tests: the font service configured from the five font packages
// that scripts/install-deps installs (Noto CJK, IPA Gothic and Mincho,
// Liberation 2, DejaVu core), so results do not move with other fonts.
#include <string>

namespace testsupport {

void UseTestFonts();
// A font file of fonts-dejavu-extra that tests copy into test games.
std::string DejaVuSansLightFile();

} // namespace testsupport
