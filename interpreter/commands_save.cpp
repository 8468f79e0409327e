// Save data (220 save, load and replay; 221 read a variable of a save
// file; 222 write one): decode the file and the references, guard script
// file names, and hand the work to the save files.
#include "interpreter/game_interpreter.h"

#include "core/error_message.h"
#include "core/startup.h"
#include "data/save/save_slot.h"
#include "data/variable_store.h"
#include "files/path_utilities.h"
#include "files/text_markers.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"

namespace {

constexpr int32_t OP_SAVE = 0;
constexpr int32_t OP_LOAD = 1;
constexpr int32_t OP_REPLAY = 2;
constexpr const char* SLOT_BASE = "Save/SaveData";
constexpr int32_t REFERENCE_IS_OPERAND = 0x1;

// A script's file name: stored backslashes and doubled ones become one.
std::string ScriptFileName(const std::string& name)
{
    std::string once;
    for (size_t at = 0; at < name.size();) {
        if (name.compare(at, BACKSLASH_MARKER.size(), BACKSLASH_MARKER) == 0) {
            once += '\\';
            at += BACKSLASH_MARKER.size();
        } else {
            once += name[at++];
        }
    }
    std::string result;
    for (size_t at = 0; at < once.size(); ++at) {
        result += once[at];
        if (once[at] == '\\' && at + 1 < once.size() && once[at + 1] == '\\') ++at;
    }
    return result;
}

struct SaveFileChoice {
    int32_t slot = 0;
    std::string base;
};

// A name that would leave the game folder is refused before any file is
// touched.
bool Refused(const SaveFileChoice& file)
{
    if (file.slot != 0 || IsSafeRelativePath(file.base)) return false;
    ShowErrorMessage(GetSystemMessage("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"),
                     file.base, FormatProcessingPoint());
    return true;
}

SaveFileChoice ChooseByNumberReference(Game_Interpreter& in)
{
    const int32_t operand = in.Arg(2);
    if (Variables.IsNumberReference(operand)) return {in.ReadOperand(operand), SLOT_BASE};
    return {0, ScriptFileName(in.ReadStringOperand(operand))};
}

// The reference inside the save: argument 3, or the value it names.
int32_t ReferenceInSave(Game_Interpreter& in)
{
    const bool indirect = in.ArgCount() >= 5 && (in.Arg(4) & REFERENCE_IS_OPERAND) != 0;
    return indirect ? in.ReadOperand(in.Arg(3)) : in.Arg(3);
}

} // namespace

bool Game_Interpreter::CommandSaveLoad()
{
    // A text read first: what names no text reads "<<ERROR>>" and is a
    // slot number.
    SaveFileChoice file;
    const std::string name = ReadStringOperand(Arg(2));
    if (name == "<<ERROR>>")
        file = {ReadOperand(Arg(2)), SLOT_BASE};
    else
        file = {0, ScriptFileName(name)};
    if (Refused(file)) return true;
    switch (Arg(1)) {
    case OP_SAVE:
        WriteSaveFile(file.slot, true, file.base);
        break;
    case OP_LOAD:
        // The running game is replaced at the end of the frame; until then
        // nothing runs on, and the main interpreter is idle after it.
        if (SaveManager.ReadSaveFile(file.slot, true, false, file.base)) {
            SaveLoadedThisFrame = 1;
            SystemState.mainInterpreter.StopRun();
        }
        break;
    case OP_REPLAY:
        if (SaveManager.ReadSaveFile(file.slot, false, true, file.base)) {
            SaveLoadedThisFrame = 1;
            // The replay plays from the title set-up on.
            Display.SceneState = 0;
        }
        break;
    default:
        break;
    }
    return true;
}

bool Game_Interpreter::CommandReadSaveData()
{
    const SaveFileChoice file = ChooseByNumberReference(*this);
    const int32_t reference = ReferenceInSave(*this);
    if (Refused(file)) return true;
    const int32_t target = Arg(1);
    if (Variables.IsNumberReference(target))
        WriteVariable(target, ReadSaveNumber(file.slot, reference, file.base));
    else
        WriteStringVariable(target, ReadSaveString(file.slot, reference, file.base));
    return true;
}

bool Game_Interpreter::CommandWriteSaveData()
{
    const SaveFileChoice file = ChooseByNumberReference(*this);
    const int32_t reference = ReferenceInSave(*this);
    if (Refused(file)) return true;
    const int32_t source = Arg(1);
    if (Variables.IsNumberReference(source))
        WriteSaveNumber(file.slot, reference, ReadOperand(source), file.base);
    else
        WriteSaveString(file.slot, reference, ReadStringOperand(source), file.base);
    return true;
}
