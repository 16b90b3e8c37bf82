#include "BlockedCloseRequests.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

// Qt's private interfaces: the window system's events before Qt takes them, and whether a modal
// window blocks a window. Qt itself offers neither.
#include <private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface_p.h>

namespace {

class BlockedCloseWatcher final : public QWindowSystemEventHandler {
public:
    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override
    {
        if (event->type == QWindowSystemInterfacePrivate::Close)
            noticeBlocked(static_cast<QWindowSystemInterfacePrivate::CloseEvent*>(event)->window.data());
        // Qt's own handling, which drops the request when the window is blocked.
        return QWindowSystemEventHandler::sendEvent(event);
    }

private:
    static void noticeBlocked(QWindow* window)
    {
        const QGuiApplicationPrivate* application = QGuiApplicationPrivate::instance();
        QWindow* blocking = nullptr;
        if (!window || !application || !application->isWindowBlocked(window, &blocking))
            return;
        // Once the modal window is on the screen, a request is input to a window the user sees
        // blocked, and Qt drops it as every platform does. Before that it was asked for while the
        // handler ran: the window system keeps its events in order, so a request from before the
        // modal window showed arrives before the modal window's first exposure.
        if (blocking && blocking->isExposed())
            return;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() == window) {
                QEvent request(BlockedCloseRequestEvent());
                QCoreApplication::sendEvent(widget, &request);
                return;
            }
        }
    }
};

} // namespace

QEvent::Type BlockedCloseRequestEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void WatchBlockedCloseRequests()
{
    // Never freed: it stays installed for as long as the process runs.
    static BlockedCloseWatcher* const watcher = [] {
        auto* installed = new BlockedCloseWatcher;
        QWindowSystemInterfacePrivate::installWindowSystemEventHandler(installed);
        return installed;
    }();
    (void)watcher;
}
