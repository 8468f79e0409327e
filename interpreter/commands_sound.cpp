// The sound command (140): plays, stops, loads ahead and releases sounds of
// the three sound lists, by number, by a variable's number or by file name.
// The sound manager does the work and reports what goes wrong.
#include "interpreter/game_interpreter.h"
#include "sound/sound_manager.h"
#include "text/text_codes.h"

namespace {

enum SoundOperation { PLAY = 0, LOAD = 1, UNLOAD = 2, RELEASE_UNUSED = 3 };
enum NumberSource { FROM_COMMAND = 0, FROM_OPERAND = 1, FROM_FILE_NAME = 2 };
// From a variable: play and load leave it alone.
constexpr int32_t NO_SOUND = -2;
constexpr int32_t NO_SE_TAG = -1;

int32_t PercentOr100(int32_t v) { return v == 0 ? 100 : v; }

} // namespace

// Every value but the bit word is an operand, read when it is used and in
// this order: a value drawn from the random range is drawn the same number
// of times as the game expects.
bool Game_Interpreter::CommandSound()
{
    const auto bits = static_cast<uint32_t>(Arg(1));
    const int operation = static_cast<int>(bits & 0xF);
    const int type = static_cast<int>((bits >> 4) & 0xF);
    const int source = static_cast<int>((bits >> 24) & 0xF);
    int32_t number = source == FROM_COMMAND ? static_cast<int32_t>((bits >> 8) & 0xFFFF) : -1;
    const int32_t start = ArgCount() >= 5 ? ReadOperand(Arg(4)) : 0;

    if (source == FROM_OPERAND) {
        number = ReadOperand(Arg(3));
        if (operation == UNLOAD && number == -1) return true;
    } else if (source == FROM_FILE_NAME) {
        const std::string name =
            MarkersToEscapeText(ExpandTextCodes(Text(0), mapEventId, commonEventId, mapId, true));
        const int32_t volume = PercentOr100(ReadOperand(Arg(5)));
        const int32_t frequency = PercentOr100(ReadOperand(Arg(6)));
        const int32_t loop = type == SOUND_BGM || type == SOUND_BGS ? ReadOperand(Arg(7)) : 0;
        number = MainSoundManager.PlayByName(type, ReadOperand(Arg(2)), loop, volume, frequency, start, name);
        if (number == PLAY_BY_NAME_DONE) return true;
    }

    switch (operation) {
    case PLAY:
        if (number != NO_SOUND) {
            const int32_t tag = ArgCount() >= 8 && type == SOUND_SE ? ReadOperand(Arg(7)) : NO_SE_TAG;
            MainSoundManager.Play(type, number, ReadOperand(Arg(2)), start, tag);
        }
        break;
    case LOAD:
        if (number != NO_SOUND) MainSoundManager.LoadByIndex(type, number);
        break;
    case UNLOAD: MainSoundManager.UnloadByIndex(type, number); break;
    case RELEASE_UNUSED: MainSoundManager.ReleaseSounds(false); break;
    default: break;
    }
    return true;
}
