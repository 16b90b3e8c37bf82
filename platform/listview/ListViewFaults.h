#pragma once

#include <QWidget>

#include <exception>
#include <new>
#include <utility>

// Qt's widget code is built without exceptions and cannot unwind one: no exception may leave the
// control's own handlers of Qt events and signals. These run a handler and hand what it throws
// (memory running out inside the control's own code) to the control's source, which reports it
// after the event; the control goes on without what failed.

// Hands error to the source of control (a ListViewControl, or a widget inside one); without a
// source it is dropped.
void listViewFailed(QWidget* control, std::exception_ptr error) noexcept;

template <class Handler>
void guardListViewEvent(QWidget* control, Handler&& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        listViewFailed(control, std::current_exception());
    }
}

// The same for handlers that answer a value; fallback when they throw.
template <class Result, class Handler>
Result guardListViewEvent(QWidget* control, Result fallback, Handler&& handler) noexcept
{
    try {
        return handler();
    } catch (...) {
        listViewFailed(control, std::current_exception());
        return fallback;
    }
}

// Runs call, guarded as above, in a later pass of the event loop (not at all once control is gone).
// Posting allocates: without the memory for it nothing is posted, the failure goes to the source
// after the event, and this answers false.
template <class Call>
bool postListViewCall(QWidget* control, Call call)
{
    try {
        QMetaObject::invokeMethod(
            control, [control, call = std::move(call)] { guardListViewEvent(control, call); }, Qt::QueuedConnection);
        return true;
    } catch (const std::bad_alloc&) {
        listViewFailed(control, std::current_exception());
        return false;
    }
}
