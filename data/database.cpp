/*
 * Loads the three game databases from their ".dat" and ".project" images and serves checked cell,
 * name and resize operations on them. LoadImages first parses the ".dat" into typeData, which
 * holds rows of number and text cells addressed through each type's item codes. Only after that
 * succeeds does it parse the ".project" into typeDefs, which holds the type, row and item names
 * and the item defaults. A damaged image is reported and the load returns false. Number and text
 * reads go through CheckCell. BuildDatabaseNameMaps, run after the loads, links the databases for
 * GetDataName and builds name-to-index maps that ShiftDatabaseNameIndices renumbers when rows
 * move.
 */
#include "data/database.h"

#include <algorithm>
#include <cstdlib>

#include "core/error_message.h"
#include "core/startup.h"
#include "data/data_read_buffer.h"
#include "data/broken_data_file.h"
#include "data/database_index.h"
#include "files/data_file.h"
#include "files/data_file_scramble.h"
#include "messages/system_message.h"
#include "platform/dialog.h"
#include "platform/process.h"
#include "platform/window.h"

using database_index::Has;
using database_index::Index;

namespace {

// Rows without any cell take no bytes in the file, so their count cannot be
// checked against the bytes left; this bounds what such counts allocate,
// for all the types of one file together.
constexpr int64_t MAX_EMPTY_ROWS = 1000000;

// The version byte both opens and closes the ".dat"; only these three values are accepted at
// either place.
bool IsFormatVersion(int32_t value) { return value == 0xC0 || value == 0xC1 || value == 0xC2; }

[[noreturn]] void FailToOpen(const std::string& path)
{
    // Never returns: after the message box the program shuts down and exits with status 1, so
    // LoadFiles can take the file's bytes right after the check.
    platform::ShowMessageBox(
        FormatSystemMessage("データベースファイル読み込みに失敗、強制終了します。\n\r\n\r%s\r\nのファイルがあるか確認してください",
                            path),
        GetSystemMessage("読み込みエラー"));
    platform::ShutDown();
    platform::ExitProcess(1);
}

void ShowDamaged(const std::string& baseName)
{
    platform::ShowMessageBox(
        FormatSystemMessage("データベースファイル\n%sが\n破損しているか、バージョンが古い可能性があります。", baseName),
        "MsgBox");
}

} // namespace

void ReportMissingDatabaseType(int32_t t)
{
    ShowErrorMessage(FormatSystemMessage("このDBにタイプ%dは存在しません、対象DBを間違えていないかご確認下さい", t),
                     FormatProcessingPoint(), "");
}

// ---- records -------------------------------------------------------------

bool DatabaseRow::Read(DataReadBuffer& in, int32_t numberCount, int32_t stringCount)
{
    // Each count is checked against the bytes left, at least 4 per number and per text length,
    // before a vector is sized from it.
    in.CheckCount(numberCount, 4);
    numbers.resize(Index(numberCount));
    for (auto& n : numbers) n = in.ReadInt32();
    in.CheckCount(stringCount, 4);
    // Fresh, so a row without texts keeps no allocation of its default.
    strings = std::vector<std::string>(Index(stringCount));
    for (auto& s : strings) s = in.ReadString();
    return true;
}

int32_t DatabaseTypeData::NumberCount() const
{
    // An item counts as a number or text cell by the range of its code, 1000 to 1999 or 2000 to
    // 2999; any other code counts as neither.
    return static_cast<int32_t>(std::count_if(itemCodes.begin(), itemCodes.end(), IsNumberItemCode));
}

int32_t DatabaseTypeData::StringCount() const
{
    return static_cast<int32_t>(std::count_if(itemCodes.begin(), itemCodes.end(), IsStringItemCode));
}

bool DatabaseTypeData::Read(DataReadBuffer& in)
{
    // A type read on its own gets the whole empty-row budget; LoadImages instead shares one budget
    // over all types of a file.
    int64_t emptyRowsLeft = MAX_EMPTY_ROWS;
    return Read(in, emptyRowsLeft);
}

bool DatabaseTypeData::Read(DataReadBuffer& in, int64_t& emptyRowsLeft)
{
    int32_t v = in.ReadInt32();
    int32_t n = v;
    // A negative first value is a marker, not a count: -1 is followed by the item count, and -2 or
    // lower by dataNameMode and then the item count; for example -2, 3, 5 gives mode 3 and 5
    // items.
    if (v < 0) {
        if (v <= -2) dataNameMode = in.ReadInt32();
        n = in.ReadInt32();
    }
    in.CheckCount(n, 4);
    itemCodes.resize(Index(n));
    for (auto& code : itemCodes) code = in.ReadInt32();
    const int32_t c = NumberCount(), s = StringCount();
    int32_t r = in.ReadInt32();
    // Each row stores 4 bytes per number and at least a 4-byte length per text, and int64 keeps
    // the sum from overflowing; 3 numbers and 2 texts give 20 bytes, so 100 bytes left allow up to
    // 5 rows.
    const int64_t rowBytes = 4 * (static_cast<int64_t>(c) + s);
    if (rowBytes > 0) {
        in.CheckCount(r, rowBytes);
    } else {
        // A row of an item-less type takes no bytes, so its count is charged to emptyRowsLeft
        // instead; with 1000000 left, types of 600000 and then 500000 empty rows fail on the
        // second.
        if (r < 0 || r > emptyRowsLeft) DataReadBuffer::Damaged("row count");
        emptyRowsLeft -= r;
    }
    rows = std::vector<DatabaseRow>(Index(r));
    // Every row has the same c numbers and s texts, counted from the item codes just read.
    for (auto& row : rows) row.Read(in, c, s);
    return true;
}

bool DatabaseTypeDef::Read(DataReadBuffer& in, int32_t formatVersion)
{
    name = in.ReadString();
    int32_t n = in.ReadInt32();
    in.CheckCount(n, 4);
    itemNames.resize(Index(n));
    for (auto& s : itemNames) s = in.ReadString();
    // Every item starts with default 0, which it keeps when the defaults list further on is
    // shorter than n, or absent as in version 0xC0.
    itemDefaults.assign(Index(n), 0);
    int32_t d = in.ReadInt32();
    in.CheckCount(d, 4);
    dataNames.resize(Index(d));
    for (auto& s : dataNames) s = in.ReadString();
    // The note is read only to move past it.
    in.ReadRawString(); // note
    if (formatVersion == 0xC0) return true;

    // The remaining sections are walked past without being kept: k1 bytes, k2 texts, k3 lists of
    // texts and k4 lists of 4-byte values, each count checked before skipping. Only the defaults
    // after them are kept.
    int32_t k1 = in.ReadInt32();
    in.CheckCount(k1, 1);
    in.Skip(k1);
    int32_t k2 = in.ReadInt32();
    in.CheckCount(k2, 4);
    for (int32_t k = 0; k < k2; ++k) in.ReadRawString();
    int32_t k3 = in.ReadInt32();
    in.CheckCount(k3, 4);
    for (int32_t k = 0; k < k3; ++k) {
        int32_t m = in.ReadInt32();
        in.CheckCount(m, 4);
        for (int32_t j = 0; j < m; ++j) in.ReadRawString();
    }
    int32_t k4 = in.ReadInt32();
    in.CheckCount(k4, 4);
    for (int32_t k = 0; k < k4; ++k) {
        int32_t m = in.ReadInt32();
        in.CheckCount(m, 4);
        in.Skip(4 * m);
    }
    int32_t k5 = in.ReadInt32();
    in.CheckCount(k5, 4);
    // More defaults than items: all are read, one per item kept.
    for (int32_t k = 0; k < k5; ++k) {
        int32_t value = in.ReadInt32();
        if (k < n) itemDefaults[Index(k)] = value;
    }
    return true;
}

// ---- database and loading ----------------------------------------------

Database::Database() { DatabaseFormatVersion = 0xC1; }

std::string Database::MessageName() const
{
    // A known kind takes its name from GetSystemMessage; any other kind gets a fixed text.
    switch (kind) {
    case DATABASE_KIND_USER: return GetSystemMessage("ユーザDB");
    case DATABASE_KIND_CHANGEABLE: return GetSystemMessage("可変DB");
    case DATABASE_KIND_SYSTEM: return GetSystemMessage("システムDB");
    default: return "Error DB";
    }
}

void Database::SetLinks(Database* systemDb, Database* userDb, Database* changeableDb)
{
    linkedSystem = systemDb;
    linkedUser = userDb;
    linkedChangeable = changeableDb;
}

bool Database::Load(const std::string& baseName)
{
    // For "BasicData/DataBase" this reads DataFolderName + "BasicData/DataBase.dat" and the
    // matching ".project".
    return LoadFiles(DataFolderName + baseName + ".dat", DataFolderName + baseName + ".project", baseName);
}

bool Database::LoadFiles(const std::string& datPath, const std::string& projectPath, const std::string& baseName)
{
    auto dat = ReadWholeDataFile(datPath);
    if (!dat) FailToOpen(datPath);
    return LoadImages(std::move(*dat), baseName, datPath, [&]() {
        // The ".project" is read only when LoadImages asks for it, after the ".dat" has parsed, so
        // a damaged ".dat" never opens it.
        auto project = ReadWholeDataFile(projectPath);
        if (!project) FailToOpen(projectPath);
        return std::move(*project);
    });
}

bool Database::LoadFromImages(std::vector<uint8_t> dat, std::vector<uint8_t> project, const std::string& baseName,
                              const std::string& datPath)
{
    // The lambda moves project out of this frame; LoadImages calls it at most once.
    return LoadImages(std::move(dat), baseName, datPath, [&]() { return std::move(project); });
}

bool Database::LoadImages(std::vector<uint8_t> dat, const std::string& baseName, const std::string& datPath,
                          const std::function<std::vector<uint8_t>()>& readProject)
{
    DataReadBuffer in;
    in.LoadBytes(std::move(dat));
    try {
        // Offsets 0 to 10 are header bytes read through ByteAt below, so an image of fewer than 11
        // bytes is damaged.
        if (in.Size() < 11) DataReadBuffer::Damaged("database header");
        // Bytes 0, 3 and 9 are handed to ScrambleDataFile and decide whether the checksum is
        // checked.
        const uint8_t seeds[3] = {in.ByteAt(0), in.ByteAt(3), in.ByteAt(9)};
        const bool plain = in.ByteAt(1) == 'Z' && in.ByteAt(4) == 'O' && in.ByteAt(5) == 'R' && in.ByteAt(7) == 'V' &&
                           in.ByteAt(8) == 'M';
        // When the five marker bytes at offsets 1, 4, 5, 7 and 8 do not all match, the image is
        // passed in place to ScrambleDataFile with offset 10, its size and the three seeds before
        // any parsing.
        if (!plain) ScrambleDataFile(in.Data, 10, in.Size(), 3, seeds, 0, nullptr);
        // Byte 6 being 'U' marks UTF-8 texts; the flag is kept in loadedUtf8 and carried over to
        // the ".project".
        in.Utf8 = in.ByteAt(6) == 'U' ? 1 : 0;
        loadedUtf8 = in.Utf8;
        // These are set before the version byte is checked, so a file rejected at that byte leaves
        // both at 0xC0.
        DatabaseFormatVersion = loadedFormatVersion = 0xC0;
        in.Seek(10);
        const int32_t version = in.ReadUInt8();
        // A wrong opening byte would otherwise leave the game silently
        // without its database.
        if (!IsFormatVersion(version)) DataReadBuffer::Damaged("database version");
        DatabaseFormatVersion = loadedFormatVersion = version;
        const int32_t typeCount = in.ReadInt32();
        // Each type takes at least 8 bytes: its item count and its row count.
        in.CheckCount(typeCount, 8);
        typeData.assign(Index(typeCount), DatabaseTypeData());
        int64_t emptyRowsLeft = MAX_EMPTY_ROWS;
        for (auto& type : typeData) type.Read(in, emptyRowsLeft);
        if (!IsFormatVersion(in.ReadUInt8())) DataReadBuffer::Damaged("database closing version");
        // The checksum is checked only when some seed is nonzero: DataFileChecksum of the image
        // from offset 10 up to the current position is compared with byte 2. A mismatch goes to
        // ReportBrokenDataFile, but the load still goes on.
        if ((seeds[0] | seeds[1] | seeds[2]) != 0 && DataFileChecksum(in.Data, 10, in.Position) != in.ByteAt(2))
            ReportBrokenDataFile(datPath);
    } catch (const DataFileDamaged&) {
        ShowDamaged(baseName);
        return false;
    }
    in.ReleaseImage();

    // The ".dat" image is freed and the ".project" loaded into the same buffer; Utf8 is copied out
    // and set again around the reload.
    const int32_t utf8 = in.Utf8;
    in.LoadBytes(readProject());
    in.Utf8 = utf8;
    try {
        const int32_t typeCount = in.ReadInt32();
        // Each definition takes at least 16 bytes: the name length, the item and row-name counts
        // and the note length.
        in.CheckCount(typeCount, 16);
        typeDefs.assign(Index(typeCount), DatabaseTypeDef());
        // loadedFormatVersion decides whether the per-item sections after each note are read.
        for (auto& def : typeDefs) def.Read(in, loadedFormatVersion);
    } catch (const DataFileDamaged&) {
        ShowDamaged(baseName);
        return false;
    }
    return true;
}

// ---- cell access ----------------------------------------------------------

int32_t Database::GetDataCount(int32_t t) const
{
    if (!Has(typeData, t)) return -1;
    const size_t n = typeData[Index(t)].rows.size();
    // A type with no rows reports -1, the same as a missing type.
    return n == 0 ? -1 : static_cast<int32_t>(n);
}

int32_t Database::GetItemCount(int32_t t) const
{
    // Unlike GetDataCount, a missing type gives 0 items here.
    return Has(typeData, t) ? static_cast<int32_t>(typeData[Index(t)].itemCodes.size()) : 0;
}

int32_t Database::GetItemCode(int32_t t, int32_t i) const
{
    if (!Has(typeData, t) || !Has(typeData[Index(t)].itemCodes, i)) return 0;
    return typeData[Index(t)].itemCodes[Index(i)];
}

int32_t* Database::GetNumberAddress(int32_t t, int32_t d, int32_t i)
{
    if (!Has(typeData, t)) return nullptr;
    auto& type = typeData[Index(t)];
    if (!Has(type.rows, d) || !Has(type.itemCodes, i)) return nullptr;
    const int32_t code = type.itemCodes[Index(i)];
    auto& numbers = type.rows[Index(d)].numbers;
    // The item's code picks the slot, so code 1003 is numbers[3]. The pointer stays valid only
    // while that row's numbers vector is not resized, as SetDataCount or SetNumber may do.
    if (!IsNumberItemCode(code) || !Has(numbers, code - NUMBER_ITEM_BASE)) return nullptr;
    return &numbers[Index(code - NUMBER_ITEM_BASE)];
}

// Steps shared by the number and text reads: the report of a missing type,
// row or item. Returns the item code, or 0 after a report (with *missingRow
// set for a missing row).
static int32_t CheckCell(const Database& db, int32_t t, int32_t d, int32_t i, bool* missingRow)
{
    *missingRow = false;
    if (!Has(db.typeData, t)) {
        ShowErrorMessage(FormatSystemMessage("【%s】エラー：存在しないタイプ番号 %d を読みに行っています", db.MessageName(), t),
                         FormatProcessingPoint(), "");
        DatabaseReadErrorFlag = 1;
        return 0;
    }
    const auto& type = db.typeData[Index(t)];
    if (!Has(type.rows, d)) {
        ShowErrorMessage(
            FormatSystemMessage("【%s】エラー：タイプ %d に存在しないデータ番号 %d を読みに行っています", db.MessageName(), t, d),
            FormatProcessingPoint(), "");
        DatabaseReadErrorFlag = 1;
        *missingRow = true;
        return 0;
    }
    // The item is checked against the type's codes, not the row's cells, so a short row passes
    // here and is caught by the callers' slot checks.
    if (!Has(type.itemCodes, i)) {
        ShowErrorMessage(GetSystemMessage("エラー：存在しない内容番号を読みに行っています"),
                         FormatSystemMessage("【%s】タイプ %d データ番号%d 項目%d(Max%d種)", db.MessageName(), t, d, i,
                                             static_cast<int32_t>(type.itemCodes.size())),
                         FormatProcessingPoint());
        DatabaseReadErrorFlag = 1;
        return 0;
    }
    return type.itemCodes[Index(i)];
}

int32_t Database::GetNumber(int32_t t, int32_t d, int32_t i) const
{
    bool missingRow = false;
    const int32_t code = CheckCell(*this, t, d, i, &missingRow);
    if (missingRow) {
        // A missing row reads as the value the item has in a new row.
        if (Has(typeDefs, t) && Has(typeDefs[Index(t)].itemDefaults, i)) return typeDefs[Index(t)].itemDefaults[Index(i)];
        return 0;
    }
    // A text item, or the 0 returned after any other report, reads as 0.
    if (!IsNumberItemCode(code)) return 0;
    const auto& numbers = typeData[Index(t)].rows[Index(d)].numbers;
    return Has(numbers, code - NUMBER_ITEM_BASE) ? numbers[Index(code - NUMBER_ITEM_BASE)] : 0;
}

std::string Database::GetString(int32_t t, int32_t d, int32_t i, std::string* second) const
{
    bool missingRow = false;
    const int32_t code = CheckCell(*this, t, d, i, &missingRow);
    // A missing type, row or item gives code 0 from CheckCell, which fails this test, so every
    // reported case and every number item reads as "<<ERROR>>" and leaves *second untouched.
    if (!IsStringItemCode(code)) return "<<ERROR>>";
    const auto& strings = typeData[Index(t)].rows[Index(d)].strings;
    if (!Has(strings, code - STRING_ITEM_BASE)) return "<<ERROR>>";
    const std::string& text = strings[Index(code - STRING_ITEM_BASE)];
    if (second) *second = text;
    return text;
}

bool Database::SetString(int32_t t, int32_t d, int32_t i, const std::string& text)
{
    if (!Has(typeData, t)) return false;
    auto& type = typeData[Index(t)];
    if (!Has(type.rows, d) || !Has(type.itemCodes, i)) return false;
    const int32_t code = type.itemCodes[Index(i)];
    auto& strings = type.rows[Index(d)].strings;
    if (!IsStringItemCode(code)) return false;
    // A row built by hand may hold fewer cells than its codes ask for.
    if (!Has(strings, code - STRING_ITEM_BASE)) strings.resize(Index(code - STRING_ITEM_BASE) + 1);
    strings[Index(code - STRING_ITEM_BASE)] = text;
    return true;
}

bool Database::SetNumber(int32_t t, int32_t d, int32_t i, int32_t value)
{
    if (!Has(typeData, t)) return false;
    auto& type = typeData[Index(t)];
    if (!Has(type.rows, d) || !Has(type.itemCodes, i)) return false;
    const int32_t code = type.itemCodes[Index(i)];
    if (!IsNumberItemCode(code)) return false;
    auto& numbers = type.rows[Index(d)].numbers;
    // Any slots below the new one are zero-filled as well.
    if (!Has(numbers, code - NUMBER_ITEM_BASE)) numbers.resize(Index(code - NUMBER_ITEM_BASE) + 1, 0);
    numbers[Index(code - NUMBER_ITEM_BASE)] = value;
    return true;
}

std::string Database::GetTypeName(int32_t t) const
{
    return Has(typeDefs, t) ? typeDefs[Index(t)].name : std::string(GetSystemMessage("×NoData"));
}

std::string Database::GetItemName(int32_t t, int32_t i) const
{
    if (Has(typeDefs, t) && Has(typeDefs[Index(t)].itemNames, i)) return typeDefs[Index(t)].itemNames[Index(i)];
    return GetSystemMessage("×NoData");
}

static int32_t ModeOf(const Database& db, int32_t t)
{
    return Has(db.typeData, t) ? db.typeData[Index(t)].dataNameMode : 0;
}

std::string Database::GetDataName(int32_t t, int32_t d, int32_t depth) const
{
    // Each hop through mode 2 or a linked database adds 1 to depth, so a cycle of links ends with
    // the loop-error text after MAX_DATA_NAME_DEPTH hops.
    if (depth > MAX_DATA_NAME_DEPTH) return GetSystemMessage("×LoopError");
    const std::string noData = GetSystemMessage("×NoData");
    if (!Has(typeDefs, t) || !Has(typeDefs[Index(t)].dataNames, d)) return noData;
    const int32_t mode = ModeOf(*this, t);
    // Mode 0 uses the ".project" row name, and mode 1 the row's first text cell.
    if (mode == 0) return typeDefs[Index(t)].dataNames[Index(d)];
    if (mode == 1) {
        if (!Has(typeData, t) || !Has(typeData[Index(t)].rows, d)) return "";
        const auto& strings = typeData[Index(t)].rows[Index(d)].strings;
        return strings.empty() ? std::string() : strings[0];
    }
    if (mode == 2) {
        // Mode 2 takes the name of the same row from the nearest earlier type not in mode 2; if
        // types 3 and 4 are both in mode 2, both use type 2.
        int32_t back = t - 1;
        while (back >= 0 && ModeOf(*this, back) == 2) --back;
        if (back < 0 || !Has(typeDefs, back) || !Has(typeDefs[Index(back)].dataNames, d)) return noData;
        return GetDataName(back, d, depth + 1);
    }
    const Database* linked = nullptr;
    // Modes 10000 to 39999 name a type of a linked database, with the type number in mode % 10000;
    // 20005 is type 5 of the user database. Links are null until SetLinks, which gives an empty
    // name.
    if (mode >= 10000 && mode <= 19999) linked = linkedSystem;
    if (mode >= 20000 && mode <= 29999) linked = linkedUser;
    if (mode >= 30000 && mode <= 39999) linked = linkedChangeable;
    if (!linked) return "";
    const int32_t t2 = mode % 10000;
    // A linked type with the very same mode could send the lookup back to itself, so it gives the
    // no-data name instead.
    if (!Has(linked->typeDefs, t2) || !Has(linked->typeDefs[Index(t2)].dataNames, d) || ModeOf(*linked, t2) == mode)
        return noData;
    return linked->GetDataName(t2, d, depth + 1);
}

// ---- resizing ---------------------------------------------------------------

void Database::FillDefaults(int32_t t, DatabaseRow& row) const
{
    // The caller must pass a type that exists in typeData. Item i's default goes to the number
    // slot its code names, not to slot i: with items coded 2000 then 1000, the second item's
    // default lands in numbers[0].
    const auto& codes = typeData[Index(t)].itemCodes;
    const std::vector<int32_t>* defaults = Has(typeDefs, t) ? &typeDefs[Index(t)].itemDefaults : nullptr;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (!IsNumberItemCode(codes[i])) continue;
        const size_t slot = Index(codes[i] - NUMBER_ITEM_BASE);
        // Slots that a short row does not have are skipped.
        if (slot >= row.numbers.size()) continue;
        row.numbers[slot] = defaults && i < defaults->size() ? (*defaults)[i] : 0;
    }
}

void Database::SetDataCount(int32_t t, int32_t n)
{
    if (!Has(typeData, t)) {
        ReportMissingDatabaseType(t);
        return;
    }
    if (n < 0) return;
    auto& type = typeData[Index(t)];
    const size_t old = type.rows.size();
    type.rows.resize(Index(n));
    if (Has(typeDefs, t)) {
        auto& names = typeDefs[Index(t)].dataNames;
        // Growth adds one empty name per new row; the names that row
        // removal left behind stay ahead of them.
        if (old < Index(n)) names.resize(names.size() + (Index(n) - old));
        else names.resize(Index(n));
    }
    const int32_t c = type.NumberCount(), s = type.StringCount();
    for (auto& row : type.rows) {
        // Every row, old or new, is brought to the type's c numbers and s texts; only the new
        // rows, from index old on, then get the defaults.
        row.numbers.resize(Index(c), 0);
        row.strings.resize(Index(s));
    }
    for (size_t k = old; k < type.rows.size(); ++k) FillDefaults(t, type.rows[k]);
}

void InitializeChangeableDatabaseData(int32_t t, int32_t d)
{
    Database& db = ChangeableDatabase;
    // A type past the end is reported, together with a negative row number if there is one; a
    // negative type or a missing row returns quietly at the later check.
    if (t >= static_cast<int32_t>(db.typeData.size())) {
        ShowErrorMessage(FormatSystemMessage("DB初期化:初期化しようとしたタイプ番号%dがありません", t), FormatProcessingPoint(), "");
        if (d < 0)
            ShowErrorMessage(FormatSystemMessage("DB初期化:初期化しようとしたデータ番号 %d はマイナスです", d),
                             FormatProcessingPoint(), "");
        return;
    }
    if (d < 0) {
        ShowErrorMessage(FormatSystemMessage("DB初期化:初期化しようとしたデータ番号 %d はマイナスです", d), FormatProcessingPoint(),
                         "");
        return;
    }
    if (t < 0 || !Has(db.typeData[Index(t)].rows, d)) return;
    DatabaseRow& row = db.typeData[Index(t)].rows[Index(d)];
    // Every cell is cleared, and then the item defaults are put back into the number cells.
    std::fill(row.numbers.begin(), row.numbers.end(), 0);
    std::fill(row.strings.begin(), row.strings.end(), std::string());
    db.FillRowDefaults(t, row);
}

bool InsertChangeableDatabaseRows(int32_t t, int32_t p, int32_t n)
{
    Database& db = ChangeableDatabase;
    if (t < 0 || p < 0 || n < 0) return false;
    if (!Has(db.typeData, t)) {
        ReportMissingDatabaseType(t);
        return false;
    }
    auto& type = db.typeData[Index(t)];
    const int64_t r = static_cast<int64_t>(type.rows.size());
    // A position past the end grows the type to it first: that growth
    // counts toward the limit as much as the inserted rows do.
    if (std::max<int64_t>(r, p) + n > MAX_CHANGEABLE_ROWS) return false;
    // With 3 rows, p 5 and n 2, the type first grows to 5 rows and then 2 rows go in at 5, giving
    // 7, within MAX_CHANGEABLE_ROWS. An empty type is also sized to p first.
    if (r == 0 || p >= r) db.SetDataCount(t, p);
    const int32_t c = type.NumberCount(), s = type.StringCount();
    // One row is built with zeroed cells and the defaults, then copied n times.
    DatabaseRow fresh;
    fresh.numbers.assign(Index(c), 0);
    fresh.strings.assign(Index(s), std::string());
    db.FillRowDefaults(t, fresh);
    type.rows.insert(type.rows.begin() + p, Index(n), fresh);
    if (Has(db.typeDefs, t)) {
        auto& names = db.typeDefs[Index(t)].dataNames;
        // The names go in at p, or at the end when the name list is shorter than p.
        names.insert(names.begin() + std::min<size_t>(Index(p), names.size()), Index(n), std::string());
    }
    return true;
}

void Database::AssignItemIds(int32_t t, const std::vector<uint8_t>& kinds, int32_t m, const std::vector<int32_t>& defaults)
{
    if (!Has(typeData, t) || m < 0) return;
    auto& type = typeData[Index(t)];
    const size_t old = type.itemCodes.size();
    // New items get code 0 until the kinds below give them one.
    type.itemCodes.resize(Index(m), 0);
    if (Has(typeDefs, t)) {
        typeDefs[Index(t)].itemNames.resize(Index(m));
        typeDefs[Index(t)].itemDefaults.resize(Index(m), 0);
    }
    // Codes are renumbered from the bases in item order, so kinds 1, 2, 1 give 1000, 2000, 1001;
    // other kind values, and items past the end of kinds, keep their code.
    int32_t nextNumber = NUMBER_ITEM_BASE, nextString = STRING_ITEM_BASE;
    for (size_t i = 0; i < Index(m) && i < kinds.size(); ++i) {
        if (kinds[i] == 1) type.itemCodes[i] = nextNumber++;
        if (kinds[i] == 2) type.itemCodes[i] = nextString++;
    }
    // Only items at index old and above add cells to the existing rows: a number cell with its
    // default or an empty text, chosen by code / 1000.
    for (auto& row : type.rows)
        for (size_t i = old; i < Index(m); ++i) {
            const int32_t kindOfItem = type.itemCodes[i] / 1000;
            if (kindOfItem == 1) row.numbers.push_back(i < defaults.size() ? defaults[i] : 0);
            if (kindOfItem == 2) row.strings.emplace_back();
        }
}

// ---- the three databases ------------------------------------------------------

Database* DatabaseBySelector(int32_t selector)
{
    // The selector order differs from the order of the kind constants.
    switch (selector) {
    case DATABASE_SELECTOR_CHANGEABLE: return &ChangeableDatabase;
    case DATABASE_SELECTOR_SYSTEM: return &SystemDatabase;
    case DATABASE_SELECTOR_USER: return &UserDatabase;
    default: return nullptr;
    }
}

bool LoadDatabases(bool keepChangeable)
{
    // The system and user databases are reloaded on every call; the changeable database and its
    // recorded layout are reloaded only when keepChangeable is false.
    SystemDatabase = Database();
    UserDatabase = Database();
    UserDatabase.kind = DATABASE_KIND_USER;
    SystemDatabase.kind = DATABASE_KIND_SYSTEM;
    SystemDatabase.Load("BasicData/SysDataBase");
    UserDatabase.Load("BasicData/DataBase");
    // Types 1 to 3 of the system database get SOUND_LIST_SPARE_ROWS extra rows after loading.
    for (int32_t t = 1; t <= 3; ++t)
        SystemDatabase.SetDataCount(t, SystemDatabase.GetDataCount(t) + SOUND_LIST_SPARE_ROWS);
    if (keepChangeable) return true;

    ChangeableDatabase = Database();
    ChangeableDatabase.kind = DATABASE_KIND_CHANGEABLE;
    ChangeableDatabase.Load("BasicData/CDataBase");
    const auto& types = ChangeableDatabase.typeData;
    ChangeableDatabaseLoadedDataCounts.clear();
    ChangeableDatabaseLoadedItemKinds.assign(types.size(), {});
    ChangeableDatabaseLoadedItemDefaults.assign(types.size(), {});
    // For each type this records the loaded row count, as GetDataCount gives it, together with
    // each item's kind as code / 1000 and its default, which is 0 when the ".project" has none.
    for (size_t t = 0; t < types.size(); ++t) {
        ChangeableDatabaseLoadedDataCounts.push_back(ChangeableDatabase.GetDataCount(static_cast<int32_t>(t)));
        const auto* defs = t < ChangeableDatabase.typeDefs.size() ? &ChangeableDatabase.typeDefs[t] : nullptr;
        for (size_t i = 0; i < types[t].itemCodes.size(); ++i) {
            ChangeableDatabaseLoadedItemKinds[t].push_back(types[t].itemCodes[i] / 1000);
            ChangeableDatabaseLoadedItemDefaults[t].push_back(defs && i < defs->itemDefaults.size() ? defs->itemDefaults[i]
                                                                                                     : 0);
        }
    }
    return true;
}

void BuildDatabaseNameMaps()
{
    // The links are set here, so GetDataName's linked modes give an empty name until this has run.
    for (Database* db : {&SystemDatabase, &UserDatabase, &ChangeableDatabase})
        db->SetLinks(&SystemDatabase, &UserDatabase, &ChangeableDatabase);
    for (int32_t s = 0; s < 3; ++s) {
        const Database& db = *DatabaseBySelector(s);
        const int32_t typeCount = static_cast<int32_t>(db.typeData.size());
        DatabaseTypeNameMaps[s].clear();
        DatabaseDataNameMaps[s].assign(Index(typeCount), {});
        DatabaseItemNameMaps[s].assign(Index(typeCount), {});
        // Types, rows and items are walked from the top down, so when names repeat, the lowest
        // index is written last and wins.
        for (int32_t t = typeCount - 1; t >= 0; --t) {
            DatabaseTypeNameMaps[s][db.GetTypeName(t)] = t;
            // GetDataCount's -1 for an empty type makes this loop run zero times.
            for (int32_t d = db.GetDataCount(t) - 1; d >= 0; --d) DatabaseDataNameMaps[s][Index(t)][db.GetDataName(t, d, 0)] = d;
            for (int32_t i = db.GetItemCount(t) - 1; i >= 0; --i) DatabaseItemNameMaps[s][Index(t)][db.GetItemName(t, i)] = i;
        }
    }
}

void ShiftDatabaseNameIndices(int32_t selector, int32_t t, int32_t p, int32_t k)
{
    if (selector < 0 || selector > 2 || !Has(DatabaseDataNameMaps[selector], t) || k == 0) return;
    for (auto& [name, v] : DatabaseDataNameMaps[selector][Index(t)]) {
        // A positive k means k rows were inserted at p, so names at p or above move up by k. A
        // negative k means rows p to p - k - 1 were removed: their names become -1 and those above
        // move down. For example, p 5 and k -2 turn 5 and 6 into -1 and 7 into 5.
        if (k > 0) {
            if (v >= p) v += k;
        } else if (v >= p && static_cast<int64_t>(v) < static_cast<int64_t>(p) - k) {
            v = -1;
        } else if (static_cast<int64_t>(v) >= static_cast<int64_t>(p) - k) {
            v += k;
        }
    }
}
