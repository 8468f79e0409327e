// Placeholder: see the header.
#include "data/database.h"

Database UserDatabase;
Database ChangeableDatabase;
Database SystemDatabase;

namespace {
const DatabaseRow* FindRow(const Database& db, int type, int data)
{
    if (type < 0 || static_cast<size_t>(type) >= db.typeData.size()) return nullptr;
    const auto& rows = db.typeData[static_cast<size_t>(type)].rows;
    if (data < 0 || static_cast<size_t>(data) >= rows.size()) return nullptr;
    return &rows[static_cast<size_t>(data)];
}
} // namespace

int Database::GetItemCode(int type, int item) const
{
    if (type < 0 || static_cast<size_t>(type) >= typeData.size()) return 0;
    const auto& codes = typeData[static_cast<size_t>(type)].itemCodes;
    if (item < 0 || static_cast<size_t>(item) >= codes.size()) return 0;
    return codes[static_cast<size_t>(item)];
}

int32_t Database::GetNumber(int type, int data, int item) const
{
    const DatabaseRow* row = FindRow(*this, type, data);
    int code = GetItemCode(type, item);
    if (!row || code < 1000 || code >= 2000) return 0;
    size_t slot = static_cast<size_t>(code - 1000);
    return slot < row->numbers.size() ? row->numbers[slot] : 0;
}

std::string Database::GetString(int type, int data, int item) const
{
    const DatabaseRow* row = FindRow(*this, type, data);
    int code = GetItemCode(type, item);
    if (!row || code < 2000 || code >= 3000) return "<<ERROR>>";
    size_t slot = static_cast<size_t>(code - 2000);
    return slot < row->strings.size() ? row->strings[slot] : std::string();
}

bool Database::SetNumber(int type, int data, int item, int32_t value)
{
    auto* row = const_cast<DatabaseRow*>(FindRow(*this, type, data));
    int code = GetItemCode(type, item);
    if (!row || code < 1000 || code >= 2000) return false;
    size_t slot = static_cast<size_t>(code - 1000);
    if (row->numbers.size() <= slot) row->numbers.resize(slot + 1);
    row->numbers[slot] = value;
    return true;
}

bool Database::SetString(int type, int data, int item, const std::string& text)
{
    auto* row = const_cast<DatabaseRow*>(FindRow(*this, type, data));
    int code = GetItemCode(type, item);
    if (!row || code < 2000 || code >= 3000) return false;
    size_t slot = static_cast<size_t>(code - 2000);
    if (row->strings.size() <= slot) row->strings.resize(slot + 1);
    row->strings[slot] = text;
    return true;
}

int Database::GetDataCount(int type) const
{
    if (type < 0 || static_cast<size_t>(type) >= typeData.size()) return -1;
    size_t n = typeData[static_cast<size_t>(type)].rows.size();
    return n == 0 ? -1 : static_cast<int>(n);
}

bool Database::Load(const std::string&) { return true; }
void Database::SetLinks(Database*, Database*, Database*) {}

bool LoadDatabases(bool) { return true; }
void BuildDatabaseNameMaps() {}
