#pragma once

#include <QString>

class QDBusMessage;

// Stands between Qt's AT-SPI bridge and the calls that clients send it over the accessibility bus,
// and answers itself, with an error, the calls the bridge must not see:
//
// - a call whose arguments do not match its method's signature: Qt 6.4's bridge reads arguments
//   by position without counting them, so GetChildAtIndex without its index ends the process;
// - a call that would change something (an action, an edit, a selection, the focus, a value) in
//   a window that a modal dialog blocks: as the window's own input is, such calls are refused.
//
// Every other call goes to the bridge as it came, except GetRangeExtents, whose offsets are first
// limited to the text (the bridge asks for every offset up to the end it is given).
//
// The bridge registers its object tree on the accessibility bus once a screen reader starts; the
// guard takes its place there, on the event loop's next turn (never inside a call the bridge is
// answering), and hands it every call it lets through.
class AccessibleBusGuard {
public:
    // Once per process (later calls do nothing): watches for the bridge and guards it from then on.
    static void install();

    // Why the guard refuses message (a D-Bus error name), or an empty string when it lets it
    // through. For tests; the guard itself asks this for every call.
    static QString refusal(const QDBusMessage& message);
};
