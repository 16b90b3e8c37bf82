#pragma once

#include <QEvent>

// Qt drops the window system's request to close a window while a modal window blocks it (the
// error box of a handler that failed, say): the window never hears of it, and a close asked for
// while the handler ran would be lost. Once watched, every such request reaches the window's
// top-level widget as an event of type BlockedCloseRequestEvent(), so that it can close itself
// once the modal window has gone. Watching starts on the first call and lasts for the process.
void WatchBlockedCloseRequests();
QEvent::Type BlockedCloseRequestEvent();
