#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class BackLink;

// The links by which Qt objects call back into the object that made them, all cut at one point.
//
// An object often dies before the Qt objects it holds: a control's widget is freed by a base
// class's destructor, a child widget by QWidget's. A signal, an event or a call through a back
// pointer that arrives in between would reach members that are already gone. Links made through a
// BackLinks member end when that member goes, so no destructor needs a step of its own for them.
// Declare it as the last member: members go in reverse order, so it goes first, while everything
// its links reach still exists.
//
// When it goes, in this order: every BackLink it handed out reads nullptr, the connections and
// event filters end, and the cut steps run in the order they were added.
class BackLinks {
public:
    BackLinks() = default;
    ~BackLinks();
    BackLinks(const BackLinks&) = delete;
    BackLinks& operator=(const BackLinks&) = delete;

    // sender's signal calls slot, a function object, until this goes (or the sender does).
    template <class Sender, class Signal, class Slot>
    void connect(const Sender* sender, Signal signal, Slot&& slot)
    {
        m_connections.push_back(QObject::connect(sender, signal, &m_context, std::forward<Slot>(slot)));
    }

    // sender's signal calls receiver's member function (or raises its signal) until this goes.
    template <class Sender, class Signal, class Receiver, class Method>
    void connect(const Sender* sender, Signal signal, const Receiver* receiver, Method method)
    {
        m_connections.push_back(QObject::connect(sender, signal, receiver, method));
    }

    // Installs filter on watched until this goes (or either of them does).
    void installEventFilter(QObject* watched, QObject* filter);

    // For a link made some other way, such as a pointer handed to a Qt object: cut undoes it.
    void onCut(std::function<void()> cut);

    // A pointer to target for a Qt object to call back through.
    template <class T>
    BackLink<T> to(T* target) const
    {
        return BackLink<T>(target, m_alive);
    }

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The context of the function-object connections: none outlives it, whatever happens.
    QObject m_context;
    std::vector<QMetaObject::Connection> m_connections;
    std::vector<std::pair<QPointer<QObject>, QPointer<QObject>>> m_eventFilters;
    std::vector<std::function<void()>> m_cuts;
};

// A pointer from a Qt object back to the object that holds it, given out by that object's
// BackLinks: get() is the target while those links last, nullptr afterwards and when empty.
template <class T>
class BackLink {
public:
    BackLink() = default;

    T* get() const { return m_alive && *m_alive ? m_target : nullptr; }

private:
    friend class BackLinks;
    BackLink(T* target, std::shared_ptr<const bool> alive) : m_target(target), m_alive(std::move(alive)) {}

    T* m_target = nullptr;
    std::shared_ptr<const bool> m_alive;
};
