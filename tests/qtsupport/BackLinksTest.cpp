// BackLinks: signals, events and calls from Qt objects reach their owner while its links last,
// and nothing after, though the Qt objects live on.

#include "BackLinks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class Owner;

// A Qt object that calls back into its owner through a back link, as a control's widget does.
class Widget : public QObject {
public:
    BackLink<Owner> owner;
    void callOwner();
};

// Reports the events it sees, as a control that filters its header's events does.
class Filter : public QObject {
public:
    std::vector<std::string>* log = nullptr;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::User)
            log->push_back("event");
        return false;
    }
};

// Holds the Qt objects and frees them last, as TControl frees a control's widget after the
// classes derived from it have gone; on its way out the widget still signals, gets an event and
// calls its owner.
class Base {
public:
    virtual ~Base()
    {
        actLate();
        delete widget;
    }

    void actLate()
    {
        widget->setObjectName(widget->objectName() + "+");
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(widget, &event);
        widget->callOwner();
    }

    Widget* widget = new Widget;
    Filter filter;
};

class Owner : public Base {
public:
    explicit Owner(std::vector<std::string>& log) : m_log(log)
    {
        filter.log = &log;
        widget->owner = m_links.to(this);
        m_links.connect(widget, &QObject::objectNameChanged, [this] { m_log.push_back("signal"); });
        m_links.installEventFilter(widget, &filter);
        m_links.onCut([this] { m_log.push_back("cut"); });
    }

    void called() { m_log.push_back("call"); }

private:
    std::vector<std::string>& m_log;
    BackLinks m_links; // last: it goes first
};

// Keeps the last name it was given, through a member function.
class Mirror : public QObject {
public:
    void nameChanged(const QString& name) { lastName = name; }
    QString lastName;
};

void Widget::callOwner()
{
    if (Owner* target = owner.get())
        target->called();
}

TEST(BackLinks, NothingReachesTheOwnerOnceItsLinksHaveGone)
{
    std::vector<std::string> log;
    auto owner = std::make_unique<Owner>(log);
    owner->actLate();
    EXPECT_EQ(log, (std::vector<std::string>{"signal", "event", "call"}));

    log.clear();
    owner.reset();
    EXPECT_EQ(log, std::vector<std::string>{"cut"}) << "the base's late signal, event and call reach nobody";
}

TEST(BackLinks, CutsInOrderAfterTheConnectionsAndFiltersHaveEnded)
{
    std::vector<std::string> log;
    QObject sender;
    Mirror mirror;
    Filter filter;
    filter.log = &log;
    std::optional<BackLinks> links;
    links.emplace();
    int value = 0;
    const BackLink<int> link = links->to(&value);
    const BackLink<int> empty;
    links->connect(&sender, &QObject::objectNameChanged, [&] { log.push_back("functor"); });
    links->connect(&sender, &QObject::objectNameChanged, &mirror, &Mirror::nameChanged);
    links->installEventFilter(&sender, &filter);
    for (const char* step : {"first cut", "second cut"}) {
        links->onCut([&, step] {
            // Whatever a cut step sets off reaches none of the other links any more.
            sender.setObjectName(step);
            QEvent event(QEvent::User);
            QCoreApplication::sendEvent(&sender, &event);
            log.push_back(step + std::string(link.get() ? " with the link" : " without the link"));
        });
    }
    EXPECT_EQ(link.get(), &value);
    EXPECT_EQ(empty.get(), nullptr);
    sender.setObjectName("alive");
    EXPECT_EQ(mirror.lastName, "alive");
    log.clear();

    links.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"first cut without the link", "second cut without the link"}));
    EXPECT_EQ(link.get(), nullptr);
    EXPECT_EQ(mirror.lastName, "alive") << "the member-function connection ended too";
}

TEST(BackLinks, AQtObjectFreedFirstLeavesNothingToUndo)
{
    std::vector<std::string> log;
    Filter filter;
    filter.log = &log;
    BackLinks links;
    auto* watched = new QObject;
    links.installEventFilter(watched, &filter);
    links.connect(watched, &QObject::objectNameChanged, [&] { log.push_back("signal"); });
    delete watched;
    // links goes at the end of the scope without touching the freed object (ASan checks).
}

} // namespace
