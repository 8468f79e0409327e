#pragma once
// Placeholder of the message window. The text issue replaces this file in
// place.
#include "text/text_box.h"

class MessageWindow {
public:
    void LoadWindowImage() { ++loadImageCount; }
    void Close() { ++closeCount; }
    void Update() {}
    void Draw() {}

    TextBox textBox;
    TextBox nameBox;
    int windowImage = -1;
    int loadImageCount = 0;
    int closeCount = 0;
};

// The main scene's message window while the scene exists.
extern MessageWindow*& SceneMessageWindow;
