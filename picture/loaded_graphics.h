#pragma once
// The graphics that are no numbered pictures: character sheets, tilesets,
// panorama, fog and images in texts, each loaded once per name and cut
// into cells, and the window images their callers own.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct LoadedGraphicTable {
    // List i: the whole image, then the cells row by row.
    std::vector<std::vector<int32_t>> lists;
    // Name (as passed) to list index.
    std::map<std::string, int32_t> index;
    std::vector<int32_t> cellsAcross;
    std::vector<int32_t> cellsDown;
};

extern std::vector<std::vector<int32_t>>& LoadedGraphics;
extern std::map<std::string, int32_t>& LoadedGraphicIndex;
extern std::vector<int32_t>& LoadedGraphicCellsAcross;
extern std::vector<int32_t>& LoadedGraphicCellsDown;

// Loads a graphic once per name. With sizeMode 1, a and b are the cell size
// in pixels (below 1 counts as 1); otherwise the cells across and down.
// A name loaded before keeps its first grid.
bool LoadGraphic(int32_t a, int32_t b, int32_t sizeMode, const std::string& name);
// The entry a name was loaded under, -1 none.
int32_t LoadedGraphicEntry(const std::string& name);
// The handle list of an entry (the whole image, then the cells), null
// when there is no such entry.
const std::vector<int32_t>* LoadedGraphicList(int32_t entry);
// The size of an entry's whole image; 0 x 0 without one.
void LoadedGraphicSize(int32_t entry, int& width, int& height);
// Renews every loaded graphic: mode 0 refills the images in place, mode 1
// makes them anew. False at the first file that cannot be opened; the
// later ones keep their images.
bool ReLoadGraphic(int32_t mode);
bool ReleaseLoadedGraphics();
// Loads one image that belongs to the caller; with a list and a grid
// larger than 1 x 1 the list is replaced by the image and its cells.
// -1 when there is none (silently when quiet and the file is missing).
int32_t LoadDivGraphic(int32_t across, int32_t down, std::vector<int32_t>* list, bool quiet, const std::string& name);
