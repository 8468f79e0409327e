#pragma once
// The variable operation (code 121): the arithmetic of event scripts.
//
// Two families of arithmetic live here. The general form widens everything
// to 64 bits and limits its results to +-2,000,000,000, so scripts never see
// a wrapped number. The prepared form, which runs a command that the
// common-event pre-pass has bound to its cells, computes in 32 bits and wraps
// on overflow: common events have always run so and games rely on it. The
// pure functions below are shared with the pre-pass's fast forms.
#include <cstdint>
#include <string_view>

#include "data/reference_numbers.h"

class EventCommand;

// Flag word of the command (its fourth argument).
inline constexpr int32_t VAROP_LIMIT_999999 = 0x1;
inline constexpr int32_t VAROP_REAL_MODE = 0x2;
inline constexpr int32_t VAROP_LITERAL_OPERAND1 = 0x4;
inline constexpr int32_t VAROP_LITERAL_OPERAND2 = 0x8;
inline constexpr int32_t VAROP_INDIRECT_TARGET = 0x10;
inline constexpr int32_t VAROP_INDIRECT_OPERAND1 = 0x20;
inline constexpr int32_t VAROP_INDIRECT_OPERAND2 = 0x40;
inline constexpr int32_t VAROP_RANGE = 0x10000;

// The target number that selects a changeable-database cell named by three
// operands instead of a reference number.
inline constexpr int32_t VAROP_DATABASE_TARGET = CHANGEABLE_DB_FIRST;

inline constexpr int32_t VAROP_ASSIGN_ANGLE = 9;
inline constexpr int32_t VAROP_ASSIGN_SINE = 10;
inline constexpr int32_t VAROP_ASSIGN_COSINE = 11;
inline constexpr int32_t VAROP_CALC_RANDOM = 6;

// The bound of every general-form result.
inline constexpr int64_t VAROP_LIMIT = 2000000000;

inline int32_t AssignmentOperatorOf(int32_t flags) { return (flags >> 8) & 15; }
inline int32_t CalculationOperatorOf(int32_t flags) { return (flags >> 12) & 15; }

// The random draw of calculation operator 6; the game's generator unless a
// test hands in its own.
using RandomDraw = int32_t (*)();
int32_t DrawGameRandom();

// General form, integer mode: the right-hand side from operand values a, b.
int32_t CalculateInteger(int32_t calc, int32_t a, int32_t b, RandomDraw draw = DrawGameRandom);
// General form, real-number mode.
double CalculateReal(int32_t calc, int32_t a, int32_t b);
// General form: the new value of a target holding old. a and b are the
// operand values (the angle operator takes the point from them).
int32_t AssignInteger(int32_t assign, int32_t old, int32_t v, int32_t a, int32_t b);
int32_t AssignReal(int32_t assign, int32_t old, double v, int32_t a, int32_t b);

// Angle of the point (x, y) in tenths of a degree, 0..3599.
int32_t AngleOfPoint(int32_t x, int32_t y);
// The prepared form adds the full turn before truncating, so a negative
// angle that is not a whole tenth comes out one tenth lower.
int32_t PreparedAngleOfPoint(int32_t x, int32_t y);
// trunc(sin(v tenths of a degree) x 1000), and the cosine.
int32_t SineTimes1000(double tenths);
int32_t CosineTimes1000(double tenths);

// Prepared form: 32-bit wrapping arithmetic without limits.
int32_t PreparedCalculate(int32_t calc, int32_t a, int32_t b, RandomDraw draw = DrawGameRandom);
int32_t PreparedAssign(int32_t assign, int32_t old, int32_t v, int32_t a, int32_t b);

// The number a text starts with (sign and digits after blanks), limited to
// 32 bits; 0 when it starts with none. A string operand reads so.
int32_t LeadingDecimalNumber(std::string_view text);

// The extended variable operation's (124) test-play report of a position
// outside the map comes once a run: set at program start, cleared by the
// first report and never set again, title returns included.
extern uint8_t& PositionErrorReportPending;

// Runs a 121 that the pre-pass prepared (first FastValues entry 1 or 2);
// false when the command is not prepared and must take the general form.
bool RunPreparedVariableOperation(EventCommand& command);
