#include "PrivateXServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace {

Display* connectionOf(void* connection)
{
    return static_cast<Display*>(connection);
}

// A window that goes away while we look at it must not end the program.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The display number Xvfb writes to the descriptor it was given, once it accepts connections.
std::string readDisplayNumber(int fd, int timeoutMs)
{
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        struct pollfd readable = {fd, POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0)
            continue;
        char c = 0;
        if (read(fd, &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    return number;
}

bool nameIs(Display* display, Window window, const std::string& title)
{
    XTextProperty name{};
    if (!XGetTextProperty(display, window, &name, XA_WM_NAME))
        return false;
    const bool same = name.value && name.format == 8 && name.nitems == title.size()
                      && title.compare(0, title.size(), reinterpret_cast<const char*>(name.value), name.nitems) == 0;
    XFree(name.value);
    return same;
}

Window search(Display* display, Window window, const std::string& title, int depth)
{
    XWindowAttributes attributes{};
    if (nameIs(display, window, title) && XGetWindowAttributes(display, window, &attributes)
        && attributes.map_state == IsViewable)
        return window;
    // Top-level windows sit at depth 1, or at depth 2 or 3 inside a window manager's frame.
    if (depth >= 3)
        return 0;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = search(display, children[i], title, depth + 1);
    if (children)
        XFree(children);
    return found;
}

} // namespace

std::unique_ptr<PrivateXServer> PrivateXServer::start(std::string& whyNot)
{
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) {
        whyNot = "Xvfb is not installed";
        return nullptr;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        whyNot = "pipe failed";
        return nullptr;
    }
    std::unique_ptr<PrivateXServer> server(new PrivateXServer);
    ChildProcess::Options options;
    options.environment = EnvironmentWith({}, {});
    // The descriptor Xvfb writes to must survive exec: it is the one end not marked close-on-exec.
    fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    server->m_server = std::make_unique<ChildProcess>(
        std::vector<std::string>{xvfb, "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"},
        options);
    close(pipeFds[1]);
    const std::string number = readDisplayNumber(pipeFds[0], 10000);
    close(pipeFds[0]);
    if (number.empty()) {
        whyNot = "Xvfb did not start";
        return nullptr;
    }
    server->m_displayName = ":" + number;
    XSetErrorHandler(ignoreXError);
    server->m_connection = XOpenDisplay(server->m_displayName.c_str());
    if (!server->m_connection) {
        whyNot = "cannot connect to Xvfb on " + server->m_displayName;
        return nullptr;
    }
    for (const char* manager : {"openbox", "icewm", "fluxbox", "xfwm4"}) {
        const std::string path = FindOnPath(manager);
        if (path.empty())
            continue;
        ChildProcess::Options managerOptions;
        managerOptions.environment = EnvironmentWith({"WAYLAND_DISPLAY"}, {"DISPLAY=" + server->m_displayName});
        server->m_manager = std::make_unique<ChildProcess>(std::vector<std::string>{path}, managerOptions);
        if (server->waitForWindowManager(std::chrono::seconds(10)))
            server->m_windowManager = manager;
        else
            server->m_manager.reset();
        break;
    }
    return server;
}

std::unique_ptr<PrivateXServer> PrivateXServer::startOrSkip(benchmark::State& state)
{
    std::string whyNot;
    auto server = start(whyNot);
    if (!server) {
        state.SkipWithError(("skipped: " + whyNot).c_str());
        for (auto _ : state) {
        }
    }
    return server;
}

PrivateXServer::~PrivateXServer()
{
    if (m_connection)
        XCloseDisplay(connectionOf(m_connection));
    for (ChildProcess* child : {m_manager.get(), m_server.get()}) {
        if (child) {
            kill(child->pid(), SIGTERM);
            child->finish(std::chrono::seconds(5));
        }
    }
}

// A window manager that follows the common desktop conventions announces itself on the root window.
bool PrivateXServer::waitForWindowManager(std::chrono::milliseconds timeout)
{
    Display* display = connectionOf(m_connection);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline && m_manager->running()) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                              &type, &format, &count, &after, &value) == Success
                           && count == 1;
        if (value)
            XFree(value);
        if (found)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

unsigned long PrivateXServer::findViewableWindow(const std::string& title)
{
    Display* display = connectionOf(m_connection);
    return search(display, DefaultRootWindow(display), title, 0);
}

void PrivateXServer::closeWindow(unsigned long window)
{
    Display* display = connectionOf(m_connection);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}
