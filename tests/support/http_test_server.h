#pragma once
// The download tests' local server (tests/support/http_test_server.py),
// started straight through posix_spawn on 127.0.0.1 at free ports and
// stopped when the object dies. Nothing leaves the machine.
#include <filesystem>
#include <string>
#include <sys/types.h>

#include "tests/support/test_env.h"

namespace testsupport {

class HttpTestServer {
public:
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool Ready() const { return httpPort_ > 0; }
    // "http://127.0.0.1:PORT" + path, and the same over TLS.
    std::string Url(const std::string& path) const;
    std::string SecureUrl(const std::string& path) const;
    // The throw-away CA that signed the TLS server's certificate.
    const std::string& CaFile() const { return caFile_; }

private:
    TempFolder folder_{"httpd"};
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int httpPort_ = 0;
    int httpsPort_ = 0;
    std::string caFile_;
};

} // namespace testsupport
