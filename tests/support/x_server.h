#pragma once
// A private X server for tests of the real window, and a client that reads
// windows back from it. Xvfb is started straight through posix_spawn and
// picks a free display itself (-displayfd), so tests running side by side
// never share one or race for a number. Xlib stays out of this header: its
// macros (None, Status, Bool ...) would clash with the code that includes it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"

namespace testsupport {

// The server's one screen.
inline constexpr int XVFB_WIDTH = 1280;
inline constexpr int XVFB_HEIGHT = 1024;

class XvfbServer {
public:
    // Starts Xvfb and waits (generously) until it names its display.
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Running() const { return !display_.empty(); }
    // ":N", empty when the server did not start.
    const std::string& Display() const { return display_; }
    // What the server printed, for a failing test's message.
    std::string Log() const;

private:
    std::unique_ptr<BackgroundProgram> server_;
    std::string display_;
};

// The server ends when its last client leaves (-terminate), so a test that
// dies cannot leave it running: a test holds one of these open for as long
// as it needs the server.
class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool Connected() const { return display_ != nullptr; }
    // The mapped top-level windows, and those of process `pid` (by their
    // _NET_WM_PID, which SDL sets and not every program does).
    std::vector<unsigned long> TopWindows();
    std::vector<unsigned long> WindowsOf(int pid);
    // _NET_WM_NAME, as UTF-8.
    std::string Title(unsigned long window);
    bool Size(unsigned long window, int* width, int* height);
    // The window's pixels as RGB rows, empty when it cannot be read.
    std::vector<uint8_t> Capture(unsigned long window, int* width, int* height);
    // A window manager's close request: WM_DELETE_WINDOW.
    bool SendCloseRequest(unsigned long window);

private:
    void* display_ = nullptr;
};

} // namespace testsupport
