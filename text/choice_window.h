#pragma once
// The choice window: shows the choices handed over in Display.ChoiceText
// as one text of lines, fades a nine-cell frame in, blinks a nine-cell
// cursor over the current choice, and ends on decide, cancel, a direction
// branch, a click or a forced close. The answer goes to the requesting
// interpreter's branch state at the choice's indent. Attached to a message
// it waits until the message is fully shown, and its answer closes the
// message.
#include <cstdint>
#include <vector>

#include "text/text_box.h"

class ChoiceWindow {
public:
    ChoiceWindow() { box.choiceLayout = true; }
    ~ChoiceWindow() { FreeImages(); }
    ChoiceWindow(const ChoiceWindow&) = delete;
    ChoiceWindow& operator=(const ChoiceWindow&) = delete;

    void LoadCursorImage();
    void FreeImages();
    void Setup();
    void Update();
    void Draw();
    void Close();

    TextBox box;
    int32_t frameFadeIn = 0;
    bool open = false;
    // The whole image, then its cells row by row (9 per cursor frame).
    std::vector<int32_t> frameCells;
    std::vector<int32_t> cursorCells;
    int32_t frameCellWidth = 0;
    int32_t cursorCellWidth = 0;
    int32_t frameCellHeight = 0;
    int32_t cursorCellHeight = 0;
    int32_t cursorDivisions = 1;
    int32_t cursorCounter = 0;
    int32_t cursorImage = -1;
    int32_t fadeOpacity = 0;
    int32_t blinkCounter = 0;
    int32_t blinkOpacity = 0;
    int32_t cursor = 0;
    int32_t opening = 0;
    int32_t windowX = 0;
    int32_t windowY = 0;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    int32_t delayFrames = 0;
    bool frameLoaded = false;
    bool cursorLoaded = false;

private:
    // Whether choice i has a laid-out line a cursor can stand on.
    bool Selectable(int32_t i) const;
    void StepCursor(int32_t step);
    void DrawNineCells(const std::vector<int32_t>& cells, size_t first, int32_t w, int32_t h, int32_t l, int32_t t,
                       int32_t r, int32_t b) const;
};

// The main scene's choice window while the scene exists.
extern ChoiceWindow*& SceneChoiceWindow;
