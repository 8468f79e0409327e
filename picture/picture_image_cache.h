#pragma once
// The images that numbered pictures show: one entry per name and asked
// cell grid, so pictures that show the same file alike share one image and
// one set of cells. The cache owns a file entry's image and every entry's
// cells; a capture entry's image belongs to the system state, which
// releases it when it captures again. Pictures hold copies of the handles.
//
// The decoded bytes of the file entries stay within ImageMemoryLimit: an
// image that would pass it first makes the cache drop entries no picture
// shows, least recently shown first, and is refused when that is not
// enough. Until the limit is reached an entry outlives its pictures, so a
// game that shows the image again finds it at once.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/memory_budget.h"

class PictureImageCache {
public:
    // The entry of exactly this name (letter case counts) and asked grid,
    // or -1.
    int Find(const std::string& name, int32_t across, int32_t down) const;
    // Appends an entry and cuts `image` into cutAcross x cutDown cells, row
    // by row; gives its index. A file entry's image is charged to the
    // budget (MakeRoom has made room for it).
    int Add(const std::string& name, int32_t askedAcross, int32_t askedDown, int32_t image, int32_t cutAcross,
            int32_t cutDown);
    // A show found the entry.
    void MarkShown(int index) { lastShown[static_cast<size_t>(index)] = budget.NextUse(); }
    // True when `bytes` more fit under ImageMemoryLimit, after dropping the
    // entries no live picture shows, least recently shown first, as far as
    // needed.
    bool MakeRoom(int64_t bytes);
    // The decoded bytes an image takes (4 a pixel).
    static int64_t DecodedBytes(int32_t image);
    int64_t UsedBytes() const { return budget.Used(); }
    // Charges the entry anew after its image was made again.
    void Recharge(int index);
    // Releases what the entry owns and removes it; later entries move down.
    void RemoveAt(int index);
    void Clear();
    // Drops every entry of the name (letter case ignored) and gives every
    // picture that shows it a new image. Always true.
    bool Refresh(const std::string& name);
    int Count() const { return static_cast<int>(names.size()); }
    // Releases the entries of the names given up this frame that no
    // picture shows any more, then forgets the names.
    void ReleaseUnused();

    // Cuts `image` into the grid, as every cell list of the pictures is cut.
    static std::vector<int32_t> CutCells(int32_t image, int32_t across, int32_t down);

    // Parallel sequences, one element per entry, in the order made.
    std::vector<std::string> names;
    std::vector<int32_t> cellsAcross;
    std::vector<int32_t> cellsDown;
    std::vector<int32_t> images;
    std::vector<std::vector<int32_t>> cells;
    std::vector<int32_t> cellWidths;
    std::vector<int32_t> cellHeights;
    // The grid actually cut: the asked one, or 1 x 1 when the image was too
    // small for it.
    std::vector<int32_t> cutAcross;
    std::vector<int32_t> cutDown;
    // What each entry's image is charged (0 for a capture, which the system
    // state owns), and the stamp of the last show that made or found it.
    std::vector<int64_t> chargedBytes;
    std::vector<uint64_t> lastShown;

private:
    MemoryBudget budget;
};

extern PictureImageCache& PictureCache;

// Images that pictures gave up during the frame: a name enters when its
// picture is erased or shows another file, and leaves when a show loads
// it again. The owner is the number of the picture that gave it up last;
// it does not count as a user when the frame's end looks for one.
extern std::map<std::string, int32_t>& ReleaseCandidateNames;
extern std::map<std::string, int32_t>& ReleaseCandidateOwners;

// Whether the name is one of the screen captures a picture may show.
bool IsCaptureName(const std::string& name);

// Renews every cached image and every picture's image: mode 0 after the
// graphics device was restored (images refilled in place), mode 1 after a
// screen-mode change (images made anew).
void ReloadAllPictureImages(int mode);
