#pragma once

#include <functional>

// Lets pending paints run: three times over, delivers the posted events and runs the event loop's
// pending work. A pass can post more (the scroll bars follow a count a pass later, and showing one
// resizes the viewport).
void runPendingPaints();

// Processes events until condition holds or timeoutMs pass; whether it holds.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 2000);
