/*
 * Points the font service at a fixed list of installed font folders and single files, and names
 * one extra DejaVu face for tests to copy.
 */
#include "tests/support/test_fonts.h"

#include "platform/fonts.h"

#include <vector>

namespace testsupport {

void UseTestFonts()
{
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
    std::vector<std::string> sources = {
        "/usr/share/fonts/opentype/noto",
        "/usr/share/fonts/opentype/ipafont-gothic",
        "/usr/share/fonts/opentype/ipafont-mincho",
        "/usr/share/fonts/truetype/liberation2",
    };
    // fonts-dejavu-core shares its folder with fonts-dejavu-extra.
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
                             "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"})
        sources.push_back(dejavu + file);
    // Because the DejaVu faces are given one file at a time, faces of the extra package in the
    // same folder, such as DejaVuSansLightFile, stay out of the service.
    platform::UseFontSources(sources);
    platform::SetFontLanguage("ja");
}

std::string DejaVuSansLightFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf"; }

} // namespace testsupport
