#pragma once

#include <QEvent>

// Qt drops the window system's request to close a window while a modal window (an error box)
// blocks it, as every platform ignores input to a blocked window. A request that the user made
// before the modal window came up (while the handler that failed ran, a long fill) is another
// matter: the event loop takes it only once the box blocks the window, and it would be lost. Once
// watched, each request that reaches a blocked window while the modal window blocking it is not yet
// exposed (on the screen) reaches the window's top-level widget as an event of type BlockedCloseRequestEvent(), so
// that it can close itself once the modal window has gone; later ones are dropped, as Qt drops
// them. Watching starts on the first call and lasts for the process.
void WatchBlockedCloseRequests();
QEvent::Type BlockedCloseRequestEvent();
