#include "BackLinks.h"

BackLinks::~BackLinks()
{
    *m_alive = false;
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
    for (const auto& [watched, filter] : m_eventFilters) {
        if (watched && filter)
            watched->removeEventFilter(filter);
    }
    for (const std::function<void()>& cut : m_cuts)
        cut();
}

void BackLinks::installEventFilter(QObject* watched, QObject* filter)
{
    watched->installEventFilter(filter);
    m_eventFilters.emplace_back(watched, filter);
}

void BackLinks::onCut(std::function<void()> cut)
{
    m_cuts.push_back(std::move(cut));
}
