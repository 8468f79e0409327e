/*
 * Default operations of FrameServices, each forwarding to the running game's objects, the scene's
 * windows or the platform layer. GetFrameServices returns currentServices, which points at a
 * file-static default until SetFrameServices installs another object; a null argument puts the
 * default back. Operations that reach the active scene or its message and choice windows do
 * nothing while those pointers are null. A static initialiser also hooks error reports, so that
 * each report refreshes the debug window.
 */
#include "runtime/frame_services.h"

#include "core/debug_log.h"
#include "core/error_message.h"
#include "core/game_ini.h"
#include "core/input_state.h"
#include "core/replay_record.h"
#include "data/common_event.h"
#include "data/variable_store.h"
#include "files/http_download.h"
#include "interpreter/game_interpreter.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/input_devices.h"
#include "platform/window.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/picture_list.h"
#include "sound/midi_player.h"
#include "sound/sound_manager.h"
#include "text/choice_window.h"
#include "text/message_window.h"
#include "interpreter/precompile.h"
#include "runtime/main_scene.h"
#include "runtime/status_line.h"
#include "runtime/system_keys.h"

namespace {
FrameServices defaultServices;
FrameServices* currentServices = &defaultServices;

// A report shown on the game screen also reaches the debug window.
[[maybe_unused]] const bool errorHooksRegistered = [] {
    // The hook looks the services up only when it runs, so a test object installed later receives
    // the call.
    GetErrorReportHooks().afterReport = [] { GetFrameServices().UpdateDebugWindow(); };
    return true;
}();
} // namespace

FrameServices& GetFrameServices() { return *currentServices; }
// Only the pointer is kept, so an installed object must outlive its use here.
void SetFrameServices(FrameServices* services) { currentServices = services ? services : &defaultServices; }

void FrameServices::UpdateMap() { GameMap.Update(); }
void FrameServices::UpdatePlayer(bool inputPart, bool motionPart) { Hero.Update(inputPart, motionPart); }
void FrameServices::ScrollPanorama()
{
    if (ActiveScene) ActiveScene->panorama.UpdateScroll();
}
void FrameServices::ScrollFog()
{
    if (ActiveScene) ActiveScene->fog.UpdateScroll();
}
void FrameServices::PollDownload() { PollHttpDownload(); }
// The default ignores whether this is the main interpreter.
void FrameServices::UpdateInterpreter(Game_Interpreter& interpreter, bool) { interpreter.Update(); }
void FrameServices::UpdateTransferAndCamera()
{
    if (ActiveScene) {
        ActiveScene->UpdateTransferAndCamera();
    } else {
        // Without a scene the transfer still runs, but no map graphics are refreshed afterwards.
        PerformHeroTransfer(nullptr);
    }
}
void FrameServices::UpdateChoiceWindow()
{
    if (SceneChoiceWindow) SceneChoiceWindow->Update();
}
void FrameServices::UpdateMessageWindow()
{
    if (SceneMessageWindow) SceneMessageWindow->Update();
}
void FrameServices::UpdatePictures() { ::UpdatePictures(); }
void FrameServices::UpdateSound() { MainSoundManager.Update(); }
void FrameServices::ClipMouse() { Display.ClipMouse(-1); }
void FrameServices::UpdateEffects() { SystemState.UpdateEffects(); }

bool FrameServices::LoadCommonEventsForRestart()
{
    if (CommonEventList.empty()) CommonEventList = CommonEventListType();
    // A zero result counts as a failed read.
    if (LoadCommonEvents("BasicData/CommonEvent.dat") == 0) return false;
    // The load dropped imported events: their names and files go with them.
    RebuildCommonEventNameIndex();
    return true;
}
void FrameServices::PrecompileCommonEvents() { ::PrecompileCommonEvents(Variables); }

void FrameServices::DrawMap()
{
    if (ActiveScene) ActiveScene->DrawMap();
}
void FrameServices::ApplyTone() { SystemState.ApplyTone(1, 0, nullptr); }
void FrameServices::ApplyScreenFilter(int stage) { SystemState.ApplyScreenFilter(stage); }
// Draw refreshes the map screenshot picture when this returns 1.
int FrameServices::CaptureScreen() { return SystemState.CaptureScreen(1); }
void FrameServices::DrawPictureLayer(int layer) { ::DrawPictureLayer(layer); }
void FrameServices::DrawMessageWindow()
{
    if (SceneMessageWindow) SceneMessageWindow->Draw();
}
void FrameServices::DrawChoiceWindow()
{
    if (SceneChoiceWindow) SceneChoiceWindow->Draw();
}
void FrameServices::DrawTransition() { Display.DrawTransition(); }
void FrameServices::DrawTextInputFields()
{
    SystemState.mainInterpreter.DrawTextInputField();
    // Only the first interpreter of each map event and of each parallel common event draws its
    // field.
    for (const Game_Event& event : GameMap.events)
        if (!event.interpreters.empty()) event.interpreters.front().DrawTextInputField();
    for (const ParallelCommonEventRunner& runner : GameMap.parallelCommonEvents)
        if (!runner.Interpreters.empty()) runner.Interpreters.front().DrawTextInputField();
}
void FrameServices::UpdateStatusLine() { ::UpdateStatusLine(); }
void FrameServices::UpdateDebugWindow()
{
    // Skipped while the log text is unchanged.
    if (DebugLogTextChanged) ::UpdateDebugWindow();
}

void FrameServices::SelectRenderTarget(int target) { platform::SelectRenderTarget(target); }
void FrameServices::ClearRenderTarget() { platform::ClearRenderTarget(); }
void FrameServices::PresentFrame() { platform::PresentFrame(); }
void FrameServices::SetSamplingFilter(int mode) { platform::SetSamplingFilter(mode); }
void FrameServices::SetColourMultiplier(int r, int g, int b) { platform::SetColourMultiplier(r, g, b); }
void FrameServices::SelectBlendMode(int mode, int value) { platform::SelectBlendMode(mode, value); }
void FrameServices::DrawImage(int x, int y, int image, bool transparent)
{
    platform::DrawImage(x, y, image, transparent ? 1 : 0);
}
void FrameServices::DrawRectangle(int x1, int y1, int x2, int y2, uint32_t colour, bool filled)
{
    platform::DrawRectangle(x1, y1, x2, y2, colour, filled ? 1 : 0);
}
bool FrameServices::SaveScreenPng(const std::string& path)
{
    // The whole drawing screen, from its top-left corner, is saved; a zero platform result means
    // success.
    return platform::SaveImageAreaAsPng(path, platform::SCREEN_TARGET, 0, 0, platform::GetDrawScreenWidth(),
                                        platform::GetDrawScreenHeight(), 6) == 0;
}
bool FrameServices::IsWindowActive() { return platform::IsWindowActive() != 0; }

int FrameServices::PumpMessages() { return platform::PumpMessages(); }
int FrameServices::GetMillisecondTick() { return platform::GetMillisecondTick(); }
int64_t FrameServices::GetMicrosecondTick() { return platform::GetMicrosecondTick(); }
void FrameServices::WaitMilliseconds(int ms) { platform::WaitMilliseconds(ms); }
void FrameServices::PrepareInputDevices()
{
    // A pad whose POV never reads centred would hold a direction forever.
    Input.PovUsable = 1;
    platform::PadRawState raw;
    // The first pad is read once; only a successful read whose first POV value is not -1 disables
    // the POV.
    if (platform::GetPadRawState(1, &raw) == 0 && raw.pov[0] != -1) Input.PovUsable = 0;
}
void FrameServices::PollInput() { ::PollInput(); }
void FrameServices::HandleSystemKeys() { ::HandleSystemKeys(); }
void FrameServices::CountFrames() { ::CountFrames(true); }
bool FrameServices::FinishReplayFrame() { return ::FinishReplayFrame(); }
FrameServices::ReplayButtons FrameServices::GetReplayButtons()
{
    // The fields take live buttons 0, 2 and 1, in that order, as decide, sub and cancel.
    return {ReplayPlaying, Input.LiveButtons[0] != 0, Input.LiveButtons[2] != 0, Input.LiveButtons[1] != 0};
}
void FrameServices::EndReplay() { ReplayEnded = true; }
void FrameServices::StopSoundOnLeave()
{
    // Stops the MIDI playback, then the sound effects, then releases the loaded sounds.
    GetMidiPlayer().Stop();
    MainSoundManager.StopSe(0);
    MainSoundManager.ReleaseSounds(true);
}
void FrameServices::SetWindowTitle(const std::string& title) { platform::SetWindowTitle(title); }
void FrameServices::ReloadGameData() { ::ReloadGameData(); }
