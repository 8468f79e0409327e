// Single variables of save files, read and written through the save cache
// so a script that reads many values of one file opens it once.
#include "data/save/save_slot.h"

#include <utility>

#include "core/error_message.h"
#include "files/game_folder.h"
#include "messages/system_message.h"

namespace {

// Self variables of the running event have no meaning inside a save.
bool IsRunningSelfVariable(int32_t reference) { return reference >= 1'600'000 && reference <= 1'699'999; }
bool IsRunningMapSelfVariable(int32_t reference) { return reference >= 1'100'000 && reference <= 1'199'999; }

bool RefusedNumber(int32_t reference) { return IsRunningSelfVariable(reference) || IsRunningMapSelfVariable(reference); }

// The entry a good cache read left for the file, or null.
SaveSlot* ReadIntoCache(int32_t slot, const std::string& base)
{
    const std::optional<std::string> path = SaveFilePath(slot, base);
    if (!path || !SaveManager.ReadSaveFile(slot, false, false, base)) return nullptr;
    SaveSlot& entry = SaveManager.Entry(*path);
    entry.LinkOwnSystemState();
    return &entry;
}

// The entry a write changes: the file's state when it could be read, a new
// empty state when no file is left at the path (never made, or set aside
// as damaged or foreign). A file that is there but could not be read is
// never replaced by an empty game: the write stops and says where.
SaveSlot* EntryToWrite(int32_t slot, const std::string& base)
{
    if (slot < 0) return nullptr;
    const std::optional<std::string> path = SavePathToWrite(slot, base);
    if (!path) return nullptr;
    SaveManager.ReadSaveFile(slot, false, false, base);
    SaveSlot& entry = SaveManager.Entry(*path);
    if (!SaveManager.upToDate[*path]) {
        if (FileExists(*path)) {
            ShowErrorMessage(
                GetSystemMessage("エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください"),
                *path, "");
            return nullptr;
        }
        // A new game's state; the replay record stays as the entry was made.
        ReplayRecord replay = std::move(entry.replay);
        entry = SaveSlot();
        entry.replay = std::move(replay);
    }
    entry.LinkOwnSystemState();
    return &entry;
}

} // namespace

int32_t ReadSaveNumber(int32_t slot, int32_t reference, std::string base)
{
    if (slot < 0 || RefusedNumber(reference)) return 0;
    SaveSlot* entry = ReadIntoCache(slot, base);
    return entry ? entry->variables.GetVariable(reference, &entry->database) : 0;
}

std::string ReadSaveString(int32_t slot, int32_t reference, std::string base)
{
    if (slot < 0) return GetSystemMessage("ERROR -1番目以下のデータを読みに行っています");
    if (IsRunningSelfVariable(reference)) return {};
    SaveSlot* entry = ReadIntoCache(slot, base);
    return entry ? entry->variables.GetStringVariable(reference, &entry->database) : std::string();
}

void WriteSaveNumber(int32_t slot, int32_t reference, int32_t value, std::string base)
{
    if (RefusedNumber(reference)) return;
    SaveSlot* entry = EntryToWrite(slot, base);
    if (!entry) return;
    entry->variables.SetVariable(reference, value, &entry->database);
    WriteSaveFile(slot, false, base);
}

void WriteSaveString(int32_t slot, int32_t reference, std::string value, std::string base)
{
    if (IsRunningSelfVariable(reference)) return;
    SaveSlot* entry = EntryToWrite(slot, base);
    if (!entry) return;
    entry->variables.SetStringVariable(reference, &entry->database, std::move(value));
    WriteSaveFile(slot, false, base);
}
