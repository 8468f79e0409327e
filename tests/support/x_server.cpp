/*
 * Starts a private Xvfb server for tests and talks to it through Xlib. XvfbServer spawns the
 * server as a BackgroundProgram and learns its display number through a pipe given with
 * -displayfd. It ends the server on destruction. XClient opens a connection to a display name. It
 * lists viewable top-level windows, matches them to a process by _NET_WM_PID, reads titles and
 * sizes, captures pixels as RGB and sends close requests. Every XClient call returns empty or
 * false when the connection could not be opened.
 */
#include "tests/support/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace testsupport {
namespace {

// Polls for a true hang only: a loaded machine may take long to start a
// server, and nothing asserts how long.
constexpr double SERVER_START_LIMIT_SECONDS = 120;

// A window that vanishes between two requests is no reason to end the
// test: Xlib's default handler would exit the process.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Turns the stored pointer back into an Xlib Display.
Display* Dpy(void* display) { return static_cast<Display*>(display); }

} // namespace

XvfbServer::XvfbServer()
{
    int fds[2];
    // Without a pipe no server starts: server_ stays empty, display_ stays empty and Log says so.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    // Only the write end goes to the server, at its own number; it is
    // closed here right after the spawn.
    fcntl(fds[1], F_SETFD, 0);
    ToolOptions options;
    options.environment = {"DISPLAY"};
    // -displayfd makes Xvfb pick a free display number and write it, ended by a newline, to that
    // descriptor. The screen is XVFB_WIDTH by XVFB_HEIGHT at depth 24.
    const std::vector<std::string> args = {"-displayfd", std::to_string(fds[1]),
                                           "-screen", "0", std::to_string(XVFB_WIDTH) + "x" +
                                                              std::to_string(XVFB_HEIGHT) + "x24",
                                           "-nolisten", "tcp", "-terminate"};
    server_ = std::make_unique<BackgroundProgram>("/usr/bin/Xvfb", args, options);
    // With the parent's write end closed, read sees end of file if the server exits before
    // writing.
    close(fds[1]);
    std::string number;
    const auto start = std::chrono::steady_clock::now();
    while (server_->Started() && !server_->Ended() &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
               SERVER_START_LIMIT_SECONDS) {
        pollfd p{fds[0], POLLIN, 0};
        // The 100 ms timeout lets the loop recheck whether the server has ended and whether the
        // time limit has passed.
        if (poll(&p, 1, 100) <= 0) continue;
        char c = 0;
        const ssize_t got = read(fds[0], &c, 1);
        // End of file or a read error ends the wait with no display.
        if (got <= 0) break;
        // Digits gather until the newline: "99\n" gives ":99", and a bare newline leaves display_
        // empty.
        if (c == '\n') {
            if (!number.empty()) display_ = ":" + number;
            break;
        }
        number += c;
    }
    close(fds[0]);
}

XvfbServer::~XvfbServer()
{
    if (!server_ || !server_->Started()) return;
    // SIGTERM asks the server to exit; Wait kills it if it still runs after
    // SERVER_START_LIMIT_SECONDS.
    server_->Signal(SIGTERM);
    server_->Wait(SERVER_START_LIMIT_SECONDS);
}

// The server's standard error, for a failing test's message.
std::string XvfbServer::Log() const { return server_ ? server_->Err() : "Xvfb did not start"; }

XClient::XClient(const std::string& display)
{
    // The handler applies to the whole process, so it covers every connection the test opens.
    XSetErrorHandler(IgnoreXError);
    // An empty name would mean $DISPLAY: the desktop of whoever runs the tests.
    if (!display.empty()) display_ = XOpenDisplay(display.c_str());
}

XClient::~XClient()
{
    if (display_) XCloseDisplay(Dpy(display_));
}

std::vector<unsigned long> XClient::TopWindows()
{
    std::vector<unsigned long> out;
    if (!display_) return out;
    Display* d = Dpy(display_);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root that are mapped and viewable count. A window that is gone
    // by the attribute request fails that call and is skipped.
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return out;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(d, children[i], &attributes) && attributes.map_state == IsViewable)
            out.push_back(children[i]);
    }
    // The child list is allocated by Xlib and must go back through XFree.
    if (children) XFree(children);
    return out;
}

std::vector<unsigned long> XClient::WindowsOf(int pid)
{
    std::vector<unsigned long> out;
    if (!display_) return out;
    Display* d = Dpy(display_);
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    for (unsigned long window : TopWindows()) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads one item of type CARDINAL; windows without the property are skipped.
        if (XGetWindowProperty(d, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) !=
                Success ||
            !data)
            continue;
        // Xlib hands format-32 items back as longs, hence the read as unsigned long.
        if (format == 32 && items == 1 && static_cast<long>(*reinterpret_cast<unsigned long*>(data)) == pid)
            out.push_back(window);
        XFree(data);
    }
    return out;
}

std::string XClient::Title(unsigned long window)
{
    if (!display_) return {};
    Display* d = Dpy(display_);
    const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length argument counts 32-bit units, so titles of up to 16384 bytes are read. For 8-bit
    // UTF-8 data, count is in bytes.
    if (XGetWindowProperty(d, window, name, 0, 4096, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

bool XClient::Size(unsigned long window, int* width, int* height)
{
    XWindowAttributes attributes;
    // On failure, width and height are left as they were.
    if (!display_ || !XGetWindowAttributes(Dpy(display_), window, &attributes)) return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

std::vector<uint8_t> XClient::Capture(unsigned long window, int* width, int* height)
{
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    if (!Size(window, &w, &h)) return rgb;
    // The whole window from its origin, all planes, read one pixel at a time below.
    XImage* image = XGetImage(Dpy(display_), window, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    if (!image) return rgb;
    // Xvfb's 24-bit TrueColor screen: one byte a channel under the masks.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        // Shifts to the mask's lowest set bit: a mask of 0xFF0000 gives 16, and the byte there is
        // taken.
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<uint8_t>((pixel >> shift) & 0xFF);
    };
    // Rows run top to bottom with three bytes per pixel; a 2 by 1 window gives 6 bytes.
    rgb.reserve(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            rgb.push_back(channel(pixel, image->red_mask));
            rgb.push_back(channel(pixel, image->green_mask));
            rgb.push_back(channel(pixel, image->blue_mask));
        }
    }
    // The outputs are set only once a capture has succeeded.
    XDestroyImage(image);
    *width = w;
    *height = h;
    return rgb;
}

bool XClient::SendCloseRequest(unsigned long window)
{
    if (!display_) return false;
    Display* d = Dpy(display_);
    // A WM_PROTOCOLS message carrying WM_DELETE_WINDOW is what a window manager sends when a user
    // closes a window.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // XFlush pushes the event out now instead of leaving it in Xlib's buffer. The result says only
    // that it was sent, not that the program closed.
    const bool sent = XSendEvent(d, window, False, NoEventMask, &event) != 0;
    XFlush(d);
    return sent;
}

} // namespace testsupport
