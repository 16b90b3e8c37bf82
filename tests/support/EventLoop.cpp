#include "EventLoop.h"

#include <QCoreApplication>
#include <QTest>

void runPendingPaints()
{
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    for (int waited = 0; !condition(); waited += 10) {
        if (waited >= timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}
