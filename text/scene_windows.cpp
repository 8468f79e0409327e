/*
 * Holds the main scene's message and choice window pointers, both null until a scene sets them.
 */
#include "text/choice_window.h"
#include "text/message_window.h"

MessageWindow* SceneMessageWindow = nullptr;
ChoiceWindow* SceneChoiceWindow = nullptr;
