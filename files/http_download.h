#pragma once
// The HTTP download service: one request at a time, fetched by a worker
// thread into a temporary file in the game folder (or into memory as text)
// while the game runs on. The frame update polls it once a frame: the poll
// publishes the progress for scripts and finishes the request on the main
// thread once the worker has ended.
//
// The worker gets its own copy of the request and shares nothing with the
// main thread but the job it reports into (progress in atomics, results
// under one lock); it never touches an interpreter, a variable or the
// screen. What the service needs of the game above it comes through
// HttpDownloadHooks, which the game-state owner fills in.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

// The request record, touched by the main thread only. It owns no thread
// or handle, so the game-state owner may reset it by assignment.
struct HttpDownloadState {
    // From the acceptance of a request until it is finished, refused or
    // cancelled.
    bool busy = false;
    bool post = false;
    bool textOnly = false;
    bool convertCodePage = false;
    // The file name taken from the URL.
    std::string fileName;
    std::string url;
    std::string postBody;
    // Absolute: the game folder and the caller's target path; may end in '/'.
    std::string targetPath;
    // Where the temporary file goes (the game folder), and its name.
    std::string downloadFolder;
    std::string tempPath;
    // The string variable that receives the body as text; 0 or less: none.
    int32_t stringVariable = 0;
    // The waiting interpreter (its serial), 0 none.
    uint64_t callerSerial = 0;
    int32_t startTick = 0;
    // The worker's figures as the main thread last took them.
    int32_t state = -1;
    int32_t received = 0;
    int32_t total = 0;
    int32_t bytesPerSecond = 0;
    int32_t elapsedSeconds = 0;
    int32_t remainingSeconds = 0;
    // Published for scripts once a frame: received, total (-1 unknown),
    // bytes per second, elapsed seconds, remaining seconds, state.
    std::array<int32_t, 6> published{};
};

extern HttpDownloadState& ActiveDownload;

// Starts a request. `targetPath` is relative to the game folder and may name
// a folder (ending in '/'; empty is the game folder itself). False only
// when a request is still running (nothing changes then); true otherwise,
// whether the request started or was refused with its own report.
bool StartHttpDownload(const std::string& url, const std::string& targetPath, bool textOnly, int32_t stringVariable,
                       uint64_t callerSerial, bool post, const std::string& postBody, bool convertCodePage);
// Once a frame on the main thread.
void PollHttpDownload();
// Stops a running request: the worker aborts its transfer and is joined,
// its temporary file deleted, and the record reset (state -1).
void CancelHttpDownload();
// Shows the lines (when any is non-empty) and resets the record.
void ReportDownloadError(const std::string& line1, const std::string& line2 = {}, const std::string& line3 = {});
// Program start and end: a fresh record; the end also stops a worker.
void InitHttpDownloadState();
void DestroyHttpDownloadState();

// Whether the running request makes the interpreter with this serial wait.
bool DownloadHoldsCaller(uint64_t serial);

// The largest body kept as text for a string variable.
inline constexpr int64_t MAX_DOWNLOAD_TEXT_BYTES = 64ll << 20;
// No real game fetches near this much at once: a cap against a server
// that would fill the disk, not a tuning knob.
inline constexpr int64_t DEFAULT_DOWNLOAD_LIMIT_BYTES = 512ll << 20;

// What one download may take, so that a hostile or broken server can
// neither fill the disk nor hold a waiting script for ever: at most
// maxBytes of body (and never more than the disk has free), no stretch of
// lowSpeedSeconds below lowSpeedBytesPerSecond once the request is sent,
// and timeoutSeconds in all. Passing one ends the request in state -1
// with a report, and its temporary file goes. 0 switches a time limit off.
struct DownloadLimits {
    int64_t maxBytes = DEFAULT_DOWNLOAD_LIMIT_BYTES;
    int32_t lowSpeedBytesPerSecond = 1024;
    int32_t lowSpeedSeconds = 30;
    int32_t timeoutSeconds = 30 * 60;
};
// Taken by each request as it starts.
extern DownloadLimits& DownloadLimitSettings;

// Removes the partial downloads that a killed run left in the game folder
// (`folder`); a file a finished request kept under its temporary name stays.
void RemoveStaleDownloadFiles(const std::string& folder);

struct HttpDownloadHooks {
    std::function<void(const std::string&, const std::string&, const std::string&)> showError;
    std::function<std::string()> processingPoint;
    std::function<bool()> testPlay;
    // The proxy as the settings name it: "", "NO" or "host:port".
    std::function<std::string()> proxy;
    // Sets the waiting interpreter's flag, if it still exists.
    std::function<void(uint64_t serial, int32_t value)> setCallerFlag;
    std::function<void(int32_t variable, const std::string& text)> storeText;
    // The response's status code for scripts; called from the worker.
    std::function<void(int32_t)> statusCode;
};
HttpDownloadHooks& GetHttpDownloadHooks();
