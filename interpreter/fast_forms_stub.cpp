// Stand-in until the prepared forms exist: a prepared form does nothing.
#include "interpreter/fast_forms.h"

void RunFastForm(Game_Interpreter&, EventCommand&) {}
