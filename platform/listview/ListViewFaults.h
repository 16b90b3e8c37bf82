#pragma once

#include <exception>

class QWidget;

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
