#pragma once
// Large games for the benchmarks, written with gamekit.
#include <filesystem>

#include "tools/gamekit/database_files.h"

namespace bench {

// A user database of `types` types x 1,000 rows x 20 items (10 numbers and
// 10 texts a row), texts in the code page: about 190 KB a type.
gamekit::DatabaseSpec LargeUserDatabase(int types);
// Written scrambled and in the code page, as a released game stores it.
void WriteLargeUserDatabase(const std::filesystem::path& basicData, int types);

// The demo game with a large user database (`databaseTypes` types) and
// `commonEvents` common events of `commands` commands each.
void WriteLargeGame(const std::filesystem::path& folder, int databaseTypes, int commonEvents, int commands);

} // namespace bench
