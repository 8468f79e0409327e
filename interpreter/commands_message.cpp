// Message and choice commands (101, 102): expand their texts and hand them
// over to the message and choice windows through Display, then wait for
// the windows to close. The hand-over exists once, so every interpreter
// waits while either text is still handed over.
#include <algorithm>

#include "core/game_ini.h"
#include "files/escaped_text.h"
#include "interpreter/game_interpreter.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "platform/system_services.h"
#include "text/text_codes.h"

namespace {

constexpr int32_t CHOICE_CODE = 102;

// The requester kind of a choice: the branch that gets the answer, its
// indent. A damaged command's negative indent names no branch, and handed
// over as -1 it would read as "nobody waits": the window would close
// without ever releasing the script.
constexpr int32_t NO_BRANCH_KIND = -2;

int32_t ChoiceRequesterKindOf(const EventCommand& command)
{
    return command.Indent >= 0 ? command.Indent : NO_BRANCH_KIND;
}

bool HandOverPending() { return !Display.MessageText.empty() || !Display.ChoiceText.empty(); }

// The message as plain text, copied only when the game asks for it.
void CopyToClipboard(const std::string& expanded)
{
    if (MainText_to_ClipBoard < 1 || ClipBoard_Use < 1) return;
    const std::string upToZero = expanded.substr(0, expanded.find('\0'));
    const std::string plain = StripEscapeCodes(upToZero);
    if (!plain.empty()) platform::SetClipboardText(plain);
}

} // namespace

bool Game_Interpreter::CommandShowMessage()
{
    if (HandOverPending()) return false;
    const std::string expanded = ExpandTextCodes(Text(0), mapEventId, commonEventId, mapId, false, true,
                                                 SystemState.messageTextSlot1, SystemState.messageTextSlot2, true);
    windowWait = true;
    Display.MessageRequesterKind = 1;
    MessageRequester = Serial();
    Display.MessageText = expanded.empty() ? std::string(" ") : expanded;
    Display.LastMessageText = expanded;
    CopyToClipboard(expanded);
    Display.MessageCloseRequest = 0;
    std::vector<EventCommand>* list = CommandList();
    const size_t next = static_cast<size_t>(pc) + 1;
    if (list && pc >= 0 && next < list->size() && (*list)[next].Code() == CHOICE_CODE) {
        const EventCommand choice = (*list)[next];
        pc = static_cast<int32_t>(next);
        Display.ChoiceFollowsMessage = 1;
        Display.ChoiceAnsweredForMessage = 0;
        if (!SetupChoices(choice)) Display.ChoiceFollowsMessage = 0;
    }
    return true;
}

bool Game_Interpreter::CommandChoice()
{
    if (HandOverPending()) return false;
    Display.ChoiceFollowsMessage = 0;
    Display.ChoiceAnsweredForMessage = 0;
    const EventCommand* current = CurrentCommand();
    if (current) SetupChoices(EventCommand(*current));
    return true;
}

bool Game_Interpreter::SetupChoices(const EventCommand& command)
{
    const int32_t packed = command.Number(1);
    Display.ChoiceCloseRequest = 0;
    Display.ChoiceCount = packed & 0xF;
    for (auto& text : Display.ChoiceTexts) text.clear();
    bool allEmpty = true;
    for (size_t i = 0; i < command.Strings.size(); ++i) {
        const std::string expanded = ExpandTextCodes(command.Strings[i], mapEventId, commonEventId, mapId);
        if (!expanded.empty()) allEmpty = false;
        Display.ChoiceText += expanded;
        Display.ChoiceText += '\n';
        // Beyond the tenth the texts reach the window only.
        if (i < Display.ChoiceTexts.size()) Display.ChoiceTexts[i] = expanded;
    }
    windowWait = true;
    Display.ChoiceCancelIndex = ((packed >> 4) & 0xF) - 2;
    Display.ChoiceKeyFlags = (packed >> 8) & 0xF;
    if (allEmpty) {
        Display.ChoiceCloseRequest = 1;
        Display.MessageCloseRequest = 0;
        Display.ChoiceText.clear();
        ChoiceRequester = Serial();
        Display.ChoiceRequesterKind = ChoiceRequesterKindOf(command);
        if (int32_t* slot = BranchSlot(command.Indent)) *slot = Display.ChoiceCancelIndex + 2;
        windowWait = false;
        return false;
    }
    Display.ChoiceRequesterKind = ChoiceRequesterKindOf(command);
    ChoiceRequester = Serial();
    return true;
}
