#pragma once
// Placeholder of the variable store. The variables issue replaces this file
// in place.
class Game_SystemState;

class VariableStore {
public:
    // The fast-command pre-pass over the common events.
    void PrecompileCommonEvents() { ++precompileCount; }

    Game_SystemState* systemState = nullptr;
    int mapOverride = -1;
    int precompileCount = 0;
};

extern VariableStore Variables;
