/*
 * Builds FastOperand handles for the pre-pass and supplies their reads and writes by reference
 * when a cell no longer fits. Resolve sends database references to one of three databases by
 * range. Any other reference must have an address in the store and fall in the number-set or
 * common-self ranges. DatabaseOfKind maps any unknown kind code to the changeable database.
 */
#include "data/fast_operand.h"

#include "data/reference_numbers.h"

namespace {

constexpr int32_t NUMBER_SET_LAST = 2999999;
// Only the first hundred numbers of the running common event's range are
// prepared as a fixed cell.
constexpr int32_t RUNNING_COMMON_SELF_CELL_LAST = RUNNING_COMMON_SELF_FIRST + COMMON_SELF_SLOTS - 1;
constexpr int32_t COMMON_SELF_LAST = 15999999;

bool InRange(int32_t n, int32_t first, int32_t last) { return n >= first && n <= last; }

FastOperand Make(FastOperand::Kind kind, int32_t reference, int32_t first, int32_t second, int32_t third = 0)
{
    FastOperand handle;
    handle.kind = kind;
    handle.reference = reference;
    handle.first = first;
    handle.second = second;
    handle.third = third;
    return handle;
}

// The user range runs up to one below CHANGEABLE_DB_FIRST; the other two each span DATABASE_SPAN.
// A cell the database cannot address now yields nothing.
std::optional<FastOperand> ResolveDatabaseCell(int32_t n)
{
    int32_t kind = 0;
    if (InRange(n, DATABASE_FIRST, CHANGEABLE_DB_FIRST - 1)) {
        kind = DATABASE_KIND_USER;
    } else if (InRange(n, CHANGEABLE_DB_FIRST, CHANGEABLE_DB_FIRST + DATABASE_SPAN - 1)) {
        kind = DATABASE_KIND_CHANGEABLE;
    } else if (InRange(n, SYSTEM_DB_FIRST, SYSTEM_DB_FIRST + DATABASE_SPAN - 1)) {
        kind = DATABASE_KIND_SYSTEM;
    } else {
        return std::nullopt;
    }
    // Type, row and item become first, second and third, which Cell checks again on every use.
    const auto [t, d, i] = DecodeDatabaseCell(n);
    if (!DatabaseOfKind(kind).GetNumberAddress(t, d, i)) return std::nullopt;
    FastOperand handle = Make(FastOperand::Kind::DatabaseCell, n, t, d, i);
    handle.databaseKind = static_cast<int8_t>(kind);
    return handle;
}

} // namespace

Database& DatabaseOfKind(int32_t databaseKind)
{
    switch (databaseKind) {
    case DATABASE_KIND_USER:
        return UserDatabase;
    case DATABASE_KIND_SYSTEM:
        return SystemDatabase;
    default:
        return ChangeableDatabase;
    }
}

FastOperand FastOperand::Literal(int32_t value) { return Make(Kind::Literal, value, 0, 0); }

std::optional<FastOperand> FastOperand::Resolve(VariableStore& store, int32_t n, int32_t commonEventNumber)
{
    if (n >= DATABASE_FIRST) return ResolveDatabaseCell(n);
    // The store decides which numbers name a fixed cell; the handle only
    // records where that cell sits.
    if (!store.GetVariableAddress(n, commonEventNumber)) return std::nullopt;
    if (InRange(n, NUMBER_SET_FIRST, NUMBER_SET_LAST)) {
        // The set is the distance from NUMBER_SET_FIRST in hundred-thousands, and the index is n
        // modulo 100,000.
        return Make(Kind::NumberSet, n, (n - NUMBER_SET_FIRST) / 100000, n % 100000);
    }
    if (InRange(n, RUNNING_COMMON_SELF_FIRST, RUNNING_COMMON_SELF_CELL_LAST)) {
        // The reference is rewritten to the absolute self variable of the given common event. The
        // fallback then reaches that event's cell, not whichever event is running later.
        const int32_t v = CommonSelfSlotOf(n);
        return Make(Kind::CommonSelf, CommonSelfVariable(commonEventNumber, v), commonEventNumber, v);
    }
    if (InRange(n, COMMON_SELF_FIRST, COMMON_SELF_LAST)) {
        // Absolute references keep n, and the event and slot are decoded from it.
        return Make(Kind::CommonSelf, n, CommonSelfEventOf(n), CommonSelfSlotOf(n));
    }
    // A reference the store can address but outside these ranges gets no handle.
    return std::nullopt;
}

FastOperand FastOperand::WholeDatabase(int32_t databaseKind)
{
    // Only the kind matters for a whole-database handle; its indices stay 0.
    FastOperand handle = Make(Kind::Database, 0, 0, 0);
    handle.databaseKind = static_cast<int8_t>(databaseKind);
    return handle;
}

FastOperand FastOperand::ItemDefaultOf(int32_t databaseKind, int32_t type, int32_t item)
{
    FastOperand handle = Make(Kind::ItemDefault, 0, type, item);
    handle.databaseKind = static_cast<int8_t>(databaseKind);
    return handle;
}

Database& FastOperand::TargetDatabase() const { return DatabaseOfKind(databaseKind); }

// Cell-kind handles read by reference through Variables. ItemDefault reads
// typeDefs[first].itemDefaults[second], giving 0 when either index is out of range. Every other
// kind gives 0.
int32_t FastOperand::ReadFallback() const
{
    switch (kind) {
    case Kind::NumberSet:
    case Kind::CommonSelf:
    case Kind::DatabaseCell:
        return Variables.GetVariable(reference);
    case Kind::ItemDefault: {
        const auto& defs = TargetDatabase().typeDefs;
        if (first < 0 || static_cast<size_t>(first) >= defs.size()) return 0;
        const auto& defaults = defs[static_cast<size_t>(first)].itemDefaults;
        return second >= 0 && static_cast<size_t>(second) < defaults.size() ? defaults[static_cast<size_t>(second)] : 0;
    }
    default:
        return 0;
    }
}

// Cell-kind handles write by reference through Variables.SetVariable.
void FastOperand::WriteFallback(int32_t value) const
{
    switch (kind) {
    case Kind::NumberSet:
    case Kind::CommonSelf:
    case Kind::DatabaseCell:
        Variables.SetVariable(reference, value);
        return;
    default:
        // A literal, a default or a whole database is never written: an
        // unprepared command stores nothing through a literal either.
        return;
    }
}
