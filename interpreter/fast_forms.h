#pragma once
// The prepared forms that the fast-command pre-pass puts into common
// events (codes 103000, 111000-111006, 171000, 176000, 179000, 210000-210043,
// 250100, 250101, 420000, 498000, 498001). Each behaves like the command it
// replaces; the dispatcher goes on at once after it.
class Game_Interpreter;
class EventCommand;

void RunFastForm(Game_Interpreter& interpreter, EventCommand& command);
