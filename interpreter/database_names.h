#pragma once
// Types, data rows and items named by their names in the database
// commands: one lookup over the databases' name maps, and the reports the
// commands give when a name is not there.
#include <cstdint>
#include <optional>
#include <string>

class EventCommand;

// The number a name stands for in the selected database (0 changeable,
// 1 system, 2 user); nothing when the name, the type's map or the
// selector is not there.
std::optional<int32_t> FindDatabaseTypeByName(int32_t selector, const std::string& name);
std::optional<int32_t> FindDatabaseDataByName(int32_t selector, int32_t type, const std::string& name);
std::optional<int32_t> FindDatabaseItemByName(int32_t selector, int32_t type, const std::string& name);

// The name bits of a database command's option word: type (16), data (17)
// and item (18) given by texts 1, 2 and 3.
inline constexpr int32_t DB_TYPE_BY_NAME = 0x10000;
inline constexpr int32_t DB_DATA_BY_NAME = 0x20000;
inline constexpr int32_t DB_ITEM_BY_NAME = 0x40000;

// The name bits that count: a command with fewer than four texts has none.
int32_t DatabaseNameBits(const EventCommand& command, int32_t flags);

struct DatabaseAddress {
    int32_t type = 0;
    int32_t data = 0;
    int32_t item = 0;
};

// Replaces the numbers that `nameBits` says are given by name, in the
// order type, data, item; a name that is not found is reported and gives
// false (the command ends there).
bool ResolveDatabaseNames(const EventCommand& command, int32_t nameBits, int32_t selector, DatabaseAddress& address);

// An item name read by number: each "\d[n]" becomes n + item, and a "\d["
// without its "]" loses its "\d".
std::string NumberItemName(std::string name, int32_t item);
