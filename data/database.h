#pragma once
// Placeholder of the three databases: rows of numbers and texts addressed
// by type, data and item, with the loaders doing nothing yet. The
// databases issue replaces this file in place.
#include <cstdint>
#include <string>
#include <vector>

struct DatabaseRow {
    std::vector<int32_t> numbers;
    std::vector<std::string> strings;
};

struct DatabaseTypeData {
    // Per item: 1000 + k is number slot k, 2000 + k text slot k.
    std::vector<int32_t> itemCodes;
    std::vector<DatabaseRow> rows;
};

class Database {
public:
    int32_t GetNumber(int type, int data, int item) const;
    std::string GetString(int type, int data, int item) const;
    bool SetNumber(int type, int data, int item, int32_t value);
    bool SetString(int type, int data, int item, const std::string& text);
    // Rows of the type; -1 when the type does not exist or has no rows.
    int GetDataCount(int type) const;
    int GetItemCode(int type, int item) const;
    bool Load(const std::string& name);
    void SetLinks(Database* systemDb, Database* userDb, Database* changeableDb);

    std::vector<DatabaseTypeData> typeData;
};

extern Database UserDatabase;
extern Database ChangeableDatabase;
extern Database SystemDatabase;

bool LoadDatabases(bool keepChangeable);
void BuildDatabaseNameMaps();
