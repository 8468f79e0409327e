#pragma once
// One HTTP or HTTPS transfer over libcurl, for the download service's
// worker thread. Only http and https are spoken, redirects included; TLS
// peer and host name are always verified. Safe to call from any thread:
// each call has its own handle and touches no shared state but the
// process-wide CA setting for tests.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct HttpRequest {
    std::string url;
    bool post = false;
    std::string body;
    std::string userAgent;
    // Empty: the environment's proxy settings; "NO": a direct connection;
    // anything else: host:port of the proxy to use.
    std::string proxy;
    long maxRedirects = 10;
    // Limits that end the transfer once the request is on its way (0: no
    // limit): fewer than lowSpeedBytesPerSecond a second for
    // lowSpeedSeconds on end, and timeoutSeconds from the start.
    long lowSpeedBytesPerSecond = 0;
    long lowSpeedSeconds = 0;
    long timeoutSeconds = 0;
};

// What the transfer reports while it runs. Every callback runs on the
// calling thread; returning false from one stops the transfer.
struct HttpCallbacks {
    // The final response's status code, as soon as its headers are in;
    // `contentLength` is -1 when the response gives none.
    std::function<bool(long status, int64_t contentLength)> onResponse;
    // Body bytes of the final response, in order.
    std::function<bool(const char* data, size_t size)> onData;
    // Polled during the transfer, also while no byte arrives (about once a
    // second then): false aborts it. A stop of the program can wait this
    // long, no longer.
    std::function<bool()> keepGoing;
};

struct HttpResult {
    // The whole body of a 200 response arrived: no transport error, no
    // callback stop, and as many bytes as a Content-Length promised.
    bool complete = false;
    long status = -1;
    int64_t contentLength = -1;
    int64_t received = 0;
    // The request's speed or time limit ended it after the connection was
    // made (a connection that never came about is a network failure).
    bool timedOut = false;
    // libcurl's text for a failure, for the log; empty on success.
    std::string error;
};

HttpResult PerformHttpRequest(const HttpRequest& request, const HttpCallbacks& callbacks);

// Percent-encodes the bytes a URL may not carry as they are (space,
// control bytes, DEL and bytes from 0x80); every other byte is kept.
std::string EscapeUrlBytes(std::string_view url);

// Tests only: trust this CA bundle (PEM file) instead of the system's
// store. Verification stays on. Empty restores the system store.
void SetHttpTestCaFile(std::string path);

// Tests only: a transfer that takes libcurl's place while set (empty puts
// libcurl back), so that a test can hold a download open without a server.
using HttpTransfer = std::function<HttpResult(const HttpRequest&, const HttpCallbacks&)>;
void SetHttpTestTransfer(HttpTransfer transfer);

} // namespace platform
