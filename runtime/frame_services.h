#pragma once
// Everything the frame loop and the frame update ask of the other
// subsystems and of the platform, behind one seam. The default operations
// call the real objects; tests derive from it to record the order of calls
// or to fake the window and the clock.
#include <cstdint>
#include <string>

#include "platform/graphics.h"

class Game_Interpreter;

class FrameServices {
public:
    virtual ~FrameServices() = default;

    // ---- Game objects (update) ----
    virtual void UpdateMap();
    virtual void UpdatePlayer(bool inputPart, bool motionPart);
    virtual void ScrollPanorama();
    virtual void ScrollFog();
    virtual void PollDownload();
    virtual void UpdateInterpreter(Game_Interpreter& interpreter, bool main);
    virtual void UpdateTransferAndCamera();
    virtual void UpdateChoiceWindow();
    virtual void UpdateMessageWindow();
    virtual void UpdatePictures();
    virtual void UpdateSound();
    virtual void ClipMouse();
    virtual void UpdateEffects();

    // ---- Restart set-up ----
    // Reads CommonEvent.dat again; false when it cannot be read.
    virtual bool LoadCommonEventsForRestart();
    virtual void PrecompileCommonEvents();

    // ---- Game objects (drawing) ----
    virtual void DrawMap();
    virtual void ApplyTone();
    virtual void ApplyScreenFilter(int stage);
    virtual int CaptureScreen();
    virtual void DrawPictureLayer(int layer);
    virtual void DrawMessageWindow();
    virtual void DrawChoiceWindow();
    virtual void DrawTransition();
    virtual void DrawTextInputFields();
    virtual void UpdateStatusLine();
    virtual void UpdateDebugWindow();

    // ---- Platform drawing ----
    virtual void SelectRenderTarget(int target);
    virtual void ClearRenderTarget();
    virtual void PresentFrame();
    virtual void SetSamplingFilter(int mode);
    virtual void SetColourMultiplier(int r, int g, int b);
    virtual void SelectBlendMode(int mode, int value);
    virtual void DrawImage(int x, int y, int image, bool transparent);
    virtual void DrawRectangle(int x1, int y1, int x2, int y2, uint32_t colour, bool filled);
    virtual bool IsWindowActive();
    // Saves the drawing screen as a PNG file; false when that fails.
    virtual bool SaveScreenPng(const std::string& path);

    // ---- Frame loop ----
    // Non-zero once the window has been closed.
    virtual int PumpMessages();
    virtual int GetMillisecondTick();
    virtual int64_t GetMicrosecondTick();
    virtual void WaitMilliseconds(int ms);
    // Before the first frame: pads whose POV never centres are ignored.
    virtual void PrepareInputDevices();
    virtual void PollInput();
    virtual void HandleSystemKeys();
    virtual void CountFrames();
    // Right after the input poll; true when a played replay has ended and
    // the game goes back to the title.
    virtual bool FinishReplayFrame();
    struct ReplayButtons {
        bool playing = false;
        bool decide = false;
        bool sub = false;
        bool cancel = false;
    };
    virtual ReplayButtons GetReplayButtons();
    // Ends the played replay at the next frame.
    virtual void EndReplay();
    // Stops the music and sound effects when the frame loop leaves.
    virtual void StopSoundOnLeave();

    // ---- Function keys and status line ----
    virtual void SetWindowTitle(const std::string& title);
    // Test play's F11: the changed data files are read again.
    virtual void ReloadGameData();
};

// The render target that stands for the window's back buffer.
inline constexpr int BACK_BUFFER_TARGET = platform::SCREEN_TARGET;

// The services the running game uses unless a test installs its own.
FrameServices& GetFrameServices();
void SetFrameServices(FrameServices* services);  // null restores the default
