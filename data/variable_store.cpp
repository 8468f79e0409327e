// Placeholder: see the header.
#include "data/variable_store.h"

VariableStore Variables;
