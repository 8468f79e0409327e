#pragma once
// Placeholder of the mask screen. The pictures issue replaces this file in
// place.
class MaskScreen {
public:
    void Clear() {}
    bool inUse = false;
};

extern MaskScreen& Masks;
