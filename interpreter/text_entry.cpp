#include "interpreter/text_entry.h"

#include "core/startup.h"
#include "data/database.h"
#include "interpreter/game_interpreter.h"
#include "picture/game_system_state.h"
#include "picture/picture_graphics.h"
#include "platform/graphics.h"
#include "platform/text_input.h"
#include "text/fonts.h"

#include <algorithm>

int32_t TextEntryService::Open(int32_t maxBytes, bool cancelAllowed, const std::string& startText)
{
    platform::EnableImeInput(1);
    const int handle = platform::CreateTextInput(maxBytes, cancelAllowed ? 1 : 0, 0, 0, 0, 0);
    if (handle <= 0) return -1;
    platform::SetTextInputContent(handle, startText);
    platform::ActivateTextInput(handle);
    return handle;
}

// A field that no longer exists (or was never made) ends as cancelled: the
// player confirmed nothing.
int TextEntryService::GetStatus(int32_t handle)
{
    const int status = platform::GetTextInputStatus(handle);
    return status < 0 ? TEXT_ENTRY_CANCELLED : status;
}
std::string TextEntryService::GetContent(int32_t handle) { return platform::GetTextInputContent(handle); }
void TextEntryService::Delete(int32_t handle) { platform::DeleteTextInput(handle); }
// The platform deletes every field when it shuts down.
bool TextEntryService::IsOpen(int32_t handle) { return platform::GetTextInputStatus(handle) >= 0; }

namespace {
// Never destroyed: interpreters destroyed at exit still ask it.
TextEntryService& DefaultService()
{
    static auto* service = new TextEntryService;
    return *service;
}
TextEntryService* current = nullptr;
} // namespace

TextEntryService& GetTextEntryService() { return current ? *current : DefaultService(); }
void SetTextEntryService(TextEntryService* service) { current = service; }

namespace {
// The system database's text colours: rows 10-12 of type 12 colour the
// field's text, the composition underline and the highlights.
constexpr int32_t TEXT_COLOUR_TYPE = 12;

int RowColour(int32_t row)
{
    int channel[3];
    for (int32_t item = 0; item < 3; ++item)
        channel[item] = std::max(0, SystemDatabase.GetNumber(TEXT_COLOUR_TYPE, row, item));
    // MakeColour holds each channel to 0-255, so no item bleeds into another.
    return static_cast<int>(platform::MakeColour(channel[0], channel[1], channel[2]));
}
} // namespace

void Game_Interpreter::DrawTextInputField() const
{
    // The innermost first child runs the event its callers called; the
    // chain is as long as calls allow at most.
    const Game_Interpreter* shown = this;
    for (int32_t depth = 0; !shown->children.empty() && depth < MAX_CALL_CHAIN; ++depth)
        shown = &shown->children.front();
    if (shown->textInputHandle == 0) return;

    const int c10 = RowColour(10);
    const int c11 = RowColour(11);
    const int c12 = RowColour(12);
    platform::TextInputColours colours{c10, 0, c10, 0, c11, 0, c10, 0, c12, 0, c10, 0, c12, 0};
    std::fill(colours.begin() + 20, colours.end(), -1);
    GetPictureGraphics().SetTextInputColours(colours);

    static constexpr int RENDER_TYPES[] = {0, 0x22, 1, 0x23};
    const int32_t mode = SystemState.textInputMode;
    if (mode >= 0 && mode <= 3) GetFontKit().SetDefaultFontRenderType(RENDER_TYPES[mode]);
    GetPictureGraphics().DrawTextInput(SystemState.textInputX * DrawScreenZoom, SystemState.textInputY * DrawScreenZoom,
                                       shown->textInputHandle, 1);
}
