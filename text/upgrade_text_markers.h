#pragma once
// Rewrites the old two-byte internal text markers of a stored text (0x01
// and a code) into the current three-byte form. Stand-in: the text comes
// back unchanged until the text-code work replaces this file in place
// (keep the signature).
#include <string>

std::string UpgradeTextMarkers(std::string text);
