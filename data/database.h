#pragma once
// The three databases: a list of types, each with item codes and rows of
// number and text cells (typeData, from the ".dat" file or a save) and the
// names and defaults of its items and rows (typeDefs, from the ".project").
// Reads never fail: a missing cell gives a fixed result and, for the number
// and text reads, an on-screen report and DatabaseReadErrorFlag.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class DataReadBuffer;

inline constexpr int32_t DATABASE_KIND_USER = 0;
inline constexpr int32_t DATABASE_KIND_CHANGEABLE = 1;
inline constexpr int32_t DATABASE_KIND_SYSTEM = 2;

// The selectors of the event commands, in their own order.
inline constexpr int32_t DATABASE_SELECTOR_CHANGEABLE = 0;
inline constexpr int32_t DATABASE_SELECTOR_SYSTEM = 1;
inline constexpr int32_t DATABASE_SELECTOR_USER = 2;

inline constexpr int32_t NUMBER_ITEM_BASE = 1000;
inline constexpr int32_t STRING_ITEM_BASE = 2000;
inline constexpr int32_t MAX_DATABASE_ITEMS = 100;
inline constexpr int32_t MAX_CHANGEABLE_ROWS = 10000;
inline constexpr int32_t MAX_DATA_NAME_DEPTH = 50;
inline constexpr int32_t SOUND_LIST_SPARE_ROWS = 10;

inline bool IsNumberItemCode(int32_t code) { return code >= 1000 && code <= 1999; }
inline bool IsStringItemCode(int32_t code) { return code >= 2000 && code <= 2999; }

struct DatabaseRow {
    std::vector<int32_t> numbers;
    std::vector<std::string> strings{std::string()};

    // c numbers, then s texts, from `in`.
    bool Read(DataReadBuffer& in, int32_t numberCount, int32_t stringCount);
};

struct DatabaseTypeDef {
    std::string name;
    std::vector<std::string> dataNames{std::string()};
    std::vector<std::string> itemNames{std::string()};
    std::vector<int32_t> itemDefaults{0};

    // One ".project" record; the per-item settings part is read only when
    // formatVersion is not 0xC0.
    bool Read(DataReadBuffer& in, int32_t formatVersion);
};

struct DatabaseTypeData {
    // Per item: 1000 + k is number slot k, 2000 + k text slot k.
    std::vector<int32_t> itemCodes{STRING_ITEM_BASE};
    std::vector<DatabaseRow> rows{DatabaseRow()};
    int32_t dataNameMode = 0;

    bool Read(DataReadBuffer& in);
    // The same, taking the rows of an item-less type from the file's
    // budget of them (they take no bytes to check a count against).
    bool Read(DataReadBuffer& in, int64_t& emptyRowsLeft);
    int32_t NumberCount() const;
    int32_t StringCount() const;
};

class Database {
public:
    Database();

    int32_t kind = DATABASE_KIND_CHANGEABLE;
    Database* linkedSystem = nullptr;
    Database* linkedUser = nullptr;
    Database* linkedChangeable = nullptr;
    std::vector<DatabaseTypeData> typeData;
    std::vector<DatabaseTypeDef> typeDefs;
    // What the last Load read: the ".dat" version byte and its 'U' flag.
    // The save reader reads the ".project" again with these.
    int32_t loadedFormatVersion = 0xC1;
    int32_t loadedUtf8 = 0;

    // Reads DataFolderName + base + ".dat" and ".project": true when both
    // were read. A missing file ends the program.
    bool Load(const std::string& baseName);
    // Reads the pair from these two paths through the data-file layer;
    // `baseName` names the database in the damaged-file message.
    bool LoadFiles(const std::string& datPath, const std::string& projectPath, const std::string& baseName);
    // The same from images already in memory; `datPath` names the ".dat"
    // in messages and for the ".broken" rename.
    bool LoadFromImages(std::vector<uint8_t> dat, std::vector<uint8_t> project, const std::string& baseName,
                        const std::string& datPath);

    // The name of this database in messages.
    std::string MessageName() const;

    int32_t GetDataCount(int32_t t) const;
    int32_t GetItemCount(int32_t t) const;
    int32_t* GetNumberAddress(int32_t t, int32_t d, int32_t i);
    int32_t GetNumber(int32_t t, int32_t d, int32_t i) const;
    std::string GetString(int32_t t, int32_t d, int32_t i, std::string* second = nullptr) const;
    bool SetString(int32_t t, int32_t d, int32_t i, const std::string& text);
    // Writes a number cell; false when the row or item does not exist or the
    // item is not a number item. Both setters give a short row the cell.
    bool SetNumber(int32_t t, int32_t d, int32_t i, int32_t value);
    // The item's code, 0 when the type or item does not exist.
    int32_t GetItemCode(int32_t t, int32_t i) const;
    std::string GetTypeName(int32_t t) const;
    std::string GetItemName(int32_t t, int32_t i) const;
    std::string GetDataName(int32_t t, int32_t d, int32_t depth = 0) const;

    void SetDataCount(int32_t t, int32_t n);
    void AssignItemIds(int32_t t, const std::vector<uint8_t>& kinds, int32_t m, const std::vector<int32_t>& defaults);

    void WriteText(std::string& out, int32_t t, int32_t first, int32_t n) const;
    bool ExportText(const std::string& path, int32_t t, int32_t first, int32_t n) const;
    int32_t ImportText(const std::string& path, int32_t t, int32_t first, int32_t n, bool store);
    int32_t ParseText(std::string_view text, int32_t t, int32_t first, int32_t n, bool store);

    void SetLinks(Database* systemDb, Database* userDb, Database* changeableDb);

    // Sets the number cells of a row to the type's item defaults.
    void FillRowDefaults(int32_t t, DatabaseRow& row) const { FillDefaults(t, row); }

private:
    bool LoadImages(std::vector<uint8_t> dat, const std::string& baseName, const std::string& datPath,
                    const std::function<std::vector<uint8_t>()>& readProject);
    void FillDefaults(int32_t t, DatabaseRow& row) const;
    void StoreField(int32_t t, int32_t row, int32_t item, const std::string& field, bool utf8);
};

extern Database& UserDatabase;
extern Database& ChangeableDatabase;
extern Database& SystemDatabase;

extern int32_t& DatabaseFormatVersion;
extern int32_t& DatabaseReadErrorFlag;

// The layout in which the changeable database was loaded.
extern std::vector<int32_t>& ChangeableDatabaseLoadedDataCounts;
extern std::vector<std::vector<int32_t>>& ChangeableDatabaseLoadedItemKinds;
extern std::vector<std::vector<int32_t>>& ChangeableDatabaseLoadedItemDefaults;

// Name maps by selector (0 changeable, 1 system, 2 user).
extern std::array<std::map<std::string, int32_t>, 3>& DatabaseTypeNameMaps;
extern std::array<std::vector<std::map<std::string, int32_t>>, 3>& DatabaseDataNameMaps;
extern std::array<std::vector<std::map<std::string, int32_t>>, 3>& DatabaseItemNameMaps;

// The database a selector names, or null.
Database* DatabaseBySelector(int32_t selector);

// The integer a CSV field or a numbered name starts with: leading white
// space, one sign, digits up to the first other character; no digits give 0.
int32_t ParseDecimal(std::string_view field);
// "Type t does not exist in this database", on the game screen.
void ReportMissingDatabaseType(int32_t t);
// True when a script's file path stays inside the game folder; otherwise
// the refusal is reported with the path.
bool CheckScriptPath(const std::string& path);

void InitializeChangeableDatabaseData(int32_t t, int32_t d);
bool InsertChangeableDatabaseRows(int32_t t, int32_t p, int32_t n);

bool LoadDatabases(bool keepChangeable);
void BuildDatabaseNameMaps();
void ShiftDatabaseNameIndices(int32_t selector, int32_t t, int32_t p, int32_t k);
