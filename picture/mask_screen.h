#pragma once
// Placeholder of the mask screen. The pictures issue replaces this file in
// place.
#include <cstdint>
#include <string>

class MaskScreen {
public:
    void Clear() { inUse = false; }
    // Makes the mask layer again after the graphics were renewed.
    void Rebuild() {}
    // Fills the whole mask layer with 0 or 1, making it first when it is
    // not in use; both are recorded for the rebuild.
    void Fill(int32_t value);
    // Notes an operation for the rebuild.
    void RecordOperation(int32_t, int32_t, int32_t, int32_t, const std::string&) {}
    // Draws a mask image into the layer at (x, y); centred when `centre` is 1.
    void LoadMask(int32_t, int32_t, int32_t, int32_t, const std::string&) {}
    bool inUse = false;
};

extern MaskScreen& Masks;
