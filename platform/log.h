#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The platform's own log. Lines always reach the in-memory record (tests
// read it); they are echoed to stderr while echo is on (test play, headless).
void LogLine(std::string_view text);
// Records a line without echoing it (for callers that print it themselves).
void RecordLogLine(std::string_view text);
void SetLogEcho(bool on);
std::vector<std::string> LogLines();
void ClearLog();

} // namespace platform
