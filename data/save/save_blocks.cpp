#include "data/save/save_blocks.h"

#include <algorithm>
#include "core/random.h"
#include "data/common_event.h"
#include "data/replay_block.h"
#include "data/save/save_slot.h"
#include "files/encoding.h"

namespace {

// Counts the save format caps: more sets or common-event rows than this
// is damage, not a game.
constexpr int32_t MAX_NUMBER_SETS = 9'999;
constexpr int32_t MAX_COMMON_ROWS = 10'000;
constexpr int32_t COMMON_SELF_NUMBERS = 100;
constexpr int32_t COMMON_SELF_STRINGS = 5;

std::string (*textMarkerUpgrade)(std::string) = nullptr;

// A count that promises more entries than the bytes left could hold (each
// entry takes at least `entryBytes`) is damage; refusing it before any
// resize keeps a damaged save from exhausting memory.
bool CountFits(SaveBuffer& buffer, int64_t count, int64_t entryBytes)
{
    if (count < 0) return false;
    if (count * entryBytes > int64_t{buffer.Size} - buffer.Position) {
        buffer.Overrun = 1;
        return false;
    }
    return true;
}

bool ReadCount(SaveBuffer& buffer, int32_t& count, int64_t entryBytes)
{
    return buffer.ReadInt32(count) && CountFits(buffer, count, entryBytes);
}

bool ReadInts(SaveBuffer& buffer, std::vector<int32_t>& values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!buffer.ReadInt32(values[i])) return false;
    return true;
}

bool WriteNothing(SaveBuffer&, const SaveSlot&) { return true; }
bool ReadNothing(SaveBuffer&, SaveSlot&, bool) { return true; }

// Until the picture subsystem installs its block: the int16 count and no
// pictures.
bool WriteNoPictures(SaveBuffer& buffer, const SaveSlot&)
{
    buffer.WriteInt16(0);
    return true;
}

bool ReadNoPictures(SaveBuffer& buffer, SaveSlot&, bool)
{
    int16_t count = 0;
    if (!buffer.ReadInt16(count)) return false;
    // Pictures need their reader; without one they cannot be skipped.
    return count == 0;
}

bool WriteReplayFlag(SaveBuffer& buffer, const SaveSlot&)
{
    buffer.WriteInt8(0);
    return true;
}

bool ReadReplaySaveBlock(SaveBuffer& buffer, SaveSlot& slot, bool)
{
    slot.replayRead = buffer.Position < buffer.Size && buffer.Data[static_cast<size_t>(buffer.Position)] == 1;
    return ReadReplayBlock(buffer, slot.replay);
}

constexpr std::array<SaveBlock, 7> DEFAULT_BLOCKS = {{
    {"map", WriteNothing, ReadNothing},
    {"systemState", WriteNothing, ReadNothing},
    {"variables", WriteVariablesBlock, ReadVariablesBlock},
    {"hero", WriteNothing, ReadNothing},
    {"pictures", WriteNoPictures, ReadNoPictures},
    {"database", WriteDatabaseBlock, ReadDatabaseBlock},
    {"replay", WriteReplayFlag, ReadReplaySaveBlock},
}};

std::array<SaveBlock, 7> blocks = DEFAULT_BLOCKS;

void WriteText(SaveBuffer& buffer, const std::string& text) { buffer.WriteString(text, 4); }

} // namespace

std::array<SaveBlock, 7>& SaveBlocks() { return blocks; }
void ResetSaveBlocks() { blocks = DEFAULT_BLOCKS; }

void SetSaveTextMarkerUpgrade(std::string (*upgrade)(std::string text)) { textMarkerUpgrade = upgrade; }

namespace {

// A save text whose length field has `lengthBytes` bytes: in the game's
// code page when the body is not UTF-8, old markers upgraded below 125.
bool ReadText(SaveBuffer& buffer, int lengthBytes, std::string& text)
{
    if (!buffer.ReadString(lengthBytes, text)) return false;
    if (!buffer.Utf8) text = CodePageToUtf8KeepEscapes(std::move(text), std::string(GameLocaleName()));
    if (buffer.Version < 125 && textMarkerUpgrade) text = textMarkerUpgrade(std::move(text));
    return true;
}

// Database row texts kept their 4-byte length through every version.
constexpr int ROW_TEXT_LENGTH_BYTES = 4;

} // namespace

bool ReadSaveText(SaveBuffer& buffer, std::string& text)
{
    return ReadText(buffer, buffer.Version < 111 ? 2 : 4, text);
}

// ---- variables ---------------------------------------------------------------

bool WriteVariablesBlock(SaveBuffer& buffer, const SaveSlot& slot)
{
    const VariableStore& v = slot.variables;
    buffer.WriteInt32(slot.seed);
    buffer.WriteInt32(static_cast<int32_t>(v.mapSelfVariables.size()));
    for (const auto& map : v.mapSelfVariables) {
        buffer.WriteInt32(static_cast<int32_t>(map.size()));
        for (const auto& event : map) {
            // The count field is one byte: a longer list is written as the
            // values the byte announces, so the reader stays in step.
            const size_t count = std::min<size_t>(event.size(), 0xFF);
            buffer.WriteInt8(static_cast<int32_t>(count));
            for (size_t i = 0; i < count; ++i) buffer.WriteInt32(event[i]);
        }
    }
    buffer.WriteInt32(static_cast<int32_t>(v.numberSets.size()));
    for (const auto& set : v.numberSets) {
        buffer.WriteInt32(static_cast<int32_t>(set.size()));
        for (int32_t value : set) buffer.WriteInt32(value);
    }
    buffer.WriteInt32(static_cast<int32_t>(v.stringVariables.size()));
    for (const auto& text : v.stringVariables) WriteText(buffer, text);
    buffer.WriteInt32(static_cast<int32_t>(v.commonSelfNumbers.size()));
    for (const auto& row : v.commonSelfNumbers) {
        const size_t count = std::min<size_t>(row.size(), 0xFF);
        buffer.WriteInt8(static_cast<int32_t>(count));
        for (size_t i = 0; i < count; ++i) buffer.WriteInt32(row[i]);
    }
    buffer.WriteInt32(static_cast<int32_t>(v.commonSelfStrings.size()));
    for (const auto& row : v.commonSelfStrings) {
        const size_t count = std::min<size_t>(row.size(), 0xFF);
        buffer.WriteInt8(static_cast<int32_t>(count));
        for (size_t i = 0; i < count; ++i) WriteText(buffer, row[i]);
    }
    return true;
}

bool ReadVariablesBlock(SaveBuffer& buffer, SaveSlot& slot, bool apply)
{
    VariableStore& v = slot.variables;
    int32_t seed = 0;
    if (!buffer.ReadInt32(seed)) return false;
    slot.seed = seed;
    if (apply) GenerateRandom(2, seed);

    int32_t maps = 0;
    if (!ReadCount(buffer, maps, 4)) return false;
    v.mapSelfVariables.resize(static_cast<size_t>(maps));
    for (auto& map : v.mapSelfVariables) {
        int32_t events = 0;
        if (!ReadCount(buffer, events, 1)) return false;
        map.resize(static_cast<size_t>(events));
        for (auto& event : map) {
            uint8_t count = 0;
            if (!buffer.ReadInt8(count) || !CountFits(buffer, count, 4)) return false;
            event.resize(count);
            if (!ReadInts(buffer, event, count)) return false;
        }
    }

    int32_t sets = 0;
    if (!buffer.ReadInt32(sets) || sets < 0 || sets > MAX_NUMBER_SETS || !CountFits(buffer, sets, 4)) return false;
    v.numberSets.resize(static_cast<size_t>(sets));
    for (auto& set : v.numberSets) {
        int32_t count = 0;
        if (!ReadCount(buffer, count, 4)) return false;
        // A store sized by the current system database keeps its sizes
        // when the save holds fewer variables.
        if (set.size() < static_cast<size_t>(count)) set.resize(static_cast<size_t>(count));
        if (!ReadInts(buffer, set, static_cast<size_t>(count))) return false;
        std::fill(set.begin() + count, set.end(), 0);
    }

    const int64_t textBytes = buffer.Version < 111 ? 2 : 4;
    int32_t strings = 0;
    if (!ReadCount(buffer, strings, textBytes)) return false;
    if (v.stringVariables.size() < static_cast<size_t>(strings)) v.stringVariables.resize(static_cast<size_t>(strings));
    for (int32_t i = 0; i < strings; ++i)
        if (!ReadSaveText(buffer, v.stringVariables[static_cast<size_t>(i)])) return false;
    std::fill(v.stringVariables.begin() + strings, v.stringVariables.end(), std::string());

    const size_t commonEvents = CommonEventList.size();
    int32_t numberRows = 0;
    if (!buffer.ReadInt32(numberRows) || numberRows < 0 || numberRows > MAX_COMMON_ROWS ||
        !CountFits(buffer, numberRows, 1))
        return false;
    v.commonSelfNumbers.resize(std::max(commonEvents, static_cast<size_t>(numberRows)));
    for (size_t r = static_cast<size_t>(numberRows); r < v.commonSelfNumbers.size(); ++r)
        v.commonSelfNumbers[r].resize(COMMON_SELF_NUMBERS);
    for (int32_t r = 0; r < numberRows; ++r) {
        auto& row = v.commonSelfNumbers[static_cast<size_t>(r)];
        uint8_t count = 0;
        if (!buffer.ReadInt8(count) || !CountFits(buffer, count, 4)) return false;
        row.resize(count);
        if (!ReadInts(buffer, row, count)) return false;
    }

    int32_t textRows = 0;
    if (!buffer.ReadInt32(textRows) || textRows < 0 || textRows > MAX_COMMON_ROWS || !CountFits(buffer, textRows, 1))
        return false;
    v.commonSelfStrings.resize(std::max(commonEvents, static_cast<size_t>(textRows)));
    for (size_t r = static_cast<size_t>(textRows); r < v.commonSelfStrings.size(); ++r)
        v.commonSelfStrings[r].resize(COMMON_SELF_STRINGS);
    for (int32_t r = 0; r < textRows; ++r) {
        auto& row = v.commonSelfStrings[static_cast<size_t>(r)];
        uint8_t count = 0;
        if (!buffer.ReadInt8(count) || !CountFits(buffer, count, textBytes)) return false;
        row.assign(count, std::string());
        for (auto& text : row)
            if (!ReadSaveText(buffer, text)) return false;
    }
    return true;
}

// ---- changeable database -----------------------------------------------------

namespace {

void WriteTypeBlock(SaveBuffer& buffer, const DatabaseTypeData& type)
{
    buffer.WriteInt32(-2);
    buffer.WriteInt32(type.dataNameMode);
    buffer.WriteInt32(static_cast<int32_t>(type.itemCodes.size()));
    for (int32_t code : type.itemCodes) buffer.WriteInt32(code);
    const size_t c = static_cast<size_t>(type.NumberCount());
    const size_t s = static_cast<size_t>(type.StringCount());
    buffer.WriteInt32(static_cast<int32_t>(type.rows.size()));
    static const std::string EMPTY;
    // Short rows are written filled up (zeros, empty texts), so every row
    // has the cells its codes promise; the slot itself is left as it is.
    for (const auto& row : type.rows) {
        for (size_t i = 0; i < c; ++i) buffer.WriteInt32(i < row.numbers.size() ? row.numbers[i] : 0);
        for (size_t i = 0; i < s; ++i) WriteText(buffer, i < row.strings.size() ? row.strings[i] : EMPTY);
    }
}

bool ReadTypeBlock(SaveBuffer& buffer, DatabaseTypeData& type)
{
    int32_t marker = 0;
    if (!buffer.ReadInt32(marker)) return false;
    int32_t items = 0;
    if (marker <= -2 && !buffer.ReadInt32(type.dataNameMode)) return false;
    if (marker < 0) {
        if (!ReadCount(buffer, items, 4)) return false;
    } else {
        items = marker;
        if (!CountFits(buffer, items, 4)) return false;
    }
    type.itemCodes.assign(static_cast<size_t>(items), 0);
    if (!ReadInts(buffer, type.itemCodes, static_cast<size_t>(items))) return false;
    const int32_t c = type.NumberCount(), s = type.StringCount();
    const int64_t rowBytes = int64_t{c} * 4 + int64_t{s} * ROW_TEXT_LENGTH_BYTES;
    int32_t rows = 0;
    if (!buffer.ReadInt32(rows) || rows < 0 || !CountFits(buffer, rows, std::max<int64_t>(rowBytes, 1)))
        return false;
    type.rows.assign(static_cast<size_t>(rows), DatabaseRow());
    for (auto& row : type.rows) {
        row.numbers.assign(static_cast<size_t>(c), 0);
        if (!ReadInts(buffer, row.numbers, static_cast<size_t>(c))) return false;
        row.strings.assign(static_cast<size_t>(s), std::string());
        for (auto& text : row.strings)
            if (!ReadText(buffer, ROW_TEXT_LENGTH_BYTES, text)) return false;
    }
    return true;
}

// The items' kinds (1 number, 2 text) as AssignItemIds takes them.
std::vector<uint8_t> KindBytes(const std::vector<int32_t>& kinds)
{
    return std::vector<uint8_t>(kinds.begin(), kinds.end());
}

} // namespace

bool WriteDatabaseBlock(SaveBuffer& buffer, const SaveSlot& slot)
{
    buffer.WriteInt8(SAVE_DATABASE_MARKER);
    buffer.WriteInt32(static_cast<int32_t>(slot.database.typeData.size()));
    for (const auto& type : slot.database.typeData) WriteTypeBlock(buffer, type);
    return true;
}

bool ReadDatabaseBlock(SaveBuffer& buffer, SaveSlot& slot, bool)
{
    Database& db = slot.database;
    uint8_t marker = 0;
    int32_t types = 0;
    // The marker's value is never examined.
    if (!buffer.ReadInt8(marker) || !buffer.ReadInt32(types)) return false;
    // Every type block takes at least its layout marker and row count.
    if (!CountFits(buffer, types, 8)) return false;
    db.typeData.assign(static_cast<size_t>(types), DatabaseTypeData());
    for (auto& type : db.typeData)
        if (!ReadTypeBlock(buffer, type)) return false;

    // The type definitions are the game's current ones, as the changeable
    // database was loaded.
    db.typeDefs = ChangeableDatabase.typeDefs;
    db.loadedFormatVersion = ChangeableDatabase.loadedFormatVersion;
    db.loadedUtf8 = ChangeableDatabase.loadedUtf8;
    if (types < 1) return true;
    const auto& kinds = ChangeableDatabaseLoadedItemKinds;
    const auto& defaults = ChangeableDatabaseLoadedItemDefaults;
    const int32_t gameTypes = static_cast<int32_t>(db.typeDefs.size());
    // Types the game gained since the save: the load-time codes and one
    // row of the load-time defaults, so every cell matches its code.
    for (int32_t t = types; t < gameTypes; ++t) {
        DatabaseTypeData added;
        added.itemCodes.clear();
        added.rows.assign(1, DatabaseRow());
        added.rows[0].strings.clear();
        db.typeData.push_back(std::move(added));
        db.SetDataCount(t, 1);
        if (static_cast<size_t>(t) < kinds.size()) {
            const auto& k = kinds[static_cast<size_t>(t)];
            db.AssignItemIds(t, KindBytes(k), static_cast<int32_t>(k.size()),
                             static_cast<size_t>(t) < defaults.size() ? defaults[static_cast<size_t>(t)]
                                                                      : std::vector<int32_t>());
        }
    }
    // Items the game gained since the save: codes, and cells of their
    // defaults in every row.
    for (int32_t t = 0; t < std::min<int32_t>(types, gameTypes); ++t) {
        if (static_cast<size_t>(t) >= kinds.size()) break;
        const auto& k = kinds[static_cast<size_t>(t)];
        if (k.size() > db.typeData[static_cast<size_t>(t)].itemCodes.size())
            db.AssignItemIds(t, KindBytes(k), static_cast<int32_t>(k.size()),
                             static_cast<size_t>(t) < defaults.size() ? defaults[static_cast<size_t>(t)]
                                                                      : std::vector<int32_t>());
    }
    return true;
}
