/*
 * Turns a start-up step into window-title text and sets it; window messages are pumped only on the
 * loading steps, 0 and up, not on the title step.
 */
#include "runtime/startup_screen.h"

#include "runtime/frame_services.h"
#include "data/basic_game_data.h"
#include "files/escaped_text.h"
#include "messages/system_message.h"
#include "platform/window.h"

std::string StartupScreenText(int step)
{
    if (step < 0) {
        std::string text = GetSystemMessage("<TITLE><TITLE_PLUS> 　　　　 F4:画面変更 / F8:情報変更");
        text = ReplaceAll(text, "<TITLE>", BasicGameData.GameTitle());
        text = ReplaceAll(text, "<TITLE_PLUS>", BasicGameData.TitlePlus());
        return text;
    }
    // Steps above 4 fill the whole gauge: step 2 gives two filled marks then two empty ones, and
    // step 7 gives four filled.
    const int filled = std::min(step, 4);
    std::string text = GetSystemMessage("起動中です、初期化処理を行っています");
    text += " <GUAGE>";
    std::string gauge;
    for (int i = 0; i < filled; ++i) gauge += GetSystemMessage("■ ");
    for (int i = filled; i < 4; ++i) gauge += GetSystemMessage("□ ");
    text = ReplaceAll(text, "<GUAGE>", gauge);
    return text;
}

void DrawStartupScreen(int step)
{
    platform::SetWindowTitle(StartupScreenText(step));
    if (step >= 0) GetFrameServices().PumpMessages();
}
