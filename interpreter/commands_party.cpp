// The party operation (270): the hero and the five followers as members
// 1-6, changed by their graphics; gathering, stepping together, showing,
// storing and restoring the party.
#include <cstdint>
#include <string>
#include <vector>

#include "core/error_message.h"
#include "files/text_markers.h"
#include "interpreter/game_interpreter.h"
#include "map/game_player.h"
#include "messages/system_message.h"
#include "picture/game_system_state.h"

namespace {

// Members are numbered 1 to MEMBERS: the hero first, then each follower.
constexpr int32_t MEMBERS = 1 + Game_Player::FOLLOWER_COUNT;
// Option bit: the name comes from argument 3 as a string operand instead of the command's text.
constexpr int32_t NAME_FROM_STRING_OPERAND = 0x100;
constexpr const char* ERROR_TEXT = "<<ERROR>>";

// These are the low four bits of argument 1; PARTY takes its sub-operation from bits 4-7.
enum Operation : int32_t { REMOVE = 0, INSERT = 1, REPLACE = 2, REMOVE_BY_NAME = 3, PARTY = 4 };
enum PartyOperation : int32_t {
    PACK = 0x00,
    CLEAR = 0x10,
    GATHER = 0x20,
    IN_STEP = 0x30,
    ON_TRAIL = 0x40,
    HIDE = 0x50,
    SHOW = 0x60,
    STORE = 0x70,
    RESTORE = 0x80,
    FOLLOW = 0x90,
    STAND = 0xA0,
};

// Member m (1-6): the hero, then the followers in order.
Game_Character& Member(int32_t m)
{
    // m must lie in 1 to MEMBERS, since anything else indexes outside followers; member 2 maps to
    // followers[0].
    return m == 1 ? static_cast<Game_Character&>(Hero) : Hero.followers[static_cast<size_t>(m - 2)];
}

// Internal backslash codes become backslashes, and any run of backslashes
// ends as one.
std::string PlainName(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (name.compare(i, BACKSLASH_MARKER.size(), BACKSLASH_MARKER) == 0) {
            c = '\\';
            i += BACKSLASH_MARKER.size() - 1;
        }
        // A backslash that follows another backslash is dropped, so a, two backslashes, b becomes
        // a, one backslash, b.
        if (c != '\\' || out.empty() || out.back() != '\\') out += c;
    }
    return out;
}

} // namespace

bool Game_Interpreter::CommandPartyOperation()
{
    // Every party operation makes the followers' sprites load their shadow
    // again, even one that changes nothing else.
    for (Game_Character& follower : Hero.followers) {
        // Only byte 0 is set; an empty vector is grown to one byte, and any further bytes stay as
        // they are.
        if (follower.shadowOptionBytes.empty()) follower.shadowOptionBytes.resize(1);
        follower.shadowOptionBytes[0] = static_cast<uint8_t>(SystemState.partyDisplayValue & 0xFF);
        follower.loadedShadowNumber = -1;
    }

    const int32_t option = Arg(1);
    const int32_t operation = option & 0xF;
    int32_t m = 0;
    // Only these three operations use a member number. Outside 1 to MEMBERS an error is shown and
    // nothing changes.
    if (operation == REMOVE || operation == INSERT || operation == REPLACE) {
        // Read once, so the check and the use see the same member.
        m = ReadOperand(Arg(2));
        if (m < 1) {
            ShowErrorMessage(GetSystemMessage("キャラ操作エラー：「0」人目以下の値が指定されました"),
                             GetSystemMessage("この指定は「1」人目以上でなければなりません"), FormatProcessingPoint());
            return true;
        }
        if (m > MEMBERS) {
            ShowErrorMessage(GetSystemMessage("キャラ操作エラー：「7」人目以上の値が指定されました"),
                             GetSystemMessage("この指定は「6」人目以下でなければなりません"), FormatProcessingPoint());
            return true;
        }
    }
    if (operation == REMOVE) {
        // Removing blanks the graphic; the later members do not move up.
        Member(m).SetGraphic("");
        return true;
    }

    std::string name;
    if (operation == INSERT || operation == REPLACE || operation == REMOVE_BY_NAME) {
        if (option & NAME_FROM_STRING_OPERAND) {
            name = ReadStringOperand(Arg(3));
            // If the string operand yields the error text, argument 3 is read as an operand and
            // its value is read as the string operand instead.
            if (name == ERROR_TEXT) name = ReadStringOperand(ReadOperand(Arg(3)));
        } else {
            name = Text(0);
        }
        // Every name is cleaned the same way whatever its source, so REMOVE_BY_NAME compares plain
        // names against the stored graphics.
        name = PlainName(name);
    }

    switch (operation) {
    case INSERT:
        // Shifts from the end down to m: with m = 2, member 3 takes member 2's graphic and so on,
        // and the last member's graphic is dropped.
        for (int32_t k = MEMBERS; k > m; --k) Member(k).SetGraphic(Member(k - 1).graphicName);
        Member(m).SetGraphic(name);
        break;
    case REPLACE: Member(m).SetGraphic(name); break;
    case REMOVE_BY_NAME:
        for (int32_t k = 1; k <= MEMBERS; ++k)
            if (Member(k).graphicName == name) Member(k).SetGraphic("");
        break;
    case PARTY:
        switch (option & 0xF0) {
        case PACK: {
            std::vector<std::string> kept;
            // Order is kept: graphics A, empty, B become A, B, then empties.
            for (int32_t k = 1; k <= MEMBERS; ++k)
                if (!Member(k).graphicName.empty()) kept.push_back(Member(k).graphicName);
            for (int32_t k = 1; k <= MEMBERS; ++k)
                Member(k).SetGraphic(static_cast<size_t>(k - 1) < kept.size() ? kept[static_cast<size_t>(k - 1)] : "");
            break;
        }
        case CLEAR:
            for (int32_t k = 1; k <= MEMBERS; ++k) Member(k).SetGraphic("");
            break;
        case GATHER: Hero.GatherFollowers(); break;
        case IN_STEP:
            Hero.inStep = 1;
            Hero.storedStepDirection = 0;
            break;
        case ON_TRAIL:
            Hero.inStep = 0;
            Hero.storedStepDirection = 0;
            break;
        case HIDE:
        case SHOW:
            // Only opacity changes; the graphics are kept.
            for (int32_t k = 1; k <= MEMBERS; ++k) Member(k).opacity = (option & 0xF0) == HIDE ? 0 : 255;
            break;
        case STORE:
            // Replaces the saved list with every member's graphic, empty ones included.
            SystemState.partyStrings.clear();
            for (int32_t k = 1; k <= MEMBERS; ++k) SystemState.partyStrings.push_back(Member(k).graphicName);
            break;
        case RESTORE:
            for (int32_t k = 1; k <= MEMBERS; ++k) {
                const size_t i = static_cast<size_t>(k - 1);
                // Missing entries give an empty graphic, so a restore with nothing stored clears
                // the party.
                Member(k).SetGraphic(i < SystemState.partyStrings.size() ? SystemState.partyStrings[i] : "");
            }
            break;
        // Only a flag in SystemState changes; the characters themselves are not touched here.
        case FOLLOW: SystemState.followersVisible = 1; break;
        case STAND: SystemState.followersVisible = 0; break;
        default: break;
        }
        break;
    default: break;
    }
    return true;
}
