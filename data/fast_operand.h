#pragma once
// An operand of a prepared command: a number, or the storage cell that a
// variable reference names, resolved once by the fast-command pre-pass.
//
// The handle keeps the absolute reference and the indices it resolved to,
// never an address. Every use checks the indices against the containers as
// they are now; when the cell no longer fits (rows shrank, a save or a
// reload resized the store), the access goes through GetVariable and
// SetVariable with the reference instead, as an unprepared command would.
// Row growth, inserts, removals and loads can therefore never leave a
// prepared command with a stale address.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "data/database.h"
#include "data/variable_store.h"

class FastOperand {
public:
    enum class Kind : uint8_t {
        Literal,       // holds its number; writes go nowhere
        NumberSet,     // normal or spare variable: set, index
        CommonSelf,    // number self variable of a common event: event, index
        DatabaseCell,  // database cell: type, row, item
        Database,      // a whole database (the first operand of a database fast form)
        ItemDefault,   // the value a new row gives an item: type, item
    };

    FastOperand() = default;
    static FastOperand Literal(int32_t value);
    // The cell `reference` names in `store` and the databases, for a
    // command of common event `commonEventNumber` (which resolves the
    // 1,600,000 self-variable range); nothing when it names no fixed cell.
    static std::optional<FastOperand> Resolve(VariableStore& store, int32_t reference, int32_t commonEventNumber);
    static FastOperand WholeDatabase(int32_t databaseKind);
    static FastOperand ItemDefaultOf(int32_t databaseKind, int32_t type, int32_t item);

    // Read and write the value. Handles read the global Variables and the
    // global databases, as the commands they serve do.
    int32_t Get() const;
    void Set(int32_t value) const;
    // The database of a Database, DatabaseCell or ItemDefault handle.
    Database& TargetDatabase() const;

    Kind kind = Kind::Literal;
    int8_t databaseKind = DATABASE_KIND_CHANGEABLE;
    // Literal: the number. Otherwise the absolute reference the cell has
    // (15,000,000 + ... for a common event's own self variables).
    int32_t reference = 0;
    int32_t first = 0;
    int32_t second = 0;
    int32_t third = 0;

private:
    // The cell as the containers hold it now, or null when it no longer fits.
    int32_t* Cell() const;
    int32_t ReadFallback() const;
    void WriteFallback(int32_t value) const;
};

Database& DatabaseOfKind(int32_t databaseKind);

inline int32_t* FastOperand::Cell() const
{
    const auto at = [](auto& list, int32_t index) -> decltype(&list[0]) {
        return static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)] : nullptr;
    };
    switch (kind) {
    case Kind::NumberSet:
        if (auto* set = at(Variables.numberSets, first)) return at(*set, second);
        return nullptr;
    case Kind::CommonSelf:
        if (auto* row = at(Variables.commonSelfNumbers, first)) return at(*row, second);
        return nullptr;
    case Kind::DatabaseCell: {
        auto* type = at(DatabaseOfKind(databaseKind).typeData, first);
        if (!type) return nullptr;
        auto* row = at(type->rows, second);
        const int32_t* code = at(type->itemCodes, third);
        if (!row || !code || !IsNumberItemCode(*code)) return nullptr;
        return at(row->numbers, *code - NUMBER_ITEM_BASE);
    }
    default:
        return nullptr;
    }
}

inline int32_t FastOperand::Get() const
{
    if (kind == Kind::Literal) return reference;
    if (const int32_t* cell = Cell()) return *cell;
    return ReadFallback();
}

inline void FastOperand::Set(int32_t value) const
{
    if (int32_t* cell = Cell()) {
        *cell = value;
        return;
    }
    WriteFallback(value);
}
