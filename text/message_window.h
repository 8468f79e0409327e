#pragma once
// The message window: takes the text a message command hands over in
// Display.MessageText, reveals it at the message speed, halts at
// input-wait markers with an animated cursor, and closes on the player's
// button, a click, an auto-close marker, a close request or the answer of
// an attached choice. Closing releases the waiting interpreter. No frame
// is drawn for messages: only the text and the input-wait cursor.
#include <cstdint>

#include "text/text_box.h"

class MessageWindow {
public:
    MessageWindow() = default;
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // (Re)loads the input-wait cursor; a message being shown opens again
    // from its start at the next update.
    void LoadWindowImage();
    void Update();
    void Draw();
    void Close();

    TextBox box;
    bool open = false;
    bool cursorShown = false;
    int32_t cursorImage = -1;
    // 1 once the window opened and placed its text; lets it clear
    // Display.MessageWindowBusy after the text is gone.
    int32_t busyMarked = 0;
    int32_t delayFrames = 0;
    int32_t cursorCounter = 0;
    int32_t cursorFrames = 1;
    int32_t cursorImageWidth = 0;
    int32_t cursorImageHeight = 0;
    bool cursorImageLoaded = false;

private:
    void PlaceText();
};

// The typewriter both windows run each update: the box's progress rises by
// the frame step at its speed unless it waits; and whether all is revealed.
void AdvanceTypewriter(TextBox& box);
bool FullyRevealed(const TextBox& box);

// The main scene's message window while the scene exists.
extern MessageWindow*& SceneMessageWindow;
