// Placeholder: see the header.
#include "picture/mask_screen.h"

#include "picture/picture_graphics.h"

void MaskScreen::Fill(int32_t value)
{
    PictureGraphics& graphics = GetPictureGraphics();
    if (!inUse) {
        graphics.CreateMaskLayer();
        inUse = true;
        RecordOperation(-1, -1, -1, 0, {});
    }
    graphics.FillMaskLayer(value);
    RecordOperation(-1, -1, -1, value, {});
}
