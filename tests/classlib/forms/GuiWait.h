#pragma once

#include <QTest>

#include <functional>

// Processes events until condition holds or timeoutMs pass; whether it holds.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 2000)
{
    for (int waited = 0; !condition(); waited += 10) {
        if (waited >= timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}
