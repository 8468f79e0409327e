#pragma once
// The numbered pictures of one game state, sorted by number (which is also
// the drawing order within a layer), with a small index of sampled numbers
// that finds a number's position quickly. The live list is `Pictures`;
// save slots hold lists of their own.
#include <array>
#include <cstdint>
#include <vector>

#include "picture/game_screen_picture.h"

class SaveBuffer;

class PictureList {
public:
    PictureList() = default;
    PictureList(const PictureList&) = default;
    PictureList& operator=(const PictureList&) = default;
    PictureList(PictureList&&) = default;
    PictureList& operator=(PictureList&&) = default;
    ~PictureList() = default;

    void RebuildIndex();
    // Drops every picture and the index; with the flag the image cache is
    // emptied too (only the live list owns images through it).
    void Clear(bool releaseImages);
    // Reads a saved list (int16 count, then the records) into this list,
    // dropping erased pictures. False for a negative count, or with Overrun
    // set when the count cannot fit the bytes left; the list is then as it
    // was.
    bool ReadSave(SaveBuffer& buffer, bool rebuild);
    // Writes the count and the records. Over 32,767 records the erased ones
    // are left out (a read drops them anyway); false when still too many.
    bool WriteSave(SaveBuffer& buffer) const;

    std::vector<Game_ScreenPicture> pictures;
    int32_t indexedCount = 0;
    // Entries 0-30 are sampled; entry 31 stays 0.
    std::array<int32_t, 32> sampledIds{};
    int32_t foundPosition = 0;
};

extern PictureList& Pictures;

// The position of the first picture of `Pictures` numbered `number` or
// more (the list's size when there is none). It searches the live list
// whatever list the caller works on.
void FindPicturePosition(int32_t number, int32_t& position);
// The shown picture numbered `number` in `Pictures`, or null.
const Game_ScreenPicture* FindShownPicture(int32_t number);

// The layer class of a picture number: -2 (-100000 and below), -1 (-99999
// to -1), 0 (0 to 99999) or 1 (100000 and above).
int PictureLayerClass(int32_t number);

void UpdatePictures();
// Draws the pictures of one layer class in list order and gives how many
// it drew; a class other than -2, -1, 0 and 1 draws nothing.
int DrawPictureLayer(int layerClass);
