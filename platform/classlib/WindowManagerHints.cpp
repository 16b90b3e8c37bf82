#include "WindowManagerHints.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <new>

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name, std::size_t length)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, length, name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

xcb_connection_t* x11Connection()
{
    // Offscreen answers for X11 too, with no connection of its own.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The reminders of a window's map request: the first after 100 ms, then each after twice the wait
// before it, the last 3.2 s after the one before (6.3 s after the window was shown).
constexpr int kFirstReminderMs = 100;
constexpr int kLastReminderMs = 3200;

} // namespace

std::optional<MotifWmHints> motifWmHintsFor(TFormBorderStyle style, TBorderIcons icons)
{
    if (style != bsSingle && style != bsDialog)
        return std::nullopt;
    MotifWmHints hints;
    hints.flags = MotifWmHints::HasFunctions | MotifWmHints::HasDecorations;
    hints.functions = MotifWmHints::FunctionMove;
    hints.decorations = MotifWmHints::DecorationBorder | MotifWmHints::DecorationTitle;
    // The buttons come with the system menu, and a dialog frame has no minimise or maximise button
    // (as the window flags say, see TForm::applyFrame).
    if (icons & biSystemMenu) {
        hints.functions |= MotifWmHints::FunctionClose;
        hints.decorations |= MotifWmHints::DecorationMenu;
        if (style == bsSingle && (icons & biMinimize)) {
            hints.functions |= MotifWmHints::FunctionMinimize;
            hints.decorations |= MotifWmHints::DecorationMinimize;
        }
        if (style == bsSingle && (icons & biMaximize)) {
            hints.functions |= MotifWmHints::FunctionMaximize;
            hints.decorations |= MotifWmHints::DecorationMaximize;
        }
    }
    return hints;
}

void writeMotifWmHints(QWindow* window, const MotifWmHints& hints)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window || !window->handle())
        return;
    static constexpr char kName[] = "_MOTIF_WM_HINTS";
    const xcb_atom_t atom = internAtom(connection, kName, sizeof kName - 1);
    if (atom == XCB_ATOM_NONE)
        return;
    const std::uint32_t items[] = {hints.flags, hints.functions, hints.decorations,
                                   static_cast<std::uint32_t>(hints.inputMode), hints.status};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom, atom, 32,
                        5, items);
    xcb_flush(connection);
}

void remindTheWindowManagerOfTheMap(QWindow* window)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window || !window->handle())
        return;
    static constexpr char kName[] = "_NET_REQUEST_FRAME_EXTENTS";
    static const xcb_atom_t requestFrameExtents = internAtom(connection, kName, sizeof kName - 1);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto id = static_cast<xcb_window_t>(window->winId());
    try {
        // Parented to the window: goes with it.
        auto* timer = new QTimer(window);
        timer->setSingleShot(true);
        timer->setInterval(kFirstReminderMs);
        QObject::connect(timer, &QTimer::timeout, window, [=] {
            if (!window->isVisible() || window->isExposed() || (window->windowStates() & Qt::WindowMinimized) ||
                timer->interval() > kLastReminderMs) {
                timer->deleteLater();
                return;
            }
            xcb_client_message_event_t request = {};
            request.response_type = XCB_CLIENT_MESSAGE;
            request.format = 32;
            request.window = id;
            request.type = requestFrameExtents;
            xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char*>(&request));
            xcb_flush(connection);
            timer->setInterval(timer->interval() * 2);
            timer->start();
        });
        timer->start();
    } catch (const std::bad_alloc&) {
        // Without the memory for the reminders the window waits for the window manager's next event.
    }
}
