// The reference-number dispatch runs for nearly every operand of every
// event command: reads and writes of normal variables, self variables,
// database cells and special values, against a plain vector index.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "data/database.h"
#include "data/variable_store.h"
#include "map/game_map.h"
#include "runtime/game_state.h"

namespace {

// Resets program state, then sizes system type 14 to 5000 rows and the user database to one type
// of 100 rows, each row one zero number and one empty string to match its single item code.
void SetUpStore(VariableStore& store)
{
    ResetGameState(ResetScope::Program);
    SystemDatabase.typeData.resize(24);
    SystemDatabase.typeData[14].rows.resize(5000);
    UserDatabase.typeData.resize(1);
    UserDatabase.typeData[0].itemCodes = {NUMBER_ITEM_BASE};
    UserDatabase.typeData[0].rows.assign(100, DatabaseRow{{0}, {std::string()}});
    GameMap.mapId = 1;
    // The store is replaced after the global reset, and reference 1000123 gets a value before any
    // timing.
    store = VariableStore();
    store.SetVariable(1000123, 1);
}

// Each iteration writes v and adds the value read back; starting at 0, v stays 0 when the store
// returns what was written, and DoNotOptimize keeps the pair from being dropped.
void ReadWrite(benchmark::State& state, int32_t reference)
{
    VariableStore store;
    SetUpStore(store);
    int32_t v = 0;
    for (auto _ : state) {
        store.SetVariable(reference, v);
        v += store.GetVariable(reference);
        benchmark::DoNotOptimize(v);
    }
}

void BM_NormalVariable(benchmark::State& state) { ReadWrite(state, 2004321); }
void BM_MapSelfVariable(benchmark::State& state) { ReadWrite(state, 1000123); }
void BM_UserDatabaseCell(benchmark::State& state) { ReadWrite(state, 1000005000); }
void BM_SpecialValue(benchmark::State& state) { ReadWrite(state, 9000009); }

// The same write and read on a fixed vector slot, the baseline the four dispatch runs compare
// against.
void BM_PlainVector(benchmark::State& state)
{
    std::vector<int32_t> values(5000);
    int32_t v = 0;
    for (auto _ : state) {
        values[4321] = v;
        v += values[4321];
        benchmark::DoNotOptimize(v);
    }
}

BENCHMARK(BM_NormalVariable);
BENCHMARK(BM_MapSelfVariable);
BENCHMARK(BM_UserDatabaseCell);
BENCHMARK(BM_SpecialValue);
BENCHMARK(BM_PlainVector);

} // namespace
