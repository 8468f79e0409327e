#pragma once
// The settings of a running game that the input and the key configuration
// read: the three buttons' keys and pad bits, key repeat, the pad's stick
// and hat switches, the mouse cursor. The game's system state holds them
// (Game_SystemState derives from this record, so they keep their names
// there and travel with its saves and copies); the input reaches the
// running game's through SystemInputSettings.
#include <cstdint>

struct InputSettings {
    int32_t keyRepeatDelay = 16;
    int32_t keyRepeatInterval = 5;
    int32_t decideKey = 144;
    int32_t cancelKey = 145;
    int32_t subKey = 146;
    int32_t decidePadButton = 16;
    int32_t cancelPadButton = 32;
    int32_t subPadButton = 64;
    uint8_t mouseCursorVisible = 1;
    // On: the pad's hat switch (1) and analogue stick (2) give directions.
    uint8_t inputOption1 = 1;
    uint8_t inputOption2 = 1;
};

// The running game's settings: the part of SystemState above.
extern InputSettings& SystemInputSettings;
