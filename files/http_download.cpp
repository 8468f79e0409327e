#include "files/http_download.h"

#include "files/encoding.h"
#include "files/net_download_merge.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "platform/clock.h"
#include "platform/file_replace.h"
#include "platform/file_seam.h"
#include "platform/http_client.h"
#include "platform/log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* USER_AGENT = "ZORV RPG EDITOR";
constexpr const char* TEMP_ENDING = "_tmp";
// A kept temporary file goes under "_tmp", else "_tmp1" ... "_tmp99":
// names another program holds are skipped, never opened.
constexpr int TEMP_NAME_TRIES = 100;
constexpr size_t MAX_FILE_NAME_BYTES = 255;
// The body is flushed to the disk every so many bytes, so the flush before
// the move never has much left to write while the program waits to end.
constexpr int64_t SYNC_EVERY_BYTES = 32ll << 20;
const char* const TEMP_FILE_FAILED = "ネット接続エラー：一時ファイルが作成できませんでした";

// One accepted request as the worker sees it: its own copy of the
// request, the figures it publishes, and its results. The main thread reads
// the figures any time and the results once `finished` is set.
struct DownloadJob {
    std::string url;
    std::string fileName;
    bool post = false;
    std::string postBody;
    std::string proxy;
    DownloadLimits limits;
    bool textOnly = false;
    int32_t stringVariable = 0;
    bool convertCodePage = false;
    std::string localeName;
    std::string tempBase;
    std::string destination;
    int32_t startTick = 0;

    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<int32_t> state{0};
    std::atomic<int32_t> received{0};
    std::atomic<int32_t> total{-1};
    std::atomic<int32_t> bytesPerSecond{0};
    std::atomic<int32_t> elapsedSeconds{0};
    std::atomic<int32_t> remainingSeconds{0};

    std::mutex mutex;
    // The file the body streams into: a fresh name beside the temp path,
    // which the start-up sweep knows as ours. Set once the worker made it.
    std::string tempPath;
    std::string error1, error2;
    std::string resultText;
};

// The worker of the current (or last) request. Only the main thread
// touches it; it lives outside the record so that resetting the record by
// assignment never meets a running thread.
struct Worker {
    std::shared_ptr<DownloadJob> job;
    std::thread thread;
};

Worker& TheWorker()
{
    static auto* worker = new Worker;
    return *worker;
}

void Publish(int32_t status)
{
    if (auto& hook = GetHttpDownloadHooks().statusCode) hook(status);
}

void UpdateProgress(DownloadJob& job, int64_t received)
{
    const int32_t got = static_cast<int32_t>(std::min<int64_t>(received, INT32_MAX));
    const int32_t elapsed = (platform::GetMillisecondTick() - job.startTick) / 1000;
    const int32_t perSecond = got / std::max(elapsed, 1);
    job.received.store(got);
    job.elapsedSeconds.store(elapsed);
    job.bytesPerSecond.store(perSecond);
    const int32_t total = job.total.load();
    if (total >= 0) job.remainingSeconds.store(std::max(total - got, 0) / std::max(perSecond, 1));
}

int CreateTempFile(DownloadJob& job)
{
    // The fresh name must still fit a file name: a long one is cut before
    // its "_tmp".
    std::string base = job.tempBase;
    const size_t nameStart = base.rfind('/') + 1;
    const size_t room = MAX_FILE_NAME_BYTES - platform::TEMPORARY_SUFFIX_BYTES - std::strlen(TEMP_ENDING);
    if (base.size() - nameStart > room + std::strlen(TEMP_ENDING))
        base = base.substr(0, nameStart + room) + TEMP_ENDING;
    std::string path;
    const int fd = platform::CreateTemporaryBeside(base, 0644, path);
    if (fd >= 0) {
        std::lock_guard lock(job.mutex);
        job.tempPath = path;
    }
    return fd;
}

// Gives a finished body the temporary name a request for the staging
// variables keeps: the first of "_tmp", "_tmp1" ... that is free is taken
// and the body renamed over it. False when none could be taken.
bool KeepUnderTempName(const std::string& body, const std::string& base)
{
    platform::FileSeam& seam = platform::ActiveFileSeam();
    for (int n = 0; n < TEMP_NAME_TRIES; ++n) {
        const std::string path = n == 0 ? base : base + std::to_string(n);
        const int fd = seam.Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        seam.Close(fd);
        if (seam.Rename(body.c_str(), path.c_str()) == 0) return true;
        ::unlink(path.c_str());
        return false;
    }
    return false;
}

void Fail(DownloadJob& job, std::string line1 = {}, std::string line2 = {})
{
    std::lock_guard lock(job.mutex);
    job.error1 = std::move(line1);
    job.error2 = std::move(line2);
    if (!job.tempPath.empty()) ::unlink(job.tempPath.c_str());
    job.tempPath.clear();
    job.state.store(-1);
}

// One of the request's limits ended it: said with the file and the URL,
// the reason in the log.
void FailAtLimit(DownloadJob& job, const std::string& reason)
{
    platform::LogLine("download stopped, " + reason + ": " + job.url);
    Fail(job, FormatSystemMessage("ファイル %s のダウンロードが途中中断されてしまいました", job.fileName),
         "URL : " + job.url);
}

void RunDownloadWorker(DownloadJob& job)
{
    Publish(-1);
    const int fd = CreateTempFile(job);
    if (fd < 0) {
        Fail(job, SystemMessage(TEMP_FILE_FAILED), job.tempBase);
        return;
    }
    const bool keepText = job.stringVariable > 0;
    std::string text;
    bool writeFailed = false;
    // The most body bytes this request may take, and what set it.
    int64_t cap = job.limits.maxBytes;
    std::string capReason = "the body passes the download limit of ";
    if (keepText && MAX_DOWNLOAD_TEXT_BYTES < cap) {
        cap = MAX_DOWNLOAD_TEXT_BYTES;
        capReason = "the text passes its limit of ";
    }
    if (!job.textOnly) {
        const std::optional<uint64_t> free = platform::FreeBytesBeside(job.tempBase);
        if (free && static_cast<int64_t>(std::min<uint64_t>(*free, INT64_MAX)) < cap) {
            cap = static_cast<int64_t>(*free);
            capReason = "the body passes the free space of the disk, ";
        }
    }
    capReason += std::to_string(cap) + " bytes";
    bool overCap = false;

    platform::HttpRequest request;
    request.url = job.url;
    request.post = job.post;
    request.body = job.postBody;
    request.userAgent = USER_AGENT;
    request.proxy = job.proxy;
    request.lowSpeedBytesPerSecond = job.limits.lowSpeedBytesPerSecond;
    request.lowSpeedSeconds = job.limits.lowSpeedSeconds;
    request.timeoutSeconds = job.limits.timeoutSeconds;
    platform::FileSeam& seam = platform::ActiveFileSeam();
    platform::HttpCallbacks callbacks;
    callbacks.onResponse = [&](long status, int64_t length) {
        Publish(static_cast<int32_t>(status));
        job.total.store(length < 0 ? -1 : static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX)));
        // A body announced past the cap is refused before a byte of it.
        if (status == 200 && length > cap) overCap = true;
        return status == 200 && !overCap;
    };
    int64_t received = 0;
    int64_t unsynced = 0;
    callbacks.onData = [&](const char* data, size_t size) {
        if (received + static_cast<int64_t>(size) > cap) {
            overCap = true;
            return false;
        }
        received += static_cast<int64_t>(size);
        if (keepText) text.append(data, size);
        if (!job.textOnly) {
            unsynced += static_cast<int64_t>(size);
            if (!platform::WriteAll(fd, data, size) || (unsynced >= SYNC_EVERY_BYTES && seam.Sync(fd) != 0)) {
                writeFailed = true;
                return false;
            }
            if (unsynced >= SYNC_EVERY_BYTES) unsynced = 0;
        }
        UpdateProgress(job, received);
        return true;
    };
    callbacks.keepGoing = [&] { return !job.stop.load(); };
    const platform::HttpResult result = platform::PerformHttpRequest(request, callbacks);
    UpdateProgress(job, received);

    // A body that goes anyway is not flushed: a stop of the program would
    // wait for it.
    const bool keep = result.complete && !overCap && !writeFailed && !job.stop.load();
    if (keep && seam.Sync(fd) != 0) writeFailed = true;
    if (seam.Close(fd) != 0 && keep) writeFailed = true;
    if (job.stop.load()) {
        Fail(job);
        return;
    }
    if (writeFailed) {
        Fail(job, SystemMessage(TEMP_FILE_FAILED), job.tempBase);
        return;
    }
    if (overCap) {
        FailAtLimit(job, capReason);
        return;
    }
    if (result.timedOut) {
        FailAtLimit(job, result.error);
        return;
    }
    if (!result.complete) {
        if (!result.error.empty()) platform::LogLine("download failed: " + result.error);
        Fail(job);
        return;
    }

    if (keepText) {
        text.resize(std::min(text.size(), text.find('\0')));
        std::string converted = job.convertCodePage ? CodePageToUtf8(text.c_str(), nullptr, job.localeName) : text;
        std::lock_guard lock(job.mutex);
        job.resultText = std::move(converted);
    }
    std::string tempPath;
    {
        std::lock_guard lock(job.mutex);
        tempPath = job.tempPath;
    }
    if (job.stringVariable == -5 || job.stringVariable == -2) {
        if (!KeepUnderTempName(tempPath, job.tempBase)) {
            Fail(job, SystemMessage(TEMP_FILE_FAILED), job.tempBase);
            return;
        }
        std::lock_guard lock(job.mutex);
        job.tempPath.clear();
        job.state.store(1);
        return;
    }
    if (job.textOnly) {
        ::unlink(tempPath.c_str());
        std::lock_guard lock(job.mutex);
        job.tempPath.clear();
        job.state.store(1);
        return;
    }
    if (!MoveFile(tempPath, job.destination)) {
        Fail(job,
             "[ダウンロード] ファイルがダウンロードできませんでした。以下のファイルが読み取り専用になっていないかご確認下さい。",
             job.destination);
        return;
    }
    std::lock_guard lock(job.mutex);
    job.tempPath.clear();
    job.state.store(1);
}

void DownloadThreadMain(std::shared_ptr<DownloadJob> job)
{
    RunDownloadWorker(*job);
    job->finished.store(true);
}

// Stops the worker, if one runs, and waits for it. Its temporary file is
// deleted unless `keepTemp` (a finished request that keeps it on purpose).
void StopWorker(bool keepTemp)
{
    Worker& worker = TheWorker();
    if (worker.thread.joinable()) {
        if (worker.job) worker.job->stop.store(true);
        worker.thread.join();
    }
    if (worker.job && !keepTemp) {
        std::lock_guard lock(worker.job->mutex);
        if (!worker.job->tempPath.empty()) ::unlink(worker.job->tempPath.c_str());
        worker.job->tempPath.clear();
    }
    worker.job.reset();
}

void ClearCaller()
{
    if (ActiveDownload.callerSerial != 0) {
        if (auto& hook = GetHttpDownloadHooks().setCallerFlag) hook(ActiveDownload.callerSerial, 0);
    }
    ActiveDownload.callerSerial = 0;
}

void ResetRequest()
{
    StopWorker(false);
    ActiveDownload.state = -1;
    ActiveDownload.received = -1;
    ActiveDownload.total = -1;
    ActiveDownload.busy = false;
    ClearCaller();
}

// The URL's last path segment names the file. Names that would leave the
// folder, hide a separator or could not be created are refused.
bool FileNameFromUrl(const std::string& cutUrl, std::string& name)
{
    if (cutUrl.size() <= 1) {
        name = "index.htm";
        return true;
    }
    const size_t slash = cutUrl.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    if (slash + 1 == cutUrl.size()) {
        name = "index.htm";
        return true;
    }
    name = cutUrl.substr(slash + 1);
    if (name == "." || name == ".." || name.size() > MAX_FILE_NAME_BYTES) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
    });
}

} // namespace

HttpDownloadHooks& GetHttpDownloadHooks()
{
    static HttpDownloadHooks hooks;
    return hooks;
}

void ReportDownloadError(const std::string& line1, const std::string& line2, const std::string& line3)
{
    if (!line1.empty() || !line2.empty() || !line3.empty()) {
        if (auto& hook = GetHttpDownloadHooks().showError) hook(line1, line2, line3);
    }
    ResetRequest();
}

bool StartHttpDownload(const std::string& url, const std::string& targetPath, bool textOnly, int32_t stringVariable,
                       uint64_t callerSerial, bool post, const std::string& postBody, bool convertCodePage)
{
    if (ActiveDownload.busy) return false;
    // A worker left behind by a reset of the record under it.
    StopWorker(false);
    const HttpDownloadHooks& hooks = GetHttpDownloadHooks();
    HttpDownloadState& d = ActiveDownload;
    d.busy = true;
    d.callerSerial = callerSerial;
    if (callerSerial != 0 && hooks.setCallerFlag) hooks.setCallerFlag(callerSerial, 1);
    d.textOnly = textOnly;
    d.url = url;
    d.post = post;
    d.postBody = postBody;
    d.convertCodePage = convertCodePage;
    const std::string cutUrl = url.substr(0, url.find('?'));

    const std::string folder = GetExeFolderUtf8();
    std::optional<std::string> resolved;
    if (targetPath.empty())
        resolved = folder;
    else
        resolved = ResolveInGameFolder(targetPath);
    if (!resolved) {
        if (hooks.testPlay && hooks.testPlay())
            ReportDownloadError(
                SystemMessage("[ダウンロード] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。"),
                SystemMessage("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"),
                hooks.processingPoint ? hooks.processingPoint() : std::string());
        else
            ResetRequest();
        return true;
    }
    std::string fileName;
    if (!FileNameFromUrl(cutUrl, fileName)) {
        ReportDownloadError(SystemMessage("URLにファイル名が指定されていません"), "URL : " + url);
        return true;
    }
    d.fileName = fileName;
    if (!targetPath.empty()) {
        MakeDirectoriesForPath(targetPath, folder);
        // Again, now that the folders exist: their spelling on disk, and a
        // link planted among them is still caught.
        resolved = ResolveInGameFolder(targetPath);
        if (!resolved) {
            ResetRequest();
            return true;
        }
    }
    const bool namesFolder = targetPath.empty() || targetPath.back() == '/' || targetPath.back() == '\\';
    d.targetPath = *resolved;
    if (namesFolder && (d.targetPath.empty() || d.targetPath.back() != '/')) d.targetPath += '/';
    d.downloadFolder = folder;
    d.stringVariable = stringVariable;
    d.startTick = platform::GetMillisecondTick();
    d.bytesPerSecond = 0;
    d.tempPath = folder + fileName + TEMP_ENDING;
    d.state = 0;

    auto job = std::make_shared<DownloadJob>();
    job->url = url;
    job->fileName = fileName;
    job->limits = DownloadLimitSettings;
    job->post = post;
    job->postBody = postBody;
    job->proxy = hooks.proxy ? hooks.proxy() : std::string();
    job->textOnly = textOnly;
    job->stringVariable = stringVariable;
    job->convertCodePage = convertCodePage;
    job->localeName = std::string(GameLocaleName());
    job->tempBase = d.tempPath;
    job->destination = namesFolder ? d.targetPath + fileName : d.targetPath;
    job->startTick = d.startTick;
    Worker& worker = TheWorker();
    worker.job = job;
    worker.thread = std::thread(DownloadThreadMain, job);
    return true;
}

void PollHttpDownload()
{
    HttpDownloadState& d = ActiveDownload;
    Worker& worker = TheWorker();
    const bool ours = d.busy && worker.job != nullptr;
    if (ours) {
        DownloadJob& job = *worker.job;
        d.received = job.received.load();
        d.total = job.total.load();
        d.bytesPerSecond = job.bytesPerSecond.load();
        d.elapsedSeconds = job.elapsedSeconds.load();
        d.remainingSeconds = job.remainingSeconds.load();
        d.state = job.state.load();
    }
    d.published = {d.received, d.total, d.bytesPerSecond, d.elapsedSeconds, d.remainingSeconds, d.state};
    if (!ours || !worker.job->finished.load()) return;
    worker.thread.join();
    std::shared_ptr<DownloadJob> job = worker.job;
    std::string line1, line2, text;
    {
        std::lock_guard lock(job->mutex);
        line1 = job->error1;
        line2 = job->error2;
        text = job->resultText;
    }
    if (job->state.load() != 1) {
        ReportDownloadError(line1, line2);
        return;
    }
    worker.job.reset();
    if (d.stringVariable > 0) {
        if (auto& hook = GetHttpDownloadHooks().storeText) hook(d.stringVariable, text);
    }
    d.busy = false;
    ClearCaller();
}

void CancelHttpDownload()
{
    // A worker that has ended, successfully or not, is left to the poll.
    Worker& worker = TheWorker();
    if (!worker.thread.joinable() || (worker.job && worker.job->finished.load() && ActiveDownload.busy)) return;
    ResetRequest();
    ActiveDownload.published[5] = -1;
}

bool DownloadHoldsCaller(uint64_t serial)
{
    return serial != 0 && ActiveDownload.busy && ActiveDownload.callerSerial == serial;
}

void RemoveStaleDownloadFiles(const std::string& folder) { platform::RemoveStaleTemporaries(folder, TEMP_ENDING); }

void InitHttpDownloadState()
{
    StopWorker(false);
    ActiveDownload = HttpDownloadState();
}

void DestroyHttpDownloadState()
{
    StopWorker(false);
    ActiveDownload = HttpDownloadState();
}
