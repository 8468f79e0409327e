/*
 * Maps a signed reference number to a storage place by range tests and reads or writes it there.
 * References from DATABASE_FIRST up go through DatabaseCellOf to one of three Database objects;
 * lower ranges go to the containers of VariableStoreContents; special values, event fields and
 * character graphics go to the GameWorldAccess hooks. mapOverride is a one-shot map choice:
 * TakeMap consumes it on each non-database number access, and SetStringVariable clears it. Map
 * self variables, string variables and common-self texts grow on write, while number sets and
 * common-self numbers keep the sizes Reset or GrowCommonEventRows gave them.
 */
#include "data/variable_store.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "core/error_message.h"
#include "core/random.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/game_world_access.h"
#include "data/reference_numbers.h"
#include "messages/system_message.h"

namespace {

// Each common event has 100 number slots and 5 text slots; the texts sit at slot numbers 5 to 9,
// so entries 5-9 of a number row are never read or written.
constexpr int COMMON_SELF_NUMBERS = 100;
constexpr int COMMON_SELF_TEXTS = 5;
constexpr int FIRST_TEXT_SELF = 5;
constexpr int NUMBER_SET_COUNT = 10;
// System-database types 14-23 name the variables of the ten sets.
constexpr int FIRST_SET_NAME_TYPE = 14;

bool InRange(int32_t n, int32_t first, int32_t last) { return n >= first && n <= last; }
bool IsTextSelf(int v) { return v >= FIRST_TEXT_SELF && v < FIRST_TEXT_SELF + COMMON_SELF_TEXTS; }

// A cell of one of the three databases, decomposed from its reference.
struct DatabaseCell {
    Database* db = nullptr;
    // Which of the three, for the reports: 0 user, 1 changeable, 2 system.
    int kind = 0;
    // The caller handed its own changeable database in.
    bool callersOwn = false;
    int32_t t = 0, d = 0, i = 0;
};

// The cell a reference from 1,000,000,000 up names; db is null when the
// reference is in none of the three ranges.
DatabaseCell DatabaseCellOf(int32_t n, Database* changeable)
{
    DatabaseCell cell;
    // User references run up to just below the changeable range; the changeable and system ranges
    // each span 100,000,000 references.
    if (InRange(n, DATABASE_FIRST, CHANGEABLE_DB_FIRST - 1)) {
        cell.db = &UserDatabase;
        cell.kind = 0;
    } else if (InRange(n, CHANGEABLE_DB_FIRST, CHANGEABLE_DB_FIRST + 99999999)) {
        cell.db = changeable ? changeable : &ChangeableDatabase;
        cell.kind = 1;
        cell.callersOwn = changeable != nullptr;
    } else if (InRange(n, SYSTEM_DB_FIRST, SYSTEM_DB_FIRST + 99999999)) {
        cell.db = &SystemDatabase;
        cell.kind = 2;
    } else {
        return cell;
    }
    const DatabaseCellParts parts = DecodeDatabaseCell(n);
    cell.t = parts.type;
    cell.d = parts.data;
    cell.i = parts.item;
    return cell;
}

// Gives the cell's type a row d when it has none yet. A missing type is
// refused (and reported) by SetDataCount itself.
void GrowRowsFor(const DatabaseCell& cell)
{
    // A row index d of 5 in a type with 3 rows sets the count to 6, so rows 3 and 4 are made too.
    if (cell.d >= cell.db->GetDataCount(cell.t)) cell.db->SetDataCount(cell.t, cell.d + 1);
}

void ReportOldCommonSelfRead()
{
    ShowErrorMessage(GetSystemMessage("読込先IDが1500000～1600000[旧ｺﾓﾝｲﾍﾞﾝﾄｾﾙﾌ変数]です、読み込めません"),
                     FormatProcessingPoint(), "");
}

template <class T>
void GrowTo(std::vector<T>& list, size_t size)
{
    if (list.size() < size) list.resize(size);
}

} // namespace

VariableStore::VariableStore(Unloaded)
{
    // Reset is not called, so the common-event rows stay empty until Reset or GrowCommonEventRows
    // runs.
    systemState = GetGameWorldAccess().runningSystemState;
    numberSets.resize(NUMBER_SET_COUNT);
}

VariableStore::VariableStore()
{
    systemState = GetGameWorldAccess().runningSystemState;
    Reset();
}

void VariableStore::Reset()
{
    mapOverride = -1;
    mapSelfVariables.clear();
    numberSets.clear();
    stringVariables.clear();
    commonSelfNumbers.clear();
    commonSelfStrings.clear();

    // Every common event gets a row of 100 zero numbers and 5 empty texts.
    const size_t commonCount = CommonEventList.size();
    commonSelfNumbers.assign(commonCount, std::vector<int32_t>(COMMON_SELF_NUMBERS, 0));
    commonSelfStrings.assign(commonCount, std::vector<std::string>(COMMON_SELF_TEXTS));
    numberSets.resize(NUMBER_SET_COUNT);
    // With 15 or fewer system types every set stays empty, and SetVariable then refuses and
    // reports any write to it.
    if (SystemDatabase.typeData.size() > 15) {
        for (int s = 0; s < NUMBER_SET_COUNT; ++s) {
            // A missing or empty naming type counts -1 rows: that set stays empty.
            const int rows = SystemDatabase.GetDataCount(FIRST_SET_NAME_TYPE + s);
            if (rows > 0) numberSets[static_cast<size_t>(s)].resize(static_cast<size_t>(rows), 0);
        }
    }
}

int32_t VariableStore::TakeMap()
{
    const int32_t m = mapOverride >= 0 ? mapOverride : GetGameWorldAccess().currentMapId();
    // Clearing here limits an override to one access, and every non-database Get/SetVariable calls
    // this first, whether or not its range uses the map.
    mapOverride = -1;
    return m;
}

void VariableStore::GrowCommonEventRows(size_t count)
{
    if (commonSelfNumbers.size() < count) commonSelfNumbers.resize(count, std::vector<int32_t>(COMMON_SELF_NUMBERS, 0));
    if (commonSelfStrings.size() < count) commonSelfStrings.resize(count, std::vector<std::string>(COMMON_SELF_TEXTS));
}

bool VariableStore::IsNumberReference(int32_t n) const
{
    // Slots 5-9 of the running common event are its texts.
    if (InRange(n, RUNNING_COMMON_SELF_FIRST + 5, RUNNING_COMMON_SELF_FIRST + 9)) return false;
    if (InRange(n, STRING_FIRST, STRING_FIRST + 999999)) return false;
    if (InRange(n, COMMON_SELF_FIRST, COMMON_SELF_FIRST + 999999)) return !IsTextSelf(CommonSelfSlotOf(n));
    // Fields whose reference ends in 9 hold a character graphic name.
    if (InRange(n, EVENT_FIELD_FIRST, EVENT_FIELD_FIRST + 99999)) return n % 10 != 9;
    if (InRange(n, SPECIAL_STRING_FIRST, SPECIAL_STRING_FIRST + 99999)) return false;
    if (n >= DATABASE_FIRST) {
        const DatabaseCell cell = DatabaseCellOf(n, nullptr);
        if (!cell.db) return true;
        // A missing type or item counts as a text; the data number is not looked at.
        return IsNumberItemCode(cell.db->GetItemCode(cell.t, cell.i));
    }
    return true;
}

int32_t VariableStore::GetVariable(int32_t n, Database* changeable)
{
    if (n >= DATABASE_FIRST) {
        const DatabaseCell cell = DatabaseCellOf(n, changeable);
        // A reference past every database range reads 0 without a report.
        if (!cell.db) return 0;
        // Reading the game's own changeable database makes the row exist;
        // scripts count on a fresh row holding its defaults afterwards.
        if (cell.kind == 1 && !cell.callersOwn) GrowRowsFor(cell);
        return cell.db->GetNumber(cell.t, cell.d, cell.i);
    }
    const int32_t m = TakeMap();
    // The old common-self range is tested before the cascade of less-than tests below, which takes
    // each range as starting where the previous test ended.
    if (InRange(n, OLD_COMMON_SELF_FIRST, RUNNING_COMMON_SELF_FIRST - 1)) {
        ReportOldCommonSelfRead();
        return 0;
    }
    // A reference below the map-self range is a literal and reads as itself.
    if (n < MAP_SELF_FIRST) return n;
    if (n < OLD_COMMON_SELF_FIRST) {
        // Of n's last five digits, all but the last pick the event and the last picks the slot:
        // 01234 gives event 123, slot 4. A missing map, event or slot reads 0.
        const int32_t e = (n % 100000) / 10;
        const int32_t v = n % 10;
        if (m < 0 || static_cast<size_t>(m) >= mapSelfVariables.size()) return 0;
        const auto& events = mapSelfVariables[static_cast<size_t>(m)];
        if (static_cast<size_t>(e) >= events.size()) return 0;
        const auto& values = events[static_cast<size_t>(e)];
        return static_cast<size_t>(v) < values.size() ? values[static_cast<size_t>(v)] : 0;
    }
    if (InRange(n, COMMON_SELF_FIRST, COMMON_SELF_FIRST + 999999)) {
        const size_t c = static_cast<size_t>(CommonSelfEventOf(n));
        const size_t v = static_cast<size_t>(CommonSelfSlotOf(n));
        if (IsTextSelf(static_cast<int>(v)) || c >= commonSelfNumbers.size()) return 0;
        const auto& row = commonSelfNumbers[c];
        return v < row.size() ? row[v] : 0;
    }
    if (n < NUMBER_SET_FIRST) return 0;
    if (n < STRING_FIRST) {
        // Each set spans 100,000 references; a set or index past its size reads 0.
        const size_t s = static_cast<size_t>((n - NUMBER_SET_FIRST) / 100000);
        const size_t i = static_cast<size_t>(n % 100000);
        if (s >= numberSets.size() || i >= numberSets[s].size()) return 0;
        return numberSets[s][i];
    }
    // A string reference read as a number is reported and gives -1.
    if (n < STRING_FIRST + 1000000) {
        ShowErrorMessage(
            FormatText(GetSystemMessage("「変数」呼び出し時の呼び出しIDが不適切です => ID %d"), n),
            FormatProcessingPoint(), "");
        return -1;
    }
    if (n < RANDOM_FIRST) return 0;
    if (n < SPECIAL_VALUE_FIRST) {
        // A reference k above RANDOM_FIRST gives a value from 0 to k, e.g. k = 9 gives span 10 and
        // results 0-9; the draw is taken unsigned so the remainder is never negative.
        const uint32_t span = static_cast<uint32_t>(n - RANDOM_FIRST) + 1u;
        return static_cast<int32_t>(static_cast<uint32_t>(GenerateRandom(0, 0)) % span);
    }
    if (n < EVENT_FIELD_FIRST) return GetSpecialValue(n - SPECIAL_VALUE_FIRST);
    // Event fields pass the whole reference to the hook.
    if (n < RUNNING_EVENT_FIELD_FIRST) return GetGameWorldAccess().getCharacterField(n);
    return 0;
}

void VariableStore::SetVariable(int32_t n, int32_t value, Database* changeable)
{
    if (n >= DATABASE_FIRST) {
        const DatabaseCell cell = DatabaseCellOf(n, changeable);
        if (cell.db) {
            // Unlike a read, a write grows rows in any of the three databases, the caller's own
            // included.
            GrowRowsFor(cell);
            if (cell.db->SetNumber(cell.t, cell.d, cell.i, value)) return;
            // A refused SetNumber is reported with the entry that cell.kind picks, 0 to 2.
            static constexpr const char* REFUSED[] = {
                "ユーザDBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました",
                "可変DBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました",
                "システムDBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました",
            };
            ShowErrorMessage(GetSystemMessage(REFUSED[cell.kind]), FormatProcessingPoint(),
                             FormatText(GetSystemMessage("格納先 %d"), n));
            return;
        }
        ShowErrorMessage(FormatText(GetSystemMessage("格納先 %d 代入値 %d  変数処理:エラー、代入できません"), n, value),
                         FormatProcessingPoint(), "");
        return;
    }
    const int32_t m = TakeMap();
    if (InRange(n, MAP_SELF_FIRST, OLD_COMMON_SELF_FIRST - 1)) {
        // Without a map there is nowhere to keep it; nothing grows.
        if (m < 0) return;
        const size_t e = static_cast<size_t>((n % 100000) / 10);
        const size_t v = static_cast<size_t>(n % 10);
        // Each level grows to fit: map 3, event 123, slot 4 on an empty store make 4 maps, 124
        // events in map 3 and 5 slots in event 123.
        GrowTo(mapSelfVariables, static_cast<size_t>(m) + 1);
        auto& events = mapSelfVariables[static_cast<size_t>(m)];
        GrowTo(events, e + 1);
        GrowTo(events[e], v + 1);
        events[e][v] = value;
        return;
    }
    if (InRange(n, COMMON_SELF_FIRST, COMMON_SELF_FIRST + 999999)) {
        const size_t c = static_cast<size_t>(CommonSelfEventOf(n));
        const size_t v = static_cast<size_t>(CommonSelfSlotOf(n));
        if (IsTextSelf(static_cast<int>(v))) {
            ShowErrorMessage(GetSystemMessage("整数をコモンセルフの文字列域に代入しようとしました"),
                             FormatProcessingPoint(), std::to_string(n));
            return;
        }
        // A slot or event past the rows Reset made is dropped without a report.
        if (c < commonSelfNumbers.size() && v < commonSelfNumbers[c].size()) commonSelfNumbers[c][v] = value;
        return;
    }
    if (InRange(n, NUMBER_SET_FIRST, STRING_FIRST - 1)) {
        const int s = (n - NUMBER_SET_FIRST) / 100000;
        const int i = n % 100000;
        // An s beyond the ten sets leaves set null; the report then asks for size i + 1, e.g.
        // index 49 asks for 50.
        std::vector<int32_t>* set = static_cast<size_t>(s) < numberSets.size() ? &numberSets[static_cast<size_t>(s)] : nullptr;
        if (set && static_cast<size_t>(i) < set->size()) {
            (*set)[static_cast<size_t>(i)] = value;
            return;
        }
        const std::string message =
            s == 0 ? FormatText(GetSystemMessage("エラー：以下の変数の保存領域が確保されていません、通常変数のサイズを%d個に増やしてください"), i + 1)
                   : FormatText(GetSystemMessage("エラー：以下の変数の保存領域が確保されていません、予備変数%dのサイズを%d個に増やしてください"), s, i + 1);
        // The processing point leads here, unlike every other report.
        ShowErrorMessage(FormatProcessingPoint(), message, std::to_string(n));
        return;
    }
    if (InRange(n, SPECIAL_VALUE_FIRST, EVENT_FIELD_FIRST - 1)) {
        SetSpecialValue(n - SPECIAL_VALUE_FIRST, value);
        return;
    }
    // Any other reference is dropped without a report.
    if (InRange(n, EVENT_FIELD_FIRST, RUNNING_EVENT_FIELD_FIRST - 1)) GetGameWorldAccess().setCharacterField(n, value);
}

int32_t* VariableStore::GetVariableAddress(int32_t n, int32_t commonEventNumber)
{
    if (n > 16000000) {
        // This always uses the global changeable database, and no row is grown for the cell.
        const DatabaseCell cell = DatabaseCellOf(n, nullptr);
        return cell.db ? cell.db->GetNumberAddress(cell.t, cell.d, cell.i) : nullptr;
    }
    if (InRange(n, NUMBER_SET_FIRST, STRING_FIRST - 1)) {
        const size_t s = static_cast<size_t>((n - NUMBER_SET_FIRST) / 100000);
        const size_t i = static_cast<size_t>(n % 100000);
        if (s < numberSets.size() && i < numberSets[s].size()) return &numberSets[s][i];
        return nullptr;
    }
    // Both common-self forms need a common event number, even the one that names its event in the
    // reference.
    if (commonEventNumber < 0) return nullptr;
    size_t c = 0;
    size_t v = 0;
    if (InRange(n, RUNNING_COMMON_SELF_FIRST, RUNNING_COMMON_SELF_FIRST + 99)) {
        // The running form takes its event from the caller and only its slot from the reference.
        c = static_cast<size_t>(commonEventNumber);
        v = static_cast<size_t>(CommonSelfSlotOf(n));
    } else if (InRange(n, COMMON_SELF_FIRST, COMMON_SELF_FIRST + 999999)) {
        c = static_cast<size_t>(CommonSelfEventOf(n));
        v = static_cast<size_t>(CommonSelfSlotOf(n));
    } else {
        return nullptr;
    }
    // Text slots, and cells outside the rows, have no number to point at.
    if (IsTextSelf(static_cast<int>(v))) return nullptr;
    if (c >= commonSelfNumbers.size() || v >= commonSelfNumbers[c].size()) return nullptr;
    return &commonSelfNumbers[c][v];
}

std::string VariableStore::GetStringVariable(int32_t n, Database* changeable)
{
    static const std::string ERROR_TEXT = "<<ERROR>>";
    if (InRange(n, OLD_COMMON_SELF_FIRST, RUNNING_COMMON_SELF_FIRST - 1)) {
        ReportOldCommonSelfRead();
        return ERROR_TEXT;
    }
    if (InRange(n, COMMON_SELF_FIRST, COMMON_SELF_FIRST + 999999) && IsTextSelf(CommonSelfSlotOf(n))) {
        const size_t c = static_cast<size_t>(CommonSelfEventOf(n));
        // The slot comes from n % 100: 7 becomes text index 2. A missing row or slot reads as an
        // empty text, not the error text.
        const size_t v = static_cast<size_t>(n % 100 - FIRST_TEXT_SELF);
        if (c < commonSelfStrings.size() && v < commonSelfStrings[c].size()) return commonSelfStrings[c][v];
        return {};
    }
    if (InRange(n, STRING_FIRST, STRING_FIRST + 999999)) {
        const size_t k = static_cast<size_t>(n - STRING_FIRST);
        // A string variable that was never written reads empty.
        return k < stringVariables.size() ? stringVariables[k] : std::string();
    }
    if (n >= DATABASE_FIRST) {
        const DatabaseCell cell = DatabaseCellOf(n, changeable);
        if (!cell.db) return ERROR_TEXT;
        // The same rule as in GetVariable applies: a read through the game's own changeable
        // database adds the row.
        if (cell.kind == 1 && !cell.callersOwn) GrowRowsFor(cell);
        return cell.db->GetString(cell.t, cell.d, cell.i);
    }
    if (InRange(n, SPECIAL_STRING_FIRST, SPECIAL_STRING_FIRST + 99999)) return GetSpecialString(n % 100000);
    if (InRange(n, EVENT_FIELD_FIRST, RUNNING_EVENT_FIELD_FIRST - 1) && n % 10 == 9) {
        std::string name;
        // Fields ending in 9 give the character's graphic name, or the error text if the hook
        // fails.
        return GetGameWorldAccess().getCharacterGraphic(n, name) ? name : ERROR_TEXT;
    }
    // Any other reference gives the error text without a report.
    return ERROR_TEXT;
}

void VariableStore::SetStringVariable(int32_t n, Database* changeable, std::string text)
{
    // No text range here reads the override, yet it is dropped so that it cannot carry over to the
    // next number access.
    mapOverride = -1;
    if (InRange(n, OLD_COMMON_SELF_FIRST, RUNNING_COMMON_SELF_FIRST - 1)) {
        ShowErrorMessage(GetSystemMessage("格納先IDが1500000～1600000[旧ｺﾓﾝｲﾍﾞﾝﾄｾﾙﾌ変数指定]です､格納できません"),
                         FormatProcessingPoint(), "");
        return;
    }
    if (InRange(n, COMMON_SELF_FIRST, COMMON_SELF_FIRST + 999999)) {
        const size_t c = static_cast<size_t>(CommonSelfEventOf(n));
        const int v = n % 100;
        if (!IsTextSelf(v)) {
            ShowErrorMessage(GetSystemMessage("文字列をコモンセルフの整数域に代入しようとしました"),
                             FormatProcessingPoint(),
                             FormatText(GetSystemMessage("格納先 %d"), n));
            return;
        }
        // Text rows may grow past the common events; the number rows never do.
        GrowTo(commonSelfStrings, c + 1);
        // Slot 7 needs a row of at least 3 entries and lands at index 2.
        GrowTo(commonSelfStrings[c], static_cast<size_t>(v - FIRST_TEXT_SELF + 1));
        commonSelfStrings[c][static_cast<size_t>(v - FIRST_TEXT_SELF)] = std::move(text);
        return;
    }
    if (InRange(n, STRING_FIRST, STRING_FIRST + 999999)) {
        const size_t k = static_cast<size_t>(n - STRING_FIRST);
        // A k of 10 grows the list to 11 entries, leaving the skipped ones empty.
        GrowTo(stringVariables, k + 1);
        stringVariables[k] = std::move(text);
        return;
    }
    if (n >= DATABASE_FIRST) {
        const DatabaseCell cell = DatabaseCellOf(n, changeable);
        // A reference past every database range falls through to the range tests below.
        if (cell.db) {
            GrowRowsFor(cell);
            if (cell.db->SetString(cell.t, cell.d, cell.i, text)) return;
            static constexpr const char* REFUSED[] = {
                "ユーザDBの「変数」を格納すべき場所に「文字列」を代入しようとしました",
                "可変DBの「変数」を格納すべき場所に「文字列」を代入しようとしました",
                "システムDBの「変数」を格納すべき場所に「文字列」を代入しようとしました",
            };
            ShowErrorMessage(GetSystemMessage(REFUSED[cell.kind]), FormatProcessingPoint(),
                             FormatText(GetSystemMessage("格納先 %d"), n));
            return;
        }
    }
    if (InRange(n, SPECIAL_STRING_FIRST, SPECIAL_STRING_FIRST + 99999)) {
        SetSpecialString(n % 100000, std::move(text));
        return;
    }
    if (InRange(n, EVENT_FIELD_FIRST, RUNNING_EVENT_FIELD_FIRST - 1)) {
        // Only the graphic-name field ending in 9 takes a text; other fields are ignored without a
        // report.
        if (n % 10 == 9) GetGameWorldAccess().setCharacterGraphic(n, std::move(text));
        return;
    }
    // This is reached by any reference that no range above takes, and the report shows the text
    // with it.
    ShowErrorMessage(
        FormatText(GetSystemMessage("格納先 %d 代入値「%s」  文字列操作：「文字列」を格納すべき場所に「変数」を代入しようとしました"), n, text),
        FormatProcessingPoint(), "");
}

GameWorldAccess& GetGameWorldAccess()
{
    // Constant-initialised: valid for the static constructors that register.
    static constinit GameWorldAccess access;
    return access;
}

int32_t VariableStore::GetSpecialValue(int32_t index)
{
    // Without a system state, reads give 0 and writes do nothing; the string hooks below get the
    // pointer even when it is null.
    return systemState ? GetGameWorldAccess().getSpecialValue(*systemState, index) : 0;
}

void VariableStore::SetSpecialValue(int32_t index, int32_t value)
{
    if (systemState) GetGameWorldAccess().setSpecialValue(*systemState, index, value);
}

std::string VariableStore::GetSpecialString(int32_t index)
{
    return GetGameWorldAccess().getSpecialString(systemState, index);
}

void VariableStore::SetSpecialString(int32_t index, std::string text)
{
    GetGameWorldAccess().setSpecialString(systemState, index, std::move(text));
}
