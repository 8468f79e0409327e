#pragma once
// Placeholder of the choice window. The text issue replaces this file in
// place.
#include <vector>

#include "text/text_box.h"

class ChoiceWindow {
public:
    void LoadCursorImage() { ++loadImageCount; }
    void Close() { ++closeCount; }
    void Update() {}
    void Draw() {}
    void FreeImages() {}

    TextBox textBox;
    int cursorImage = -1;
    std::vector<int> rows;
    std::vector<int> images;
    int loadImageCount = 0;
    int closeCount = 0;
};

// The main scene's choice window while the scene exists.
extern ChoiceWindow*& SceneChoiceWindow;
