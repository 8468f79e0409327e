/*
 * Spawns the Python test server with pipes on its standard input and output, then reads one ready
 * line giving the ports and the CA file. The destructor closes the input pipe, sends SIGTERM and
 * reaps the child. A failed step leaves the HTTP port at 0, so Ready() is false.
 */
#include "tests/support/http_test_server.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

HttpTestServer::HttpTestServer()
{
    int in[2], out[2];
    // O_CLOEXEC keeps the pipe ends out of the child except through the dup2 actions, which clear
    // the flag on descriptors 0 and 1.
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    const std::string script = (SourceDir() / "tests/support/http_test_server.py").string();
    const std::string work = folder_.Str();
    std::vector<std::string> args = {ZORV_PYTHON3, script, work};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const int spawned = ::posix_spawn(&pid_, ZORV_PYTHON3, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The write end stays open as long as the object lives and is closed first in the destructor.
    stdinFd_ = in[1];
    if (spawned != 0) {
        pid_ = -1;
        ::close(out[0]);
        return;
    }
    // Reads byte by byte up to the first newline, so nothing past the ready line is consumed; end
    // of file also stops the loop.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    std::istringstream words(line);
    std::string ready;
    // Expects READY, the HTTP port, the HTTPS port and the CA file path, separated by spaces.
    words >> ready >> httpPort_ >> httpsPort_ >> caFile_;
    if (ready != "READY") httpPort_ = 0;
}

HttpTestServer::~HttpTestServer()
{
    if (stdinFd_ >= 0) ::close(stdinFd_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::string HttpTestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(httpPort_) + path;
}

std::string HttpTestServer::SecureUrl(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(httpsPort_) + path;
}

} // namespace testsupport
