#pragma once
// The mask screen: the platform's one screen-sized mask layer that limits
// where pictures, characters and map layers are drawn, the mask images
// stamped into it, and a record of the operations since the last fill,
// replayed to make the layer again after the screen was re-created (the
// platform loses the layer then).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct MaskOperation {
    int32_t x = 0;
    int32_t y = 0;
    int32_t mode = 0;
    bool operator==(const MaskOperation&) const = default;
};

class MaskScreen {
public:
    // x of a recorded fill; no stamp is ever recorded there.
    static constexpr int32_t FILL_MARK = -9999;
    static constexpr int KIND_FILL = -1;
    static constexpr int KIND_STAMP = 1;

    // kind KIND_FILL replaces everything recorded with one fill of `mode`;
    // KIND_STAMP appends a stamp of `name` at screen position (x, y).
    void RecordOperation(int kind, int32_t x, int32_t y, int32_t mode, const std::string& name);
    // Fills the whole layer open (0) or closed (1), making it first.
    void Fill(int value);
    // Stamps the mask image `name` (loaded on first use) at game position
    // (x, y), centred on it when `centred` is 1; modes 0 and 1 only.
    void LoadMask(int32_t x, int32_t y, int32_t mode, int32_t centred, const std::string& name);
    // Forgets the mask images and fills an existing layer open.
    void Clear();
    // Makes the layer anew and replays the recorded operations.
    void Rebuild();

    // 1 once the mask layer exists.
    int32_t inUse = 0;
    // Mask image handles by name as passed; a failed load stays as -1.
    std::map<std::string, int32_t> maskImages;
    std::vector<MaskOperation> operations;
    // The mask image of each operation ("" for a fill).
    std::vector<std::string> operationNames;
    int32_t recording = 1;

private:
    void MakeLayerIfMissing();
    int32_t FindOrLoad(const std::string& name);
};

extern MaskScreen& Masks;
