/*
 * Runs one HTTP transfer on its own libcurl easy handle, or hands it to a test transfer when one
 * is set. A Transfer record, passed by address to the write, pre-request and progress callbacks,
 * carries the caller's callbacks and the result being filled, and notes whether the response was
 * reported, the caller stopped, and the connection stood.
 */
#include "platform/http_client.h"

#include <curl/curl.h>

#include <mutex>

namespace platform {

namespace {

std::mutex testSettingsMutex;
std::string testCaFile;
HttpTransfer testTransfer;

// Returns a copy, so the test transfer runs outside the lock and a concurrent SetHttpTestTransfer
// cannot free it mid-call.
HttpTransfer TestTransfer()
{
    std::lock_guard lock(testSettingsMutex);
    return testTransfer;
}

std::string TestCaFile()
{
    std::lock_guard lock(testSettingsMutex);
    return testCaFile;
}

// curl_global_init is not thread-safe in the libcurl we build against, and
// the first transfer may start on a worker.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    CURL* curl = nullptr;
    const HttpCallbacks* callbacks = nullptr;
    HttpResult* result = nullptr;
    bool responseSeen = false;
    bool stopped = false;
    bool connected = false;

    // Reports status and length to onResponse at most once, on the first body chunk or after a
    // successful perform; later calls return true at once.
    bool SeeResponse()
    {
        if (responseSeen) return true;
        responseSeen = true;
        long status = -1;
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        result->status = status;
        // libcurl gives -1 when the length is unknown; any negative is kept as -1.
        result->contentLength = length < 0 ? -1 : static_cast<int64_t>(length);
        if (callbacks->onResponse && !callbacks->onResponse(result->status, result->contentLength)) {
            stopped = true;
            return false;
        }
        return true;
    }
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Returning CURL_WRITEFUNC_ERROR makes curl_easy_perform fail, so a false from onResponse or
    // onData ends the transfer without completing it.
    if (!t->SeeResponse()) return CURL_WRITEFUNC_ERROR;
    // Counted before onData runs, so a chunk the caller rejects still adds to received.
    t->result->received += static_cast<int64_t>(bytes);
    if (t->callbacks->onData && !t->callbacks->onData(data, bytes)) {
        t->stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return bytes;
}

// Called once the connection stands (TLS included), before the request goes.
int Connected(void* user, char*, char*, int, int)
{
    static_cast<Transfer*>(user)->connected = true;
    return CURL_PREREQFUNC_OK;
}

// Returning nonzero aborts the transfer; stopped is set so the result can never be complete.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->callbacks->keepGoing && !t->callbacks->keepGoing()) {
        t->stopped = true;
        return 1;
    }
    return 0;
}

} // namespace

HttpResult PerformHttpRequest(const HttpRequest& request, const HttpCallbacks& callbacks)
{
    if (const HttpTransfer transfer = TestTransfer()) return transfer(request, callbacks);
    HttpResult result;
    InitCurlOnce();
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        result.error = "curl_easy_init failed";
        return result;
    }
    Transfer transfer{curl, &callbacks, &result};
    // Spaces, control and non-ASCII bytes are percent-encoded first; a space becomes %20.
    const std::string url = EscapeUrlBytes(request.url);
    const std::string caFile = TestCaFile();

    curl_slist* headers = nullptr;
    if (request.post) {
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl does not copy POSTFIELDS, so request.body must outlive curl_easy_perform below.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        headers = curl_slist_append(headers, "Accept: */*");
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, request.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    // A worker thread must not be interrupted by the signal-based resolver
    // time-out.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    if (request.lowSpeedBytesPerSecond > 0 && request.lowSpeedSeconds > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, request.lowSpeedBytesPerSecond);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.lowSpeedSeconds);
    }
    if (request.timeoutSeconds > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT, request.timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, Connected);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &transfer);
    // An empty proxy string makes libcurl use no proxy, even one named by the environment.
    if (request.proxy == "NO")
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    else if (!request.proxy.empty())
        curl_easy_setopt(curl, CURLOPT_PROXY, request.proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = curl_easy_perform(curl);
    // A successful response with no body never reached WriteBody, so its status is read here.
    if (code == CURLE_OK) transfer.SeeResponse();
    if (code != CURLE_OK) result.error = curl_easy_strerror(code);
    // A time-out before the pre-request callback ran means the connection never stood, so it
    // counts as a network failure, not timedOut.
    result.timedOut = code == CURLE_OPERATION_TIMEDOUT && transfer.connected;
    // Complete needs status 200 and, when a length was given, exactly that many bytes; e.g. length
    // 1000 with 1000 received passes, 999 fails.
    result.complete = code == CURLE_OK && !transfer.stopped && result.status == 200 &&
                      (result.contentLength < 0 || result.received == result.contentLength);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

// Each byte at or below 0x20 or from 0x7F up becomes % and two uppercase hex digits, e.g. byte
// 0xC3 becomes %C3.
std::string EscapeUrlBytes(std::string_view url)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void SetHttpTestCaFile(std::string path)
{
    std::lock_guard lock(testSettingsMutex);
    testCaFile = std::move(path);
}

void SetHttpTestTransfer(HttpTransfer transfer)
{
    std::lock_guard lock(testSettingsMutex);
    testTransfer = std::move(transfer);
}

} // namespace platform
