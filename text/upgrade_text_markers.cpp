/*
 * Hands back the text it is given, byte for byte unchanged.
 */
#include "text/upgrade_text_markers.h"

std::string UpgradeTextMarkers(std::string text) { return text; }
