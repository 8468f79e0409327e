#include "runtime/system_keys.h"

#include <cmath>

#include "core/debug_log.h"
#include "core/error_message.h"
#include "core/game_ini.h"
#include "core/input_state.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "files/http_download.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/graphics_reload.h"
#include "picture/loaded_graphics.h"
#include "picture/picture_graphics.h"
#include "picture/picture_list.h"
#include "platform/default_font.h"
#include "platform/dialog.h"
#include "platform/graphics.h"
#include "platform/input_devices.h"
#include "platform/plain_file.h"
#include "platform/window.h"
#include "runtime/debug_overlays.h"
#include "runtime/frame_services.h"
#include "text/fonts.h"
#include "text/icons.h"

namespace {

// The game's own switches of the keys, in the order of its enable bytes.
enum GameKeySwitch { SWITCH_F4 = 0, SWITCH_F5 = 1, SWITCH_F8 = 2, SWITCH_F11 = 3, SWITCH_F12 = 4, SWITCH_SCREENSHOT = 5 };

constexpr int FRAMED_STYLE = 7;
constexpr int BORDERLESS_STYLE = 2;
constexpr int PROGRAM_ICON = 100;
// A scale a thousandth above the target first, so the platform sees a
// change even when the target equals the current scale.
constexpr double SCALE_NUDGE = 0.001;
// The InfoMode that makes the status line write the plain title once.
constexpr int INFO_PLAIN_TITLE_ONCE = -10;
constexpr int RELOAD_NOTICE_FONT_SIZE = 10;
constexpr int SCREENSHOT_FONT_SIZE = 12;
constexpr int MAX_SCREENSHOT_SUFFIX = 1000;

bool GameAllows(GameKeySwitch which) { return BasicGameData.EnableSwitch(which) != 0; }

void ApplyCursorSetting() { platform::ShowMouseCursor(SystemState.mouseCursorVisible); }

// Framed, at the scale on both axes, with the program's icon.
void SetUpFramedWindow(double scale)
{
    platform::ChooseWindowStyle(FRAMED_STYLE);
    platform::SetWindowScale(scale + SCALE_NUDGE, -1.0);
    platform::ChooseWindowStyle(FRAMED_STYLE);
    platform::SetWindowScale(scale, -1.0);
    platform::ChooseWindowIcon(PROGRAM_ICON);
}

void MaximiseBorderless()
{
    platform::ChooseWindowStyle(BORDERLESS_STYLE);
    platform::MaximiseWindow();
}

// F4: scales 1, 2, 3 ... while the next one fits the work area, then a
// borderless maximised window, then scale 1 again.
void StepWindowSize()
{
    if (WindowModeFlag == 1) {
        const int n = static_cast<int>(platform::GetWindowScale() + 0.01);
        const platform::ScreenRect area = platform::GetWorkArea();
        const double next = n + 1.01;
        const bool fits = area.right - area.left >= DrawScreenWidth * next &&
                          area.bottom - area.top >= DrawScreenHeight * next;
        if (WindowMaximised) {
            platform::RestoreWindow();
            SetUpFramedWindow(1.0);
            platform::KeepWindowTopOnDesktop();
        } else if (fits) {
            platform::RestoreWindow();
            SetUpFramedWindow(n + 1.0);
            platform::KeepWindowTopOnDesktop();
        } else {
            MaximiseBorderless();
        }
        ApplyCursorSetting();
    } else {
        platform::SetWindowScale(1.0, -1.0);
        platform::KeepWindowTopOnDesktop();
    }
    Display.ClipMouse(-1);
}

// F11 (Shift+F11 in test play): a window becomes a borderless maximised
// one and back; full screen becomes a window. Never the platform's own
// full screen.
void StepWindowMode()
{
    if (WindowModeFlag <= 0) {
        platform::SwitchWindowMode(1);
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        ReloadScreenGraphics();
        ApplyCursorSetting();
        SetUpFramedWindow(1.0);
    } else if (WindowMaximised) {
        platform::RestoreWindow();
        SetUpFramedWindow(1.0);
    } else {
        MaximiseBorderless();
    }
    WindowModeFlag = 1;
}

void StepFrameSkip()
{
    const int mode = ((SystemState.frameSkipMode + 1) % 3 + 3) % 3;
    SystemState.frameSkipMode = mode;
    FrameSkip = mode;
    SystemState.frameSkipRate = FrameSkipRateForMode(mode);
}

uint32_t Colour(int r, int g, int b) { return platform::MakeColour(r, g, b); }

// Test play, F11 alone: the changed data files are read again, with a
// notice that stays until the next frame is drawn.
void ReloadChangedGameData()
{
    static constexpr struct {
        int y;
        const char* key;
    } NOTICE[] = {
        {150, MSGKEY("【注意】テストプレイ時はShiftを押しながらF11で全画面化になります（【非テストプレイ時】ならF11だけで全画面化です！）")},
        {168, MSGKEY("・マップファイル")},
        {186, MSGKEY("・タイルセット設定")},
        {204, MSGKEY("・ユーザデータベース・システムデータベース")},
        {222, MSGKEY("・コモンイベント")},
        {249, MSGKEY("以上のファイルを最新版に更新しています。")},
        {294, MSGKEY("※可変データベースは更新されませんのでご注意下さい。")},
    };
    PictureGraphics& graphics = GetPictureGraphics();
    graphics.SelectBlendMode(platform::BLEND_ALPHA, 180);
    platform::SetDefaultFontSize(RELOAD_NOTICE_FONT_SIZE);
    graphics.DrawRectangle(0, 0, DrawScreenWidth, DrawScreenHeight, Colour(0, 0, 0), 1);
    graphics.SelectBlendMode(platform::BLEND_ALPHA, 255);
    for (const auto& line : NOTICE)
        graphics.DrawDefaultFontText(50, line.y, GetSystemMessage(line.key), Colour(200, 200, 255));
    graphics.SelectBlendMode(platform::BLEND_NONE, 255);
    GetFrameServices().PresentFrame();
    GetFrameServices().ReloadGameData();
    Display.RestartPending = 1;
    Display.PresentAfterRestart = 1;
    platform::SetDefaultFontSize(SystemState.defaultFontSize);
}

// F12: back to the title set-up, the loaded graphics, fonts and pictures
// released first.
void ReturnToTitle()
{
    TitleReturnCause = 1;
    PictureGraphics& graphics = GetPictureGraphics();
    graphics.SelectBlendMode(platform::BLEND_NONE, 255);
    graphics.DrawRectangle(0, 0, DrawScreenWidth, DrawScreenHeight, Colour(0, 0, 0), 1);
    GetFrameServices().PresentFrame();
    CancelHttpDownload();
    ReleaseLoadedGraphics();
    ClearFontHandles();
    Pictures.Clear(true);
    LoadIcons();
    Display.SceneState = 0;
    Display.RestartPending = 1;
}

// After the Windows key took the focus from a full-screen game, full
// screen is set up again once the window is active.
void RestoreFullScreenAfterWindowsKey()
{
    if (FullScreenRestorePending && GetFrameServices().IsWindowActive() && WindowModeFlag == 0) {
        platform::SetWindowScale(1.0, -1.0);
        ReloadScreenGraphics();
        ApplyCursorSetting();
        FullScreenRestorePending = 0;
    }
    if (Input.WinKeyPressed) FullScreenRestorePending = 1;
}

bool ScreenshotKeyDown()
{
    if (Input.PrintKeyHeld) return true;
    return platform::IsPrintScreenDown() && Input.KeyEnabled[keycode::PRINT_SCREEN];
}

void DrawCentred(const std::string& text, int y, uint32_t colour)
{
    const int x = (DrawScreenWidth - platform::GetDefaultFontTextWidth(text)) / 2;
    GetPictureGraphics().DrawDefaultFontText(x, y, text, colour);
}

void TakeScreenshot()
{
    FrameServices& services = GetFrameServices();
    services.SetWindowTitle(GetSystemMessage("スクリーンショット撮影中です、しばらくお待ち下さい"));
    const std::string name = ScreenshotFileName(platform::GetLocalDateTime());
    const std::string path = FreeScreenshotPath(ExeFolder, name);
    const bool saved = services.SaveScreenPng(path);

    // The band and texts are placed in game pixels, then zoomed.
    const int zoom = std::max(1, DrawScreenZoom);
    const int gameHeight = DrawScreenHeight / zoom;
    const int shift = TileSize == 16 ? -10 * zoom : 0;
    PictureGraphics& graphics = GetPictureGraphics();
    graphics.SelectBlendMode(platform::BLEND_ALPHA, 180);
    graphics.DrawRectangle(0, static_cast<int>(gameHeight * 0.4) * zoom, DrawScreenWidth,
                           static_cast<int>(gameHeight * 0.6) * zoom, Colour(0, 90, 0), 1);
    graphics.SelectBlendMode(platform::BLEND_NONE, 255);
    const int fontSize = platform::GetDefaultFontSize();
    platform::SetDefaultFontSize(SCREENSHOT_FONT_SIZE);
    const int firstY = static_cast<int>(gameHeight / 2.1) * zoom + shift;
    const int secondY = static_cast<int>(gameHeight / 1.9) * zoom + shift;
    const uint32_t white = Colour(255, 255, 255);
    if (saved) {
        DrawCentred(GetSystemMessage("スクリーンショットを撮影しました"), firstY, white);
        DrawCentred(path.substr(path.rfind('/') + 1), secondY, white);
    } else {
        // A failed save is said so; no file name is offered.
        DrawCentred(GetSystemMessage("スクリーンショットの保存に失敗しました."), firstY, white);
    }
    platform::SetDefaultFontSize(fontSize);
    services.PresentFrame();
    // Until no key is held, then until one is pressed; a closed window
    // ends the game instead.
    if (platform::WaitForAnyKey() < 0) Display.SceneState = -1;
    Display.InfoMode = INFO_PLAIN_TITLE_ONCE;
}

} // namespace

std::string ScreenshotFileName(const platform::LocalDateTime& when)
{
    return FormatText("ScreenShot_%d_%02d%02d_%02d_%02d_%02d.png", when.year, when.month, when.day, when.hour,
                      when.minute, when.second);
}

std::string FreeScreenshotPath(const std::string& folder, const std::string& name)
{
    const std::string stem = name.substr(0, name.size() - 4);
    std::string path = folder + name;
    for (int n = 2; platform::PlainFileExists(path) && n <= MAX_SCREENSHOT_SUFFIX; ++n)
        path = folder + stem + "_" + std::to_string(n) + ".png";
    return path;
}

void HandleSystemKeys()
{
    // An F11 or F12 that ended an error box counts as pressed here, in the
    // frame loop, never inside the command that failed.
    const int latched = TakeLatchedSystemKey();
    const bool f11 = Input.F11Pressed || latched == 11;
    const bool f12 = Input.F12Pressed || latched == 12;

    if (Input.F3Pressed && TestPlay) {
        if (DebugWindowOpen)
            CloseDebugWindow();
        else
            OpenDebugWindow();
    }
    if (Input.F4Pressed && GameAllows(SWITCH_F4)) StepWindowSize();
    if (Input.F5Pressed && GameAllows(SWITCH_F5)) StepFrameSkip();
    if (Input.F8Pressed && GameAllows(SWITCH_F8)) Display.InfoMode = (Display.InfoMode + 1) % 2;
    if (Input.F7Pressed && TestPlay) DrawPictureDebugOverlay();
    if (Input.F9Pressed && Display.mouseClipAllowed) {
        Display.mouseClipOn = Display.mouseClipOn ? 0 : 1;
        Display.InfoMode = INFO_PLAIN_TITLE_ONCE;
    }
    if (Input.F9Pressed && TestPlay) DrawVariableDebugOverlay(true);
    if (f11 && (TestPlay ? Input.ShiftHeld != 0 : GameAllows(SWITCH_F11))) StepWindowMode();
    if (f11 && TestPlay && !Input.ShiftHeld) ReloadChangedGameData();
    if (f12 && F12_Reset != 0 && GameAllows(SWITCH_F12)) ReturnToTitle();
    RestoreFullScreenAfterWindowsKey();
    if (GetFrameServices().IsWindowActive() && ScreenShotFlag != 0 && GameAllows(SWITCH_SCREENSHOT) &&
        ScreenshotKeyDown())
        TakeScreenshot();
}
