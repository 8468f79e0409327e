#pragma once
// The fast-command pre-pass over the common events of CommonEventList: it
// rewrites simple commands into fast forms and prepares operands, after
// every load of the common events.
class VariableStore;

void PrecompileCommonEvents(VariableStore& store);
