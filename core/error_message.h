#pragma once
// The one way the running game reports a script or data error: up to three
// lines, the third by convention the processing point.
#include <string>
#include <string_view>

void ShowErrorMessage(std::string_view line1, std::string_view line2 = {}, std::string_view line3 = {});
std::string FormatProcessingPoint();
