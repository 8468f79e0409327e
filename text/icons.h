#pragma once
// The icons that texts show by number: BasicData's "icon" + three or four
// digits + ".png" files, loaded into one table indexed by icon number.
#include <cstdint>
#include <vector>

struct IconTable {
    // Kit image handle per icon number, 0 = no icon; grows to the highest
    // loaded number + 1.
    std::vector<int32_t> iconHandles;
    // Width and height per icon number (10000 entries once loaded).
    std::vector<int32_t> iconWidths;
    std::vector<int32_t> iconHeights;
};

extern IconTable& Icons;

inline constexpr int32_t ICON_COUNT = 10000;

// Rebuilds the table: the font handles are cleared, every icon handle is
// released, and the icons are loaded again from BasicData's list file
// "EncodedIconList.xxxxx" (read through the file layer, so an archive
// works) or, without it, from the icon files of the BasicData folder on
// disk.
void LoadIcons();
