#pragma once
// Placeholder of the mask screen. The pictures issue replaces this file in
// place.
class MaskScreen {
public:
    void Clear() {}
    // Makes the mask layer again after the graphics were renewed.
    void Rebuild() {}
    bool inUse = false;
};

extern MaskScreen& Masks;
