// The database commands: one cell, name or count read or written (250), a
// range of rows to and from a CSV file (251), and rows of the changeable
// database inserted, removed or copied (252).
//
// Scripts compute their numbers, so every position is checked before it
// is used: a cell exists only for types and items 0-99 and rows 0-9,999,
// and no command makes a type grow past 10,000 rows. A reference built
// from larger numbers would name another cell (item 150 is item 50 of the
// next row) or leave 32 bits.
#include <algorithm>

#include "core/error_message.h"
#include "data/database.h"
#include "data/event_command.h"
#include "data/reference_numbers.h"
#include "data/variable_store.h"
#include "interpreter/database_names.h"
#include "interpreter/fast_forms.h"
#include "interpreter/game_interpreter.h"
#include "messages/system_message.h"
#include "text/text_codes.h"

namespace {

// Stored data and item arguments with a meaning of their own.
constexpr int32_t DB_COUNT = -1;
constexpr int32_t DB_RESET = -2;
constexpr int32_t DB_NAME = -3;

struct DatabaseOptions {
    explicit DatabaseOptions(int32_t flags)
        : valueMode(flags & 15), op((flags >> 4) & 15), selector((flags >> 8) & 15), direction((flags >> 12) & 15)
    {
    }
    int32_t valueMode;
    int32_t op;
    int32_t selector;
    int32_t direction;
};

int32_t FirstReferenceOf(int32_t selector)
{
    switch (selector) {
    case DATABASE_SELECTOR_CHANGEABLE: return CHANGEABLE_DB_FIRST;
    case DATABASE_SELECTOR_SYSTEM: return SYSTEM_DB_FIRST;
    default: return DATABASE_FIRST;
    }
}

bool Addressable(const DatabaseAddress& a)
{
    return a.type < DATABASE_TYPES && a.data < DATABASE_ROWS && a.item < DATABASE_ITEMS;
}

// The plain command divides by a right value of 0 as by 1: / 0 keeps the
// value and mod 0 gives 0.
bool ApplyPlainOperator(int32_t op, int32_t left, int32_t right, int32_t& result)
{
    if (right == 0 && (op == 4 || op == 5)) right = 1;
    return ApplyDatabaseOperator(op, left, right, result);
}

// Texts know replace and append only.
bool ApplyTextOperator(int32_t op, const std::string& left, const std::string& right, std::string& result)
{
    if (op == 0) result = right;
    else if (op == 1) result = left + right;
    else return false;
    return true;
}

void ReportNegativeData(int32_t data)
{
    ShowErrorMessage(FormatSystemMessage("DB操作：データ番号がマイナスです！ => データ %d", data), FormatProcessingPoint(), "");
}

// The negative-number checks of the cell commands; true when all passed.
// The write puts the number itself on the second line of the type and
// item reports.
bool CheckNotNegative(const DatabaseAddress& a, bool write)
{
    bool ok = true;
    if (a.type < 0) {
        ShowErrorMessage(GetSystemMessage("DB操作：タイプ番号がマイナスです！"), write ? std::to_string(a.type) : FormatProcessingPoint(),
                         write ? FormatProcessingPoint() : "");
        ok = false;
    }
    if (a.data < 0) {
        ReportNegativeData(a.data);
        ok = false;
    }
    if (a.item < 0) {
        ShowErrorMessage(GetSystemMessage("DB操作：内容番号がマイナスです！"), write ? std::to_string(a.item) : FormatProcessingPoint(),
                         write ? FormatProcessingPoint() : "");
        ok = false;
    }
    return ok;
}

// The type and data checks of the row commands (251, 252).
bool CheckRowNotNegative(int32_t type, int32_t data)
{
    bool ok = true;
    if (type < 0) {
        ShowErrorMessage(GetSystemMessage("DB操作：タイプ番号がマイナスです！"), FormatProcessingPoint(), "");
        ok = false;
    }
    if (data < 0) {
        ReportNegativeData(data);
        ok = false;
    }
    return ok;
}

// Rows of the changeable database's type back to the count it was loaded
// with, every row to its defaults. Types the load did not have stay as
// they are.
void ResetChangeableType(int32_t type)
{
    if (type < 0 || static_cast<size_t>(type) >= ChangeableDatabase.typeData.size() ||
        static_cast<size_t>(type) >= ChangeableDatabaseLoadedDataCounts.size()) {
        return;
    }
    // A type loaded without rows counts -1: it gets no rows back.
    ChangeableDatabase.SetDataCount(type, std::max(0, ChangeableDatabaseLoadedDataCounts[static_cast<size_t>(type)]));
    const int32_t rows = ChangeableDatabase.GetDataCount(type);
    for (int32_t d = 0; d < rows; ++d) InitializeChangeableDatabaseData(type, d);
}

// The row count a count read gives, -1 when the type is missing. The
// sound lists of the system database (types 1-3) carry ten rows that
// scripts never see.
int32_t CountOf(const Database& db, int32_t selector, int32_t type, bool items)
{
    if (items) return type >= 0 && static_cast<size_t>(type) < db.typeData.size() ? db.GetItemCount(type) : -1;
    int32_t count = db.GetDataCount(type);
    if (selector == DATABASE_SELECTOR_SYSTEM && type >= 1 && type <= 3) count -= SOUND_LIST_SPARE_ROWS;
    return count;
}

void DatabaseWrite(Game_Interpreter& in, const EventCommand& c, int32_t valueMode, int32_t op, const DatabaseAddress& a)
{
    if (c.Number(2) == DB_RESET) {
        ResetChangeableType(a.type);
        return;
    }
    if (c.Number(3) == DB_RESET) {
        InitializeChangeableDatabaseData(a.type, a.data);
        return;
    }
    if (!CheckNotNegative(a, true)) return;
    // Writes go to the changeable database whatever the selector.
    const int64_t wide = DatabaseCellReference(CHANGEABLE_DB_FIRST, a.type, a.data, a.item);
    const int32_t source = c.Number(5);
    if (!Addressable(a)) {
        const int32_t value = Variables.IsNumberReference(source) ? in.ReadOperand(source) : 0;
        // The reference as 32 bits would hold it.
        const auto shown = static_cast<int32_t>(static_cast<uint32_t>(wide));
        ShowErrorMessage(FormatSystemMessage("格納先 %d 代入値 %d  変数処理:エラー、代入できません", shown, value),
                         FormatProcessingPoint(), "");
        return;
    }
    const int32_t cell = static_cast<int32_t>(wide);
    if (Variables.IsNumberReference(cell)) {
        const int32_t left = in.ReadOperand(cell);
        int32_t right = 0;
        if (valueMode == 0) {
            if (!Variables.IsNumberReference(source)) {
                ShowErrorMessage(GetSystemMessage("DB書込 ERROR1：変数を格納すべき場所に文字列を代入しようとしました"),
                                 FormatProcessingPoint(), "");
                return;
            }
            right = in.ReadOperand(source);
        } else if (valueMode == 1) {
            const int32_t v = in.ReadOperand(source);
            if (!Variables.IsNumberReference(v)) {
                ShowErrorMessage(GetSystemMessage("DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました"),
                                 FormatSystemMessage("代入先 %d", cell), FormatProcessingPoint());
                return;
            }
            right = in.ReadOperand(v);
        } else if (valueMode == 2) {
            ShowErrorMessage(GetSystemMessage("DB書込 ERROR5：変数を格納すべき場所に文字列を代入しようとしました"),
                             FormatProcessingPoint(), "");
            return;
        } else {
            return;
        }
        int32_t result = 0;
        if (ApplyPlainOperator(op, left, right, result)) in.WriteVariable(cell, result);
        return;
    }
    const std::string left = in.ReadStringOperand(cell);
    std::string right;
    if (valueMode == 0) {
        if (Variables.IsNumberReference(source)) {
            ShowErrorMessage(GetSystemMessage("DB書込 ERROR2：文字列を格納すべき場所に変数を代入しようとしました"),
                             FormatProcessingPoint(), std::to_string(cell));
            return;
        }
        right = in.ReadStringOperand(source);
    } else if (valueMode == 1) {
        const int32_t v = in.ReadOperand(source);
        if (Variables.IsNumberReference(v)) {
            ShowErrorMessage(GetSystemMessage("DB書込 ERROR4：文字列を格納すべき場所に変数を代入しようとしました"),
                             FormatProcessingPoint(), "");
            return;
        }
        right = in.ReadStringOperand(v);
    } else if (valueMode == 2) {
        right = ExpandTextCodes(c.Text(0), in.mapEventId, in.commonEventId, in.mapId);
    } else {
        return;
    }
    std::string result;
    if (ApplyTextOperator(op, left, right, result)) in.WriteStringVariable(cell, result);
}

void DatabaseRead(Game_Interpreter& in, const EventCommand& c, int32_t flags, const DatabaseAddress& a)
{
    const DatabaseOptions o(flags);
    const int32_t names = DatabaseNameBits(c, flags);
    const int32_t target = o.valueMode == 1 ? in.ReadOperand(c.Number(5)) : c.Number(5);
    const bool numberTarget = Variables.IsNumberReference(target);
    const Database& db = *DatabaseBySelector(o.selector);
    const int32_t storedData = c.Number(2);
    const int32_t storedItem = c.Number(3);

    const auto storeNumber = [&](int32_t value) {
        int32_t result = 0;
        const int32_t left = o.op == 0 ? 0 : in.ReadOperand(target);
        if (ApplyPlainOperator(o.op, left, value, result)) in.WriteVariable(target, result);
    };
    const auto storeText = [&](const std::string& text) {
        std::string result;
        const std::string left = o.op == 1 ? in.ReadStringOperand(target) : std::string();
        if (ApplyTextOperator(o.op, left, ExpandTextCodes(text, in.mapEventId, in.commonEventId, in.mapId), result))
            in.WriteStringVariable(target, result);
    };
    // A name row: the number found by name, or the name itself, whichever
    // the name bit asks for and the target can hold.
    const auto nameRow = [&](int32_t bit, int32_t number, const char* nameInNumber, const auto& name) {
        const bool byName = (names & bit) != 0;
        if (numberTarget && byName) return storeNumber(number);
        if (!numberTarget && !byName) return storeText(name());
        if (numberTarget) {
            ShowErrorMessage(FormatText(GetSystemMessage(nameInNumber), target), FormatProcessingPoint(), "");
            return;
        }
        ShowErrorMessage(GetSystemMessage("DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました"),
                         FormatProcessingPoint(), "");
    };

    if (storedData == DB_NAME && storedItem == DB_NAME) {
        return nameRow(DB_TYPE_BY_NAME, a.type, MSGKEY("DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (タイプ名を%dに)"),
                       [&] { return db.GetTypeName(a.type); });
    }
    if (storedItem == DB_NAME) {
        return nameRow(DB_DATA_BY_NAME, a.data, MSGKEY("DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (データ名を%dに)"),
                       [&] { return db.GetDataName(a.type, a.data); });
    }
    if (storedData == DB_NAME) {
        return nameRow(DB_ITEM_BY_NAME, a.item, MSGKEY("DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (項目名を%dに)"),
                       [&] { return NumberItemName(db.GetItemName(a.type, a.item), a.item); });
    }
    if (storedData == DB_COUNT || storedItem == DB_COUNT) {
        const int32_t count = CountOf(db, o.selector, a.type, storedItem == DB_COUNT);
        if (count == -1) {
            static constexpr const char* DATABASE_NAMES[] = {MSGKEY("可変DB タイプ%d"), MSGKEY("ｼｽﾃﾑDB タイプ%d"),
                                                             MSGKEY("ユーザDB タイプ%d")};
            ShowErrorMessage(GetSystemMessage("DB読込 ERROR：読み込もうとしたタイプ番号が存在しません "),
                             FormatText(GetSystemMessage(DATABASE_NAMES[o.selector]), a.type), FormatProcessingPoint());
            return;
        }
        return storeNumber(count);
    }
    if (!CheckNotNegative(a, false)) return;
    // A cell no reference can name holds nothing to read.
    if (!Addressable(a)) return;
    const int32_t cell = static_cast<int32_t>(DatabaseCellReference(FirstReferenceOf(o.selector), a.type, a.data, a.item));
    const bool numberCell = Variables.IsNumberReference(cell);
    if (numberCell && numberTarget) return storeNumber(in.ReadOperand(cell));
    if (!numberCell && !numberTarget) return storeText(in.ReadStringOperand(cell));
    if (numberCell) {
        ShowErrorMessage(GetSystemMessage("DB読込 ERROR6：文字列を格納すべき場所に変数を代入しようとしました"),
                         FormatSystemMessage("代入先 %d 代入元 %d", target, cell), FormatProcessingPoint());
        return;
    }
    ShowErrorMessage(FormatSystemMessage("DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (%dを%dに)", cell, target),
                     FormatProcessingPoint(), "");
}

// The start the two row commands share: type and data read as operands,
// the selector refused with `refusal` unless `selectorAllowed`, the type
// and data looked up by name. False when the command ends there.
bool StartRowCommand(Game_Interpreter& in, const EventCommand& c, bool selectorAllowed, const char* refusal,
                     DatabaseAddress& a)
{
    const int32_t flags = in.Arg(4);
    a = {in.ReadOperand(in.Arg(1)), in.ReadOperand(in.Arg(2)), 0};
    if (!selectorAllowed) {
        ShowErrorMessage(GetSystemMessage(refusal), FormatProcessingPoint(), "");
        return false;
    }
    return ResolveDatabaseNames(c, DatabaseNameBits(c, flags) & ~DB_ITEM_BY_NAME, (flags >> 8) & 15, a);
}

void InsertDatabaseRows(int32_t type, int32_t data, int32_t n, int32_t rows)
{
    if (n <= 0) return;
    // Rows grown up to the insert position count toward the limit too.
    const int64_t room = MAX_CHANGEABLE_ROWS - std::max<int64_t>(rows, data);
    if (room <= 0) return;
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(n, room));
    if (InsertChangeableDatabaseRows(type, data, count)) ShiftDatabaseNameIndices(DATABASE_SELECTOR_CHANGEABLE, type, data, count);
}

void RemoveDatabaseRows(int32_t type, int32_t data, int32_t n, int32_t rows)
{
    if (n <= 0 || type < 0 || data < 0 || rows <= 0 || data >= rows) return;
    n = std::min(n, rows - data);
    auto& list = ChangeableDatabase.typeData[static_cast<size_t>(type)].rows;
    list.erase(list.begin() + data, list.begin() + data + n);
    // The type's data names stay: games read a removed row's name as a label.
    ShiftDatabaseNameIndices(DATABASE_SELECTOR_CHANGEABLE, type, data, -n);
}

void CopyDatabaseRow(int32_t type, int32_t data, int32_t source, int32_t rows)
{
    source = std::max(source, 0);
    if (type < 0 || data < 0 || data >= MAX_CHANGEABLE_ROWS || source >= rows) {
        ShowErrorMessage(GetSystemMessage("「このイベント」のID番号のイベントが見つかりません。"), FormatProcessingPoint(), "");
        return;
    }
    if (data == source) return;
    if (data >= rows) ChangeableDatabase.SetDataCount(type, data + 1);
    auto& list = ChangeableDatabase.typeData[static_cast<size_t>(type)].rows;
    list[static_cast<size_t>(data)] = list[static_cast<size_t>(source)];
}

} // namespace

bool Game_Interpreter::CommandDatabase()
{
    EventCommand* command = CurrentCommand();
    if (!command) return true;
    // A 250 that still carries prepared data runs as its prepared form.
    if (!command->FastValues.empty()) {
        if (command->FastValues.size() > 3) RunDatabaseForm(*command, command->FastValues[3] != 0);
        return true;
    }
    const EventCommand& c = *command;
    const int32_t flags = Arg(4);
    const DatabaseOptions o(flags);
    if (o.selector > DATABASE_SELECTOR_USER) return true;
    const int32_t storedData = Arg(2);
    const int32_t storedItem = Arg(3);
    DatabaseAddress a{ReadOperand(Arg(1)), ReadOperand(storedData), ReadOperand(storedItem)};
    const int32_t names = DatabaseNameBits(c, flags);
    if (!ResolveDatabaseNames(c, names, o.selector, a)) return true;
    if (o.direction == 0) DatabaseWrite(*this, c, o.valueMode, o.op, a);
    else if (o.direction == 1) DatabaseRead(*this, c, flags, a);
    return true;
}

bool Game_Interpreter::CommandDatabaseCsv()
{
    EventCommand* command = CurrentCommand();
    if (!command) return true;
    const EventCommand& c = *command;
    const DatabaseOptions o(Arg(4));
    DatabaseAddress a;
    if (!StartRowCommand(*this, c, o.selector <= DATABASE_SELECTOR_USER,
                         MSGKEY("DB操作：CSV読み書き　データベース指定がおかしいです"), a)) {
        return true;
    }
    if (!CheckRowNotNegative(a.type, a.data)) return true;
    int32_t count = ReadOperand(Arg(5));
    if (count <= 0 || o.direction > 1) return true;
    const std::string path = MarkersToEscapeText(ExpandTextCodes(c.Text(0), mapEventId, commonEventId, mapId));
    // Refused here, so a refused import reports once and grows nothing.
    if (!CheckScriptPath(path)) return true;
    Database& db = *DatabaseBySelector(o.selector);
    if (static_cast<size_t>(a.type) >= db.typeData.size()) {
        ReportMissingDatabaseType(a.type);
        return true;
    }
    const int64_t rows = db.GetDataCount(a.type);
    if (o.direction == 1) {
        const int64_t n = std::min<int64_t>(count, rows - a.data);
        db.ExportText(path, a.type, a.data, static_cast<int32_t>(std::max<int64_t>(n, 0)));
        return true;
    }
    // No import reaches past the row limit.
    if (a.data >= MAX_CHANGEABLE_ROWS) return true;
    count = std::min(count, MAX_CHANGEABLE_ROWS - a.data);
    if (int64_t{a.data} + count >= rows) {
        // A file that gave no lines (missing, or only its header) leaves
        // the type as it was rather than growing it to the position.
        const int32_t lines = db.ImportText(path, a.type, a.data, count, false);
        if (lines > 0 && a.data + lines >= db.GetDataCount(a.type)) db.SetDataCount(a.type, a.data + lines);
    }
    db.ImportText(path, a.type, a.data, count, true);
    return true;
}

bool Game_Interpreter::CommandDatabaseInsertRemove()
{
    EventCommand* command = CurrentCommand();
    if (!command) return true;
    const DatabaseOptions o(Arg(4));
    DatabaseAddress a;
    if (!StartRowCommand(*this, *command, o.selector == DATABASE_SELECTOR_CHANGEABLE,
                         MSGKEY("DB操作：データの挿入/抜き取り　CDB以外のデータベース操作はできません"), a)) {
        return true;
    }
    // The operations below refuse negative numbers by their own checks.
    CheckRowNotNegative(a.type, a.data);
    const int32_t n = ReadOperand(Arg(5));
    const int32_t rows = ChangeableDatabase.GetDataCount(a.type);
    switch (o.direction) {
    case 0: InsertDatabaseRows(a.type, a.data, n, rows); break;
    case 1: RemoveDatabaseRows(a.type, a.data, n, rows); break;
    case 2: CopyDatabaseRow(a.type, a.data, n, rows); break;
    default: break;
    }
    return true;
}

