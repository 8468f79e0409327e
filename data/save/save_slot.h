#pragma once
// One whole game state in the form a save file stores, and the cache of
// such states that lets scripts read and change single variables of save
// files without reading and descrambling a file each time.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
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
class Game_SystemState;

// The game world's part of a slot, of a type the layer above defines. A
// copy copies it; a move uses the world's own move, which hands its
// containers over and copies the system state (that has no moves), so a
// slot moved from keeps its system state.
class SlotWorldHolder {
public:
    struct Part {
        virtual ~Part() = default;
        virtual std::unique_ptr<Part> Copy() const = 0;
        virtual std::unique_ptr<Part> Take() = 0;
    };

    SlotWorldHolder() = default;
    SlotWorldHolder(const SlotWorldHolder& other) : part_(other.part_ ? other.part_->Copy() : nullptr) {}
    SlotWorldHolder(SlotWorldHolder&& other) noexcept : part_(other.part_ ? other.part_->Take() : nullptr) {}
    SlotWorldHolder& operator=(const SlotWorldHolder& other)
    {
        if (this != &other) part_ = other.part_ ? other.part_->Copy() : nullptr;
        return *this;
    }
    SlotWorldHolder& operator=(SlotWorldHolder&& other) noexcept
    {
        if (this != &other) part_ = other.part_ ? other.part_->Take() : nullptr;
        return *this;
    }
    ~SlotWorldHolder() = default;

    template <class T>
    T* Find() const
    {
        return dynamic_cast<T*>(part_.get());
    }
    template <class T>
    T& Emplace()
    {
        part_ = std::make_unique<T>();
        return static_cast<T&>(*part_);
    }

private:
    std::unique_ptr<Part> part_;
};

// The seven records of a slot. The map, system state, hero and pictures
// belong to the game-world layer above; their blocks keep what they need
// in `world`, which they own and fill.
struct SaveSlot {
    SaveSlot();

    // Reads the blocks at the stream's position, in file order. apply
    // false: into this slot, nothing else changes. apply true: the running
    // game is reset first, the blocks are read with apply, and what they
    // hold becomes the running game. Damage shows afterwards in the
    // stream's Overrun and position, which the caller tests.
    bool ApplySaveSlot(SaveBuffer& buffer, bool apply);
    // Every operation on a slot ends here: the variables read special
    // values through the slot's own system state, never a copied link.
    void LinkOwnSystemState();

    // Sized by the running game's common events and system database, so
    // a save of a game that has grown since reads into the game's sizes.
    VariableStore variables;
    Database database;
    // Starts with the seed of the moment the slot is made; only a file
    // that holds replay data replaces it.
    ReplayRecord replay;
    // The random seed the variables block stores.
    int32_t seed = 0;
    // What special value 9,000,024 reads: 1 once the slot holds a file.
    int32_t saveDataFlag = 0;
    // The file held replay data (flag 1): only then does a load replace
    // the running game's replay record.
    bool replayRead = false;
    SlotWorldHolder world;
};

// A load that passed every check and waits for the end of the frame: the
// running game is replaced only once no interpreter of the frame runs.
struct PendingLoad {
    int32_t slot = 0;
    std::string path;
    std::vector<uint8_t> image;
};

class SaveDataManager {
public:
    std::map<std::string, SaveSlot> cache;
    std::map<std::string, bool> upToDate;
    std::map<std::string, bool> missing;
    std::string currentFile;
    std::optional<PendingLoad> pendingLoad;

    // Reads the save named by slot and base. Both flags false: a cache read
    // that answers from the cache when it can; apply: the state goes to the
    // running game; replay: a replay starts from the file.
    bool ReadSaveFile(int32_t slot, bool apply, bool replay, std::string base);
    // The same for a file already read into memory: every check, the
    // renames of a damaged or foreign file, the cache marks.
    // With apply the checked image waits in `pendingLoad` for
    // ApplyPendingLoad; the running game is untouched.
    bool ReadSaveImage(const std::string& path, std::vector<uint8_t> bytes, bool apply, bool replay,
                       int32_t slot = 0);
    // Reads the title and the save version at the stream's position into
    // `storedTitle` and the stream's Version. False when either runs past
    // the data (a negative title length counts so; Overrun is set then) or
    // when the file belongs to another game or to a newer program; the
    // caller renames the file and says which.
    static bool CheckHeader(SaveBuffer& buffer, std::string& storedTitle);
    // Empties the cache and its marks (a pending load stays).
    void Clear();
    // Replaces the running game by the pending load, if any: the reset,
    // the blocks, the last save slot, an empty cache. False when none was
    // pending or the image no longer parses.
    bool ApplyPendingLoad();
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

// The folder of the numbered saves, in the game folder.
inline constexpr const char* SAVE_FOLDER = "Save";

// Removes the temporary files that writes killed half-way left in the
// save folder (a link there is not followed); start-up and every failed
// save write call it, so a crash's leftovers never fill the disk.
void RemoveStaleSaveTemporaries();

// Writes the save named by slot and base; capture copies the running game
// into the file's cache entry first. True when written, and during replay
// playback (nothing is written then).
bool WriteSaveFile(int32_t slot, bool capture, std::string base);

// The file name a slot and base give ("%s%.2i.sav"; slot 0: the base).
std::string SaveFileName(int32_t slot, const std::string& base);
// The resolved path the reader and the cache use; nothing for a slot
// below 0 or a name outside the game folder.
std::optional<std::string> SaveFilePath(int32_t slot, const std::string& base);
// The path a write of the save goes to (a slot below 0 too). A name that
// resolution refuses (a link out of the game folder on its way) is
// reported as a file that may not be written, as one behind a dangling link
// is; an empty or absolute name names no file and says nothing.
std::optional<std::string> SavePathToWrite(int32_t slot, const std::string& base);

// What a load does to the running game, registered from above (its
// objects live there): the reset before the blocks are read, and making
// the read slot the running game. The slot's own system state lives in its
// world; `slotSystemState` finds it.
struct LoadHooks {
    void (*resetRunningGame)() = nullptr;
    void (*installSlot)(SaveSlot& slot) = nullptr;
    Game_SystemState* (*slotSystemState)(SaveSlot& slot) = nullptr;
    // The running game's last save slot (special value 25).
    void (*setLastSaveSlot)(int32_t slot) = nullptr;
};
LoadHooks& GetLoadHooks();

// Single variables of save files, through the save cache: the reads answer
// 0 or "" for whatever the file cannot give; the writes make the file when
// it does not exist and change nothing when it exists but cannot be read.
int32_t ReadSaveNumber(int32_t slot, int32_t reference, std::string base);
std::string ReadSaveString(int32_t slot, int32_t reference, std::string base);
void WriteSaveNumber(int32_t slot, int32_t reference, int32_t value, std::string base);
void WriteSaveString(int32_t slot, int32_t reference, std::string value, std::string base);
// Copies the running game into a slot; registered from above.
void SetCaptureRunningGame(void (*capture)(SaveSlot& slot));
