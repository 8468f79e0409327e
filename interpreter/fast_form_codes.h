#pragma once
// Command codes of the fast forms that the common-event pre-pass writes in
// place of simple commands. Each is far from the editor's codes, so a
// prepared list can be told from a plain one by its codes alone.
#include <cstdint>

// A run of comment lines: go on after its last line.
inline constexpr int32_t FAST_SKIP_RUN = 103000;
// A number branch of one condition: plus the operator 0-6.
inline constexpr int32_t FAST_NUMBER_BRANCH = 111000;
inline constexpr int32_t FAST_BREAK = 171000;
inline constexpr int32_t FAST_CONTINUE = 176000;
// A counted loop whose count is the literal 0.
inline constexpr int32_t FAST_EMPTY_COUNTED_LOOP = 179000;
// A variable operation: plus 10 × assignment (0-3) + calculation (0-2).
inline constexpr int32_t FAST_VARIABLE_OPERATION = 210000;
inline constexpr int32_t FAST_DIVIDE_BY_SUM = 210040;
inline constexpr int32_t FAST_DIVIDE_BY_DIFFERENCE = 210041;
inline constexpr int32_t FAST_DATABASE_WRITE = 250100;
inline constexpr int32_t FAST_DATABASE_READ = 250101;
// The else line of a branch that is not prepared itself.
inline constexpr int32_t FAST_ELSE = 420000;
inline constexpr int32_t FAST_ENDLESS_LOOP_END = 498000;
inline constexpr int32_t FAST_COUNTED_LOOP_END = 498001;
