/*
 * Keeps the platform log in memory and can echo it to stderr. One mutex guards the record, which
 * holds at most 10000 lines by dropping the oldest line first.
 */
#include "platform/log.h"

#include "platform/headless.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform {
namespace {
std::mutex logMutex;
std::vector<std::string> logLines;
// The value is -1 until SetLogEcho is first called, then 1 or 0. While it is -1, echo follows
// IsHeadless.
std::atomic<int> echoOverride{-1};
constexpr size_t MAX_KEPT_LINES = 10000;
} // namespace

void LogLine(std::string_view text)
{
    std::lock_guard lock(logMutex);
    if (logLines.size() >= MAX_KEPT_LINES) logLines.erase(logLines.begin());
    logLines.emplace_back(text);
    int echo = echoOverride.load();
    if (echo == 1 || (echo < 0 && IsHeadless())) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
}

void RecordLogLine(std::string_view text)
{
    std::lock_guard lock(logMutex);
    if (logLines.size() >= MAX_KEPT_LINES) logLines.erase(logLines.begin());
    logLines.emplace_back(text);
}

void SetLogEcho(bool on) { echoOverride.store(on ? 1 : 0); }

// Returns a copy taken under the lock, so the caller can read it while other threads keep logging.
std::vector<std::string> LogLines()
{
    std::lock_guard lock(logMutex);
    return logLines;
}

void ClearLog()
{
    std::lock_guard lock(logMutex);
    logLines.clear();
}

} // namespace platform
