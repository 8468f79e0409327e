#pragma once
// The layout and drawing record of one marked-up text: the message and
// choice windows and every string picture own one. A pass walks the text
// from its first byte, applies its markers, breaks its lines and either
// records the line metrics (measure pass) or draws each glyph (draw pass).
// A typewriter reveals the text gradually: the owner raises `progress`
// every frame and a draw pass stops at the first character not yet
// revealed. Pen positions count window pixels (game pixels times the
// screen zoom); the line metrics count game pixels.
#include <cstdint>
#include <string>
#include <vector>

struct TextBox {
    // Also gives the kit's default font the render type and thickness of
    // the game's texts (anti-aliased, 5).
    TextBox();

    std::string text;           // working copy of the text being laid out
    std::string sourceText;     // the marked-up text the owner hands in
    std::string lastSourceText; // source text of the last fresh layout
    float originX = 0.0f;       // screen position of the text origin
    float originY = 0.0f;
    int32_t penX = 0; // current x, and top of the current line
    int32_t penY = 0;
    int32_t lineIndex = 0;
    int32_t bytePos = 0; // byte position of the next character in `text`
    int32_t colourIndex = 0;
    int32_t fontSize = 24; // game pixels
    int32_t edgeWidth = 0; // outline width 0-9, 0 = none
    double speed = 240.0;  // progress units per 30 ticks
    double progress = 0.0; // units revealed
    double previousProgress = 0.0;
    bool revealAll = false; // a fresh layout starts fully revealed
    std::vector<int32_t> lineWidths;    // game pixels
    std::vector<int32_t> lineTops;      // game pixels
    std::vector<int32_t> lineHeights;   // tallest font size, or a set value
    std::vector<int32_t> lineRawWidths; // window pixels (alignment)
    int32_t faceSlot = 0;
    bool choiceLayout = false; // set by the choice window for its box
    bool stopped = false;      // halted at an input-wait marker
    bool autoClose = false;    // an auto-close marker was reached
    int32_t waitPos = 0;       // just after the last timed-wait marker
    int32_t waitFrames = 0;    // ticks left of the current timed wait
    int32_t stopPos = 0;       // position of the last input-wait marker
    int32_t maxLineWidth = 0;
    int32_t maxRawLineWidth = 0;
    int32_t skipCount = 0; // bytes of `text` that take no progress
    int32_t pixelScale = 1;
    bool coloursStale = true;
    int32_t edgeColourIndex = -1;
    int32_t shadowColourIndex = -1;
    std::vector<uint32_t> colours; // one per data of system database type 12
    // Set by string pictures: 1 = after a sharp image, sampling returns to
    // nearest-neighbour.
    int32_t nearestSampling = 0;
    // A failed draw is reported once per fresh layout, not every frame.
    bool failureShown = false;

    // One layout pass; `draw` false measures only. The angle (radians) is
    // taken from data version 230 on.
    void Render(bool draw, double angle, double scaleX, double scaleY);
    // A measure pass; the widest line and the bottom of the lowest line in
    // game pixels (0 and 0 without lines).
    void Measure(int32_t& width, int32_t& height);
    // Colour i of the table, black outside it.
    uint32_t GetColor(int32_t index) const;
    // Records the current line (measure passes).
    void AddLineMetrics(int32_t lineHeight);
};

// A font size as the screen zoom and the data version allow it: bounded,
// and the sizes the fonts draw badly moved to a neighbour.
int32_t ClampFontSize(int32_t size);
