#pragma once
// The prepared forms that the fast-command pre-pass puts into common
// events (codes 103000, 111000-111006, 171000, 176000, 179000, 210000-210043,
// 250100, 250101, 420000, 498000, 498001). Each behaves like the command it
// replaces; the dispatcher goes on at once after it.
#include <cstdint>

class Game_Interpreter;
class EventCommand;

void RunFastForm(Game_Interpreter& interpreter, EventCommand& command);

// The database forms' arithmetic: x (op) v in 32 bits, wrapping; / 0
// keeps x and mod 0 gives 1. False for an operator that does nothing.
bool ApplyDatabaseOperator(int32_t op, int32_t x, int32_t v, int32_t& result);

// Runs a prepared database command (250100 writes the variable into the
// cell, 250101 reads the cell into the variable); the database command
// runs it too for a 250 that still carries its prepared data.
void RunDatabaseForm(const EventCommand& command, bool read);
