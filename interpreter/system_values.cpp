// The table of special values: for each index, how a read converts the
// setting or figure it names and what a write does.
#include "interpreter/system_values.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "core/input_state.h"
#include "core/error_message.h"
#include "core/game_ini.h"
#include "core/key_config.h"
#include "core/random.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "files/http_download.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/processing_point.h"
#include "map/game_map.h"
#include "map/character_fields.h"
#include "map/game_player.h"
#include "picture/display_state.h"
#include "picture/graphics_reload.h"
#include "picture/game_system_state.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/input_devices.h"
#include "platform/window.h"
#include "sound/sound_manager.h"
#include "text/fonts.h"
#include "files/text_markers.h"

namespace {

using State = Game_SystemState;
using Reader = int32_t (*)(State&);
using Writer = void (*)(State&, int32_t);

// One row of the table. The static_assert below ties each row's index to its position, so
// GetSpecialValue and SetSpecialValue can index the array directly. Plain function pointers let
// the whole table be constexpr.
struct SpecialValue {
    int32_t index;
    Reader read;
    Writer write;
};

// The declared type of the member a pointer-to-member names, with the reference that .* yields
// removed, so the store templates cast to the field's own width.
template <auto Member>
using FieldType = std::remove_reference_t<decltype(std::declval<State&>().*Member)>;

// A field of the store's state, read as stored (16-bit fields sign-extend).
template <auto Member>
int32_t Field(State& s)
{
    // Reads from whichever state is passed in, which need not be SystemState; the master-volume
    // writers below tell the two apart by address.
    return static_cast<int32_t>(s.*Member);
}
// Stored unchanged; narrow fields keep the low bits.
template <auto Member>
void Store(State& s, int32_t v)
{
    // Used for fields with no range rule. If the field is 16 bits wide, writing 70000 keeps the
    // low bits and reads back through Field as 4464.
    s.*Member = static_cast<FieldType<Member>>(v);
}
// Upper bound first, then lower: never std::clamp with its bounds crossed.
int32_t Bound(int32_t v, int32_t lo, int32_t hi) { return std::max(std::min(v, hi), lo); }
// Saturates a 64-bit figure into the int32 range before it is narrowed, so 3,000,000,000 becomes
// 2,147,483,647 rather than wrapping.
int64_t Bound64(int64_t v) { return std::max<int64_t>(std::min<int64_t>(v, INT32_MAX), INT32_MIN); }
// The bounds are template arguments, so each table row carries its own range. The clamp happens in
// int32 before narrowing: with <0, 3>, a 7 is stored as 3 and a -2 as 0.
template <auto Member, int32_t LO, int32_t HI>
void StoreClamped(State& s, int32_t v)
{
    s.*Member = static_cast<FieldType<Member>>(Bound(v, LO, HI));
}
// A floor only: a key repeat delay of 0 or -5 is stored as 1, and there is no upper limit.
template <auto Member, int32_t LO>
void StoreAtLeast(State& s, int32_t v)
{
    s.*Member = static_cast<FieldType<Member>>(std::max(v, LO));
}
// Any positive value becomes 1; zero and negatives become 0. For example, 5 gives 1 and -1 gives
// 0.
template <auto Member>
void StoreFlag(State& s, int32_t v)
{
    s.*Member = static_cast<FieldType<Member>>(v > 0 ? 1 : 0);
}
// The settings that always live in the running game's state.
template <auto Member>
int32_t RunningField(State&)
{
    // The state argument is ignored, so a read through any state returns the live SystemState's
    // value, never that state's own copy of the field.
    return static_cast<int32_t>(SystemState.*Member);
}
template <auto Member, int32_t LO, int32_t HI>
void RunningStoreClamped(State&, int32_t v)
{
    // Also ignores its state and writes SystemState. With the bounds INT32_MIN..INT32_MAX (index
    // 21), the clamp leaves every value as it is.
    SystemState.*Member = static_cast<FieldType<Member>>(Bound(v, LO, HI));
}

// The read for indexes without a value; -1 matches what GetSpecialValue returns for an index out
// of range.
int32_t None(State&) { return -1; }
// The write for read-only and unused indexes: the value is dropped and the state is left
// untouched.
void Ignored(State&, int32_t) {}
template <int32_t V>
int32_t Constant(State&)
{
    // A fixed figure chosen per row by the template argument, whatever the state holds.
    return V;
}

// Writing -1 to a window position asks for its automatic place, which is
// stored as the figure the windows would compute for it.
template <auto Member, int32_t (*Automatic)()>
void StoreOrAutomatic(State& s, int32_t v)
{
    // Only exactly -1 asks for the automatic place; -2 and other negatives are stored as given.
    // The automatic figure is computed at the time of the write, so a later change to TileSize or
    // zoom does not move a stored position.
    s.*Member = v == -1 ? Automatic() : v;
}
// With a TileSize of 16, this gives 8; the Y position below gives 16 * 9.5 = 152.
int32_t MessageXAuto() { return TileSize / 2; }
int32_t MessageYAuto() { return static_cast<int32_t>(TileSize * 9.5); }
int32_t ChoiceXAuto() { return TileSize * 10; }
// Integer division by the zoom: at zoom 2 this gives 85, and at zoom 3 it gives 56.
int32_t ChoiceYAuto() { return 170 / DrawScreenZoom; }

// The choice margins have no meaning before data version 230.
template <auto Member>
void StoreFromVersion230(State& s, int32_t v)
{
    // The size test comes first, so with 15 or fewer settings DataVersion() is not called and the
    // write is dropped.
    const bool read = BasicGameData.Int16Settings.size() > 15;
    if (read && BasicGameData.DataVersion() >= 230) s.*Member = v;
}

// Milliseconds since PlaySecondStartMs, capped at 1999: after 2500 ms the read gives 1999. The
// read never returns playTimeMillis, the field that index 30 writes.
int32_t PlayMillis(State&) { return std::min(platform::GetMillisecondTick() - PlaySecondStartMs, 1999); }

// The given state keeps the raw value, but the running game gets the mode clamped to 0-2. Writing
// 5 to another state stores 5 there and runs mode 2. Writing 5 to SystemState is overwritten at
// the next step, so it reads back as 2.
void WriteFrameSkipMode(State& s, int32_t v)
{
    s.frameSkipMode = v;
    const int32_t mode = Bound(v, 0, 2);
    SystemState.frameSkipMode = mode;
    FrameSkip = mode;
    SystemState.frameSkipRate = FrameSkipRateForMode(mode);
}

// Returns 0 only when both axes line up. Each real coordinate, less four times the pixel offset,
// must equal the cell times twice TileSize.
int32_t HeroBetweenCells(State&)
{
    // In 64 bits: scripts can put the hero anywhere.
    const int64_t cell = int64_t{TileSize} * 2;
    // Worked example with a TileSize of 16: the cell size is 32 and cellX 3 gives 96. A realX of
    // 100 with pixelOffsetX 1 gives 100 - 4 = 96, so the X axis is on its cell.
    const bool onCell = Hero.realX - int64_t{4} * Hero.pixelOffsetX == Hero.cellX * cell &&
                        Hero.realY - int64_t{4} * Hero.pixelOffsetY == Hero.cellY * cell;
    return onCell ? 0 : 1;
}

template <size_t K>
int32_t Download(State&)
{
    // Indexes 43-48 read published[0] through published[5], so published must hold at least six
    // entries.
    return ActiveDownload.published[K];
}
void WriteDownloadState(State&, int32_t v)
{
    // Only -1 has an effect, which is to cancel the download; every other value is dropped.
    if (v == -1) CancelHttpDownload();
}
// An atomic load of the status code that Display holds.
int32_t HttpStatus(State&) { return Display.HttpStatusCode.load(); }

template <int BUTTON>
void KeyboardKey(State& s, int32_t v)
{
    // The keyboard keys read their stored fields (52-54) but write through SetKeyConfig with the
    // keyboard flag set. The pad keys (55-57) both read and write through the key config with the
    // flag cleared.
    SetKeyConfig(v, BUTTON, true, &s);
}
template <int BUTTON>
int32_t PadKey(State& s)
{
    return GetKeyConfig(BUTTON, false, &s);
}
template <int BUTTON>
void SetPadKey(State& s, int32_t v)
{
    SetKeyConfig(v, BUTTON, false, &s);
}

// Read-only mirrors of Display's mouse clip state; the state argument plays no part.
int32_t MouseClipAllowed(State&) { return Display.mouseClipAllowed; }
int32_t MouseClipped(State&) { return Display.mouseClipOn; }
// Game pixels to drawing-screen pixels, held inside the int range.
int Scaled(int32_t v) { return static_cast<int>(Bound64(int64_t{v} * DrawScreenZoom)); }
int32_t MouseX(State&) { return Input.MouseX; }
int32_t MouseY(State&) { return Input.MouseY; }
// Moves the system pointer to the zoomed position of the new X, keeping the current Y. It then
// sets the previous X as well as the current one, so the two match right after the write.
void MoveMouseX(State&, int32_t v)
{
    platform::SetMousePosition(Scaled(v), Scaled(Input.MouseY));
    Input.MouseX = Input.MousePrevX = v;
}
void MoveMouseY(State&, int32_t v)
{
    platform::SetMousePosition(Scaled(Input.MouseX), Scaled(v));
    Input.MouseY = Input.MousePrevY = v;
}
// Stores only 0 or 1. The system cursor follows the setting only while MouseRawY is not negative
// and the window is active; otherwise it is shown. So writing 0 while the window is inactive
// stores 0 but leaves the cursor visible.
void WriteCursorSetting(State& s, int32_t v)
{
    s.mouseCursorVisible = v != 0 ? 1 : 0;
    const bool overGame = Input.MouseRawY >= 0 && platform::IsWindowActive();
    platform::ShowMouseCursor(overGame ? s.mouseCursorVisible : 1);
}

// Kept on purpose: 75 and 83 write follower 1's attached-graphic copy
// rather than the clock. Games were made against that; fixing it would
// move their clocks.
template <size_t K>
void StoreFollowerCopy(State& s, int32_t v)
{
    // K is fixed, but the follower list's length is not, so it is checked at run time. An index
    // past the end writes nothing, and the read below gives -1 for it.
    if (K < s.followerIds.size()) s.followerIds[K] = v;
}
template <size_t K>
int32_t FollowerCopy(State& s)
{
    return K < s.followerIds.size() ? s.followerIds[K] : -1;
}
int32_t ClockMode(State&) { return Display.ClockMode; }
int32_t ClockOffset(State&) { return Display.ClockOffset; }
int32_t DaylightSaving(State&) { return platform::IsDaylightSavingNow(); }
platform::LocalDateTime ClockNow()
{
    // Unix seconds plus ClockOffset, broken down with the flag set when ClockMode is 1.
    return platform::BreakDownUnixSeconds(platform::GetUnixSeconds() + Display.ClockOffset, Display.ClockMode == 1);
}
template <int platform::LocalDateTime::*Field>
int32_t ClockField(State&)
{
    // Each clock field takes the time afresh, so year and second read by two commands come from
    // two separate calls.
    return ClockNow().*Field;
}

int32_t ScreenSizeCode(State&)
{
    // With 17 or fewer settings there is no screen size to read, and the code is -1.
    if (BasicGameData.Int16Settings.size() <= 17) return -1;
    const int w = BasicGameData.ScreenWidth(), h = BasicGameData.ScreenHeight();
    // The three sizes known here give 0-2; any other width and height give -1.
    if (w == 320 && h == 240) return 0;
    if (w == 640 && h == 480) return 1;
    if (w == 800 && h == 600) return 2;
    return -1;
}
// Reads as 1 when hardware rendering is off and 0 when it is on, the reverse of the platform
// query.
int32_t SoftwareDrawing(State&) { return platform::IsHardwareRendering() ? 0 : 1; }

// 95/97: the volume is the running game's; the playing sound follows it
// on the sound manager's next update unless a fade owns the volume.
void WriteBgmVolume(State&, int32_t v) { MainSoundManager.SetVolumePercent(SOUND_BGM, v); }
void WriteBgsVolume(State&, int32_t v) { MainSoundManager.SetVolumePercent(SOUND_BGS, v); }
// The volume reads come from SystemState whatever state is passed, matching the writers above,
// which go to the sound manager.
int32_t RunningBgmVolume(State&) { return SystemState.currentBgmVolume; }
int32_t RunningBgsVolume(State&) { return SystemState.currentBgsVolume; }
int32_t BgmFrequency(State&) { return MainSoundManager.bgmTempo; }
int32_t BgsFrequency(State&) { return MainSoundManager.bgsFrequency; }
// The sound manager's frequency setter takes 0 for BGM and 1 for BGS.
void WriteBgmFrequency(State&, int32_t v) { MainSoundManager.SetFrequencyPercent(0, v); }
void WriteBgsFrequency(State&, int32_t v) { MainSoundManager.SetFrequencyPercent(1, v); }
void WriteBgmMaster(State& s, int32_t v)
{
    // The live state's master reaches the playing music at the next update.
    if (&s == &SystemState) MainSoundManager.SetMasterVolume(SOUND_BGM, v);
    else s.bgmMasterVolume = std::max(v, 0);
}
// The same rule as for BGM: the live state goes through the sound manager, and any other state
// stores the value with negatives raised to 0.
void WriteBgsMaster(State& s, int32_t v)
{
    if (&s == &SystemState) MainSoundManager.SetMasterVolume(SOUND_BGS, v);
    else s.bgsMasterVolume = std::max(v, 0);
}

// Upper bound first, then lower, as the map view wants for small maps.
int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return std::max(std::min(v, hi), lo); }

// The left (top) edge of the map view in pixels, wrapped into the map on
// looping maps.
int32_t MapView(int32_t display, int32_t size, double threshold)
{
    // The map's size in pixels. The display coordinate is kept in quarter pixels, hence the
    // division by 4 below.
    const int64_t span = int64_t{size} * TileSize;
    // A map of zero or negative size reads as 0, which also avoids a modulo by zero.
    if (span <= 0) return 0;
    // Worked example with width 30 and TileSize 16: the span is 480 and the threshold is 320. A
    // displayX of 1600 gives 400, which is above 320, so one step brings it to -80.
    int64_t r = (display / 4) % span;
    // Ends within ten steps: the threshold is at most ten tiles below 0.
    while (r > threshold) r -= span;
    return static_cast<int32_t>(Bound64(r));
}
// The threshold is the width less 10 tiles; for Y it is the height less 7.5 tiles.
int32_t MapViewX(State&) { return MapView(GameMap.displayX, GameMap.GetWidth(), (GameMap.GetWidth() - 10.0) * TileSize); }
int32_t MapViewY(State&) { return MapView(GameMap.displayY, GameMap.GetHeight(), (GameMap.GetHeight() - 7.5) * TileSize); }
void WriteMapViewX(State& s, int32_t v)
{
    // Only the live state moves the map view; a write through any other state is dropped.
    if (&s != &SystemState) return;
    const int32_t t = TileSize, w = GameMap.GetWidth();
    // A map of zero or negative width puts the view at 0 and skips the clamp.
    if (w <= 0) {
        GameMap.displayX = 0;
        return;
    }
    // For a map that does not loop, with width 30 and TileSize 16, the range is 0-160, so writing
    // 500 stores displayX 640. At width 15 the upper bound is -80, and applying the lower bound
    // last gives 0.
    const int64_t x = GameMap.loopX ? Clamp64(v, 1 - 10 * int64_t{t}, (w - int64_t{10}) * t)
                                             : Clamp64(v, 0, (w - int64_t{20}) * t);
    GameMap.displayX = static_cast<int32_t>(Bound64(4 * x));
}
void WriteMapViewY(State& s, int32_t v)
{
    // As for X: only the live state moves the view.
    if (&s != &SystemState) return;
    const int32_t t = TileSize, h = GameMap.GetHeight();
    // A map of zero or negative height puts the view at 0 and skips the clamp.
    if (h <= 0) {
        GameMap.displayY = 0;
        return;
    }
    // For a map that does not loop, with height 20 and TileSize 16, the range is 0-81, and the
    // stored displayY is four times the clamped value.
    const int64_t y = GameMap.loopY
                          ? Clamp64(v, -static_cast<int64_t>(t * 7.5) - 1, static_cast<int64_t>((h - 7.5) * t + 1))
                          : Clamp64(v, 0, (h - int64_t{15}) * t + 1);
    GameMap.displayY = static_cast<int32_t>(Bound64(4 * y));
}

int32_t CommandsThisFrame(State&) { return CommandCounter; }
int32_t MessageWindowOpen(State&) { return Display.MessageWindowOpen; }
int32_t MainInterpreterRunning(State&) { return SystemState.mainInterpreter.IsRunning() ? 1 : 0; }
int32_t ChoiceCursorRow(State&) { return Display.ChoiceCursorRow; }
// Both the read and the write go through GenerateRandom, chosen by its first argument.
int32_t RandomSeed(State&) { return GenerateRandom(1, 0); }
void WriteRandomSeed(State&, int32_t v) { GenerateRandom(2, v); }
int32_t WindowActive(State&) { return platform::IsWindowActive(); }
int32_t IsTestPlay(State&) { return TestPlay; }
// Drawing-screen pixels divided by the zoom with integer division, so 1280 at zoom 2 gives 640.
int32_t GameScreenWidth(State&) { return DrawScreenWidth / DrawScreenZoom; }
int32_t GameScreenHeight(State&) { return DrawScreenHeight / DrawScreenZoom; }
int32_t TileSizeValue(State&) { return TileSize; }
int32_t Zoom(State&) { return DrawScreenZoom; }
int32_t TitleReturn(State&) { return TitleReturnCause; }
// The cause is clamped to 0-2: writing 9 stores 2.
void WriteTitleReturn(State&, int32_t v) { TitleReturnCause = Bound(v, 0, 2); }

// The value is clamped to 1-10 before it is stored.
void WriteFontThickness(State& s, int32_t v)
{
    const int32_t before = s.textDrawParameter;
    // The cache test uses the raw v, so writing 15 over a stored 10 clears the fonts even though
    // the field stays 10.
    s.textDrawParameter = Bound(v, 1, 10);
    // The font cache is not keyed by thickness, so its fonts must go.
    if (v != before) ClearFontHandles();
}

// Adding 0.001 before truncating lets a scale of 1.4999 read as 150 rather than 149.
int32_t WindowScale(State&) { return static_cast<int32_t>((platform::GetWindowScale() + 0.001) * 100); }
void WriteWindowScale(State&, int32_t v)
{
    const platform::ScreenRect full = platform::GetMonitorRectUnderCursor();
    // The largest percentage at which the screen still fits the monitor under the cursor. A draw
    // size of 0 falls back to v, which avoids a division by zero.
    const int32_t w = DrawScreenWidth > 0 ? (full.right - full.left) * 100 / DrawScreenWidth : v;
    const int32_t h = DrawScreenHeight > 0 ? (full.bottom - full.top) * 100 / DrawScreenHeight : v;
    // With a 1920x1080 monitor and a 640x480 screen, the cap is min(300, 225) = 225. Writing 400
    // gives 225, and writing 10 is first raised to 25.
    const int32_t s = std::min(std::max(v, 25), std::min(w, h));
    platform::RestoreWindow();
    platform::ChooseWindowStyle(7);
    platform::SetWindowScale(s / 100.0 + 0.01);
    platform::ChooseWindowStyle(7);
    platform::SetWindowScale(s / 100.0);
}

// 2 means full screen, 1 a maximised window and 0 a normal window.
int32_t ScreenMode(State&)
{
    if (WindowModeFlag == 0) return 2;
    return WindowMaximised == 1 ? 1 : 0;
}
void WriteScreenMode(State& s, int32_t v)
{
    // Values outside 0-2 are dropped with no change.
    if (v < 0 || v > 2) return;
    const int wasFullScreen = WindowModeFlag == 0;
    // The cursor setting is taken before the switch and applied again after it, in each of the
    // three branches.
    const int cursor = s.mouseCursorVisible;
    // Entering full screen always reloads the screen graphics. The window branches below reload
    // them only when leaving full screen.
    if (v == 2) {
        WindowModeFlag = 0;
        platform::SwitchWindowMode(0);
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        ReloadScreenGraphics();
        platform::ShowMouseCursor(cursor);
        return;
    }
    if (v == 1) {
        WindowModeFlag = 1;
        platform::SwitchWindowMode(1);
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        platform::ChooseWindowStyle(2);
        platform::MaximiseWindow();
        platform::ShowMouseCursor(cursor);
        if (wasFullScreen) ReloadScreenGraphics();
        return;
    }
    double scale = platform::GetWindowScale();
    // The saved scale is dropped for 1.0 when it is 0.01 or less, or when the game was full screen
    // or maximised before the switch.
    if (scale <= 0.01 || wasFullScreen || WindowMaximised == 1) scale = 1.0;
    WindowModeFlag = 1;
    platform::SwitchWindowMode(1);
    platform::SelectRenderTarget(platform::SCREEN_TARGET);
    platform::RestoreWindow();
    platform::ShowMouseCursor(cursor);
    if (wasFullScreen) ReloadScreenGraphics();
    for (int k = 0; k < 2; ++k) {
        platform::ChooseWindowStyle(7);
        platform::SetWindowScale(scale, scale);
    }
}

using S = Game_SystemState;
using DT = platform::LocalDateTime;

// Every index 0-143, in order; the static_assert below keeps it so.
constexpr SpecialValue SPECIAL_VALUES[] = {
    {0, Field<&S::messageNumber>, Store<&S::messageNumber>},
    {1, Field<&S::messageWindowX>, StoreOrAutomatic<&S::messageWindowX, MessageXAuto>},
    {2, Field<&S::messageWindowY>, StoreOrAutomatic<&S::messageWindowY, MessageYAuto>},
    {3, Field<&S::choiceWindowX>, StoreOrAutomatic<&S::choiceWindowX, ChoiceXAuto>},
    {4, Field<&S::choiceWindowY>, StoreOrAutomatic<&S::choiceWindowY, ChoiceYAuto>},
    {5, Field<&S::messageBaseX>, Store<&S::messageBaseX>},
    {6, Field<&S::messageBaseY>, Store<&S::messageBaseY>},
    {7, Field<&S::choiceInitialCursor>, Store<&S::choiceInitialCursor>},
    {8, Field<&S::defaultFontSize>, Store<&S::defaultFontSize>},
    {9, Field<&S::messageTextSpeed>, Store<&S::messageTextSpeed>},
    {10, Field<&S::messageWindowMode>, Store<&S::messageWindowMode>},
    {11, Field<&S::textSpeed>, Store<&S::textSpeed>},
    {12, MessageWindowOpen, Ignored},
    {13, MainInterpreterRunning, Ignored},
    {14, Field<&S::choiceFlag>, Store<&S::choiceFlag>},
    {15, Field<&S::keyRepeatDelay>, StoreAtLeast<&S::keyRepeatDelay, 1>},
    {16, Field<&S::keyRepeatInterval>, StoreAtLeast<&S::keyRepeatInterval, 1>},
    {17, Field<&S::choiceDecideSe>, Store<&S::choiceDecideSe>},
    {18, Field<&S::choiceCursorSe>, Store<&S::choiceCursorSe>},
    {19, Field<&S::choiceCancelSe>, Store<&S::choiceCancelSe>},
    {20, ChoiceCursorRow, Ignored},
    {21, RunningField<&S::textOption>, RunningStoreClamped<&S::textOption, INT32_MIN, INT32_MAX>},
    {22, RunningField<&S::choiceWindowOption>, RunningStoreClamped<&S::choiceWindowOption, 0, 3>},
    {23, RunningField<&S::lineSpacing>, RunningStoreClamped<&S::lineSpacing, 0, INT32_MAX>},
    {24, Field<&S::saveDataFlag>, Ignored},
    {25, Field<&S::lastSaveSlot>, Store<&S::lastSaveSlot>},
    {26, Field<&S::choiceOffsetX>, StoreFromVersion230<&S::choiceOffsetX>},
    {27, Field<&S::choiceOffsetY>, StoreFromVersion230<&S::choiceOffsetY>},
    {28, Field<&S::frameCounter>, Store<&S::frameCounter>},
    {29, Field<&S::playTimeSeconds>, Store<&S::playTimeSeconds>},
    {30, PlayMillis, Store<&S::playTimeMillis>},
    {31, Field<&S::measuredFps>, Ignored},
    {32, Field<&S::statusLineValue>, Ignored},
    {33, Field<&S::frameSkipMode>, WriteFrameSkipMode},
    {34, None, Ignored},
    {35, HeroBetweenCells, Ignored},
    {36, Field<&S::partyDisplayValue>, Store<&S::partyDisplayValue>},
    {37, Field<&S::followerSpacing>, Store<&S::followerSpacing>},
    {38, None, Ignored},
    {39, Field<&S::textInputState>, Ignored},
    {40, Field<&S::textInputX>, Store<&S::textInputX>},
    {41, Field<&S::textInputY>, Store<&S::textInputY>},
    {42, Field<&S::textInputMode>, StoreClamped<&S::textInputMode, 0, 3>},
    {43, Download<0>, Ignored},
    {44, Download<1>, Ignored},
    {45, Download<2>, Ignored},
    {46, Download<3>, Ignored},
    {47, Download<4>, Ignored},
    {48, Download<5>, WriteDownloadState},
    {49, Field<&S::characterDrawOffset>, Ignored},
    {50, Field<&S::moveRouteOption>, Ignored},
    {51, HttpStatus, Ignored},
    {52, Field<&S::decideKey>, KeyboardKey<KEY_CONFIG_DECIDE>},
    {53, Field<&S::cancelKey>, KeyboardKey<KEY_CONFIG_CANCEL>},
    {54, Field<&S::subKey>, KeyboardKey<KEY_CONFIG_SUB>},
    {55, PadKey<KEY_CONFIG_DECIDE>, SetPadKey<KEY_CONFIG_DECIDE>},
    {56, PadKey<KEY_CONFIG_CANCEL>, SetPadKey<KEY_CONFIG_CANCEL>},
    {57, PadKey<KEY_CONFIG_SUB>, SetPadKey<KEY_CONFIG_SUB>},
    {58, None, Ignored},
    {59, Field<&S::keyInputMask>, Store<&S::keyInputMask>},
    {60, Field<&S::keyInputMode>, Store<&S::keyInputMode>},
    {61, Field<&S::fogNumber>, Store<&S::fogNumber>},
    {62, Field<&S::fogScrollX>, Store<&S::fogScrollX>},
    {63, Field<&S::fogScrollY>, Store<&S::fogScrollY>},
    {64, Field<&S::fogBlend>, Store<&S::fogBlend>},
    {65, Field<&S::fogOpacity>, Store<&S::fogOpacity>},
    {66, Field<&S::panoramaNumber>, Store<&S::panoramaNumber>},
    {67, Field<&S::panoramaScrollX>, Store<&S::panoramaScrollX>},
    {68, Field<&S::panoramaScrollY>, Store<&S::panoramaScrollY>},
    {69, MouseClipAllowed, Ignored},
    {70, MouseClipped, Ignored},
    {71, MouseX, MoveMouseX},
    {72, MouseY, MoveMouseY},
    {73, Field<&S::messageWindowOption>, Store<&S::messageWindowOption>},
    {74, Field<&S::mouseCursorVisible>, WriteCursorSetting},
    {75, ClockMode, StoreFollowerCopy<0>},
    {76, DaylightSaving, Ignored},
    {77, ClockField<&DT::year>, Ignored},
    {78, ClockField<&DT::month>, Ignored},
    {79, ClockField<&DT::day>, Ignored},
    {80, ClockField<&DT::hour>, Ignored},
    {81, ClockField<&DT::minute>, Ignored},
    {82, ClockField<&DT::second>, Ignored},
    {83, ClockOffset, StoreFollowerCopy<0>},
    {84, ScreenSizeCode, Ignored},
    {85, SoftwareDrawing, Ignored},
    {86, None, Ignored},
    {87, FollowerCopy<0>, StoreFollowerCopy<0>},
    {88, FollowerCopy<1>, StoreFollowerCopy<1>},
    {89, FollowerCopy<2>, StoreFollowerCopy<2>},
    {90, FollowerCopy<3>, StoreFollowerCopy<3>},
    {91, FollowerCopy<4>, StoreFollowerCopy<4>},
    {92, None, Ignored},
    {93, None, Ignored},
    {94, None, Ignored},
    {95, RunningBgmVolume, WriteBgmVolume},
    {96, BgmFrequency, WriteBgmFrequency},
    {97, RunningBgsVolume, WriteBgsVolume},
    {98, BgsFrequency, WriteBgsFrequency},
    {99, None, Ignored},
    {100, Field<&S::bgmMasterVolume>, WriteBgmMaster},
    {101, Field<&S::bgsMasterVolume>, WriteBgsMaster},
    {102, Field<&S::seMasterVolume>, Store<&S::seMasterVolume>},
    {103, None, Ignored},
    {104, MapViewX, WriteMapViewX},
    {105, MapViewY, WriteMapViewY},
    {106, None, Ignored},
    {107, None, Ignored},
    {108, CommandsThisFrame, Ignored},
    {109, None, Ignored},
    {110, RandomSeed, WriteRandomSeed},
    {111, WindowActive, Ignored},
    {112, IsTestPlay, Ignored},
    {113, Constant<0>, Ignored},
    {114, Constant<0>, Ignored},
    {115, Constant<306>, Ignored},
    {116, GameScreenWidth, Ignored},
    {117, GameScreenHeight, Ignored},
    {118, TileSizeValue, Ignored},
    {119, Zoom, Ignored},
    {120, TitleReturn, WriteTitleReturn},
    {121, Field<&S::tileLayerMode>, Ignored},
    {122, Field<&S::mapSmoothing>, StoreClamped<&S::mapSmoothing, 0, 1>},
    {123, Field<&S::pictureNearestSampling>, StoreClamped<&S::pictureNearestSampling, 0, 1>},
    {124, None, Ignored},
    {125, Field<&S::textDrawParameter>, WriteFontThickness},
    {126, None, Ignored},
    {127, Field<&S::mapSaveOption>, StoreClamped<&S::mapSaveOption, 0, 1>},
    {128, None, Ignored},
    {129, Field<&S::moveSpeedX>, StoreClamped<&S::moveSpeedX, 0, 10000>},
    {130, Field<&S::moveSpeedY>, StoreClamped<&S::moveSpeedY, 0, 10000>},
    {131, Field<&S::cameraOffsetX>, StoreClamped<&S::cameraOffsetX, -99999, 99999>},
    {132, Field<&S::cameraOffsetY>, StoreClamped<&S::cameraOffsetY, -99999, 99999>},
    {133, None, Ignored},
    {134, Field<&S::inputOption1>, StoreFlag<&S::inputOption1>},
    {135, Field<&S::inputOption2>, StoreFlag<&S::inputOption2>},
    {136, None, Ignored},
    {137, WindowScale, WriteWindowScale},
    {138, ScreenMode, WriteScreenMode},
    {139, None, Ignored},
    {140, None, Ignored},
    {141, None, Ignored},
    {142, None, Ignored},
    {143, Constant<0>, Ignored},
};

// Reads cover indexes 0-143, so the count must stay 144, which the static_assert below checks.
constexpr int32_t SPECIAL_VALUE_COUNT = static_cast<int32_t>(std::size(SPECIAL_VALUES));
// Writes above this index are ignored even where a read exists.
constexpr int32_t LAST_WRITABLE = 138;

// Runs at compile time; a row placed out of order stops the build through the assertion.
constexpr bool InIndexOrder()
{
    for (int32_t k = 0; k < SPECIAL_VALUE_COUNT; ++k)
        if (SPECIAL_VALUES[k].index != k) return false;
    return true;
}
static_assert(SPECIAL_VALUE_COUNT == 144 && InIndexOrder(), "one entry per index 0-143, in order");

// The text expansion writes a backslash as the marker 01 02 01; graphic
// paths take it, and doubled separators, as one "/".
std::string CleanGraphicPath(std::string text)
{
    // Built anew rather than replaced in place: gcc 12 at -O3 warns of an
    // impossible overlap inside std::string::replace.
    std::string path;
    // Each backslash marker becomes '/', and a '/' that follows another '/' is dropped. For
    // example, "a", two markers, then "b" gives "a/b", and "a//b" also gives "a/b".
    path.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        // Near the end of the text, compare sees fewer characters than the marker holds, so a
        // partial marker never matches and is copied as plain characters.
        const bool marker = text.compare(at, BACKSLASH_MARKER.size(), BACKSLASH_MARKER) == 0;
        const char c = marker ? '/' : text[at];
        at += marker ? BACKSLASH_MARKER.size() : 1;
        if (c == '/' && !path.empty() && path.back() == '/') continue;
        path += c;
    }
    return path;
}

} // namespace

int32_t GetSpecialValue(Game_SystemState& state, int32_t index)
{
    // Negative indexes and those of 144 or more read as -1, the same as the None rows.
    if (index < 0 || index >= SPECIAL_VALUE_COUNT) return -1;
    return SPECIAL_VALUES[index].read(state);
}

void SetSpecialValue(Game_SystemState& state, int32_t index, int32_t value)
{
    // Indexes 139-143 have reads but are never written; this bound, not their rows, keeps them so.
    if (index < 0 || index > LAST_WRITABLE) return;
    SPECIAL_VALUES[index].write(state, value);
}

std::string GetSpecialString(Game_SystemState* systemState, int32_t index)
{
    // Indexes 1-3 name the keyboard keys and 4-6 the pad keys. Both groups map onto the same three
    // buttons, 0-2.
    if (index >= 1 && index <= 3) return GetKeyConfigName(index - 1, true);
    if (index >= 4 && index <= 6) return GetKeyConfigName(index - 4, false);
    if (index >= 10 && index <= 15) {
        // Indexes 10-15 give party member ids 0-5. An id with no member gives "".
        const Game_Character* member = PartyMemberById(index - 10);
        return member ? member->graphicName : std::string();
    }
    // Indexes 40-49 read ChoiceTexts entries 0-9 with no size check, so ChoiceTexts must hold ten
    // entries.
    if (index >= 40 && index <= 49) return Display.ChoiceTexts[static_cast<size_t>(index - 40)];
    switch (index) {
    case 20: return GetProxy();
    case 21: return GetProxyPort();
    case 25: return Display.LastMessageText;
    // The name of a BGM or BGS played by file name (a spare entry), else "".
    case 33: return SystemState.currentBgmIndex >= std::max(0, SoundSpareStart[SOUND_BGM]) ? SystemState.currentBgmName : std::string();
    // std::max(0, ...) makes a negative spare start count from 0, so every index of 0 or more then
    // returns the name.
    case 34: return SystemState.currentBgsIndex >= std::max(0, SoundSpareStart[SOUND_BGS]) ? SystemState.currentBgsName : std::string();
    case 52: return DataFolderName;
    case 54: return LastErrorText;
    case 55: return FormatEventCallChain(RunningInterpreter, CallChainDirection::Upward);
    default: break;
    }
    // Every index above needs no state. Only the four slots below read one, and a null state gives
    // "" for them.
    if (!systemState) return {};
    switch (index) {
    case 26: return systemState->messageTextSlot1;
    case 27: return systemState->messageTextSlot2;
    case 30: return systemState->panoramaName;
    case 31: return systemState->fogName;
    default: return {};
    }
}

void SetSpecialString(Game_SystemState* systemState, int32_t index, std::string text)
{
    if (index >= 10 && index <= 15) {
        // The path is cleaned before it is set. An id with no member drops the write.
        if (Game_Character* member = PartyMemberById(index - 10)) member->SetGraphic(CleanGraphicPath(std::move(text)));
        return;
    }
    // The proxy setters drop what could plant other keys in Game.ini, and
    // lock against the download worker that reads them.
    if (index == 20) return SetProxy(text);
    // The proxy indexes are handled before the null check, so they take effect without a state.
    if (index == 21) return SetProxyPort(text);
    if (!systemState) return;
    switch (index) {
    case 26: systemState->messageTextSlot1 = std::move(text); break;
    case 27: systemState->messageTextSlot2 = std::move(text); break;
    // The names of the panorama and the fog also raise Display's changed flag, which the plain
    // text slots do not.
    case 30:
        systemState->panoramaName = std::move(text);
        Display.PanoramaChanged = 1;
        break;
    case 31:
        systemState->fogName = std::move(text);
        Display.FogChanged = 1;
        break;
    default: break;
    }
}
