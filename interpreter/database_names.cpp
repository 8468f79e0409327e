/*
 * Resolves database type, data and item names given in an event command's texts into the numbers
 * of a DatabaseAddress, and rewrites number markers inside item names. Each lookup goes through
 * name maps kept per selector: one map of type names, and per type one map of data names and one
 * of item names. ResolveDatabaseNames works in the order type, data, item, because the data and
 * item lookups use the type just resolved, or the one the address already held. The first name not
 * found shows an error and returns false, with the parts resolved before it already written into
 * the address.
 */
#include "interpreter/database_names.h"

#include "core/error_message.h"
#include "data/database.h"
#include "data/event_command.h"
#include "messages/system_message.h"

namespace {

using NameMap = std::map<std::string, int32_t>;

std::optional<int32_t> Find(const NameMap& names, const std::string& name)
{
    const auto it = names.find(name);
    if (it == names.end()) return std::nullopt;
    return it->second;
}

bool IsSelector(int32_t selector) { return selector >= 0 && selector <= DATABASE_SELECTOR_USER; }

// Null for a bad selector, a negative type or a type past the selector's list; the callers turn
// that into nullopt.
const NameMap* MapOfType(const std::array<std::vector<NameMap>, 3>& maps, int32_t selector, int32_t type)
{
    if (!IsSelector(selector) || type < 0) return nullptr;
    const auto& list = maps[static_cast<size_t>(selector)];
    return static_cast<size_t>(type) < list.size() ? &list[static_cast<size_t>(type)] : nullptr;
}

} // namespace

std::optional<int32_t> FindDatabaseTypeByName(int32_t selector, const std::string& name)
{
    if (!IsSelector(selector)) return std::nullopt;
    return Find(DatabaseTypeNameMaps[static_cast<size_t>(selector)], name);
}

std::optional<int32_t> FindDatabaseDataByName(int32_t selector, int32_t type, const std::string& name)
{
    const NameMap* names = MapOfType(DatabaseDataNameMaps, selector, type);
    return names ? Find(*names, name) : std::nullopt;
}

std::optional<int32_t> FindDatabaseItemByName(int32_t selector, int32_t type, const std::string& name)
{
    const NameMap* names = MapOfType(DatabaseItemNameMaps, selector, type);
    return names ? Find(*names, name) : std::nullopt;
}

int32_t DatabaseNameBits(const EventCommand& command, int32_t flags)
{
    // Names count only when the command carries at least four strings, as texts 1..3 hold them;
    // with fewer, every name bit reads 0 and the numeric address stands.
    if (command.Strings.size() < 4) return 0;
    return flags & (DB_TYPE_BY_NAME | DB_DATA_BY_NAME | DB_ITEM_BY_NAME);
}

bool ResolveDatabaseNames(const EventCommand& command, int32_t nameBits, int32_t selector, DatabaseAddress& address)
{
    if (nameBits & DB_TYPE_BY_NAME) {
        const auto type = FindDatabaseTypeByName(selector, command.Text(1));
        if (!type) {
            ShowErrorMessage(GetSystemMessage("【DB操作】 以下のタイプ名は存在しません"), command.Text(1), FormatProcessingPoint());
            return false;
        }
        address.type = *type;
    }
    if (nameBits & DB_DATA_BY_NAME) {
        const auto data = FindDatabaseDataByName(selector, address.type, command.Text(2));
        if (!data) {
            ShowErrorMessage(FormatSystemMessage("【DB操作】 タイプ%d  には以下のデータ名は存在しません", address.type),
                             command.Text(2), FormatProcessingPoint());
            return false;
        }
        address.data = *data;
    }
    if (nameBits & DB_ITEM_BY_NAME) {
        const auto item = FindDatabaseItemByName(selector, address.type, command.Text(3));
        if (!item) {
            ShowErrorMessage(FormatSystemMessage("【DB操作】 タイプ%d データ%d には以下の項目名は存在しません", address.type,
                                                 address.data),
                             command.Text(3), FormatProcessingPoint());
            return false;
        }
        address.item = *item;
    }
    return true;
}

// Replaces each \d[n] marker in name with n + item, so Slot\d[2] with item 3 becomes Slot5; a
// marker without a closing bracket loses only its first two bytes, the backslash and the d.
std::string NumberItemName(std::string name, int32_t item)
{
    static const std::string OPEN = "\\d[";
    size_t from = 0;
    for (;;) {
        const size_t at = name.find(OPEN, from);
        if (at == std::string::npos) return name;
        const size_t close = name.find(']', at + OPEN.size());
        if (close == std::string::npos) {
            name.erase(at, 2);
        } else {
            const int64_t n = ParseDecimal(name.substr(at + OPEN.size(), close - at - OPEN.size()));
            name.replace(at, close - at + 1, std::to_string(n + item));
        }
        // Only the change can have made a new occurrence, and one that
        // starts at most two bytes before it.
        from = at >= 2 ? at - 2 : 0;
    }
}
