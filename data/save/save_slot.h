#pragma once
// One whole game state in the form a save file stores, and the cache of
// such states that lets scripts read and change single variables of save
// files without reading and descrambling a file each time.
#include <any>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include "core/replay_record.h"
#include "data/database.h"
#include "data/variable_store.h"

inline constexpr uint8_t SAVE_MARKER = 25;
inline constexpr uint8_t SAVE_DATABASE_MARKER = 111;
inline constexpr int16_t SAVE_VERSION = 138;
inline constexpr int32_t SAVE_HEADER_BYTES = 20;

class SaveBuffer;

// The seven records of a slot. The map, system state, hero and pictures
// belong to the game-world layer above; their blocks keep what they need
// in `world`, which they own and fill.
struct SaveSlot {
    SaveSlot();

    VariableStore variables{VariableStore::Unloaded{}};
    Database database;
    ReplayRecord replay{ReplayRecord::Empty{}};
    // The random seed the variables block stores.
    int32_t seed = 0;
    // What special value 9,000,024 reads: 1 once the slot holds a file.
    int32_t saveDataFlag = 0;
    std::any world;
};

class SaveDataManager {
public:
    std::map<std::string, SaveSlot> cache;
    std::map<std::string, bool> upToDate;
    std::map<std::string, bool> missing;
    std::string currentFile;

    // Reads the save named by slot and base. Both flags false: a cache read
    // that answers from the cache when it can; apply: the state goes to the
    // running game; replay: a replay starts from the file.
    bool ReadSaveFile(int32_t slot, bool apply, bool replay, std::string base);
    // The same for a file already read into memory: every check, the
    // renames of a damaged or foreign file, the cache marks.
    bool ReadSaveImage(const std::string& path, std::vector<uint8_t> bytes, bool apply, bool replay);
    // Reads the title and the save version at the stream's position into
    // `storedTitle` and the stream's Version. False when either runs past
    // the data (a negative title length counts so; Overrun is set then) or
    // when the file belongs to another game or to a newer program; the
    // caller renames the file and says which.
    static bool CheckHeader(SaveBuffer& buffer, std::string& storedTitle);
    void Clear();
    // The slot filed under a resolved path, made on first use.
    SaveSlot& Entry(const std::string& path) { return cache[path]; }
};

extern SaveDataManager& SaveManager;

enum class SaveReadOutcome { Good, Silent, BadMarker, Damaged, OtherGame };

// What a parse learnt about the file beside the state it holds.
struct SaveImageFacts {
    std::array<uint8_t, SAVE_HEADER_BYTES> header{};
    std::string title;
    int16_t version = 0;
    bool utf8 = true;
    // False only when the seeds ask for a sum and the body's differs.
    bool checksumGood = true;
};

// Parses a whole file image into `slot`: markers, header, blocks, trailing
// rule, checksum. Touches neither the cache nor the disk, and no global
// unless apply.
SaveReadOutcome ParseSaveImage(std::vector<uint8_t> bytes, SaveSlot& slot, bool apply, SaveImageFacts& facts);

// The file image of a slot behind the given header: the seeds at 0, 3 and
// 9 scramble the body, the checksum, 'U' and 0 are stored, the other bytes
// stay as given. nullopt when a count does not fit its field.
std::optional<std::vector<uint8_t>> BuildSaveImage(const SaveSlot& slot,
                                                   const std::array<uint8_t, SAVE_HEADER_BYTES>& header);

// Writes the save named by slot and base; capture copies the running game
// into the file's cache entry first. True when written, and during replay
// playback (nothing is written then).
bool WriteSaveFile(int32_t slot, bool capture, std::string base);

// The file name a slot and base give ("%s%.2i.sav"; slot 0: the base).
std::string SaveFileName(int32_t slot, const std::string& base);

// What an applied load does with the slot that was read; registered from
// above (the running game's objects live there). Until then nothing.
void SetApplyLoadedSave(void (*apply)(SaveSlot& slot));
// Copies the running game into a slot; registered from above.
void SetCaptureRunningGame(void (*capture)(SaveSlot& slot));
