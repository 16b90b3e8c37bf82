#pragma once

// A replaced operator new that can be told to fail once, at its k-th call from a chosen point on.
// Only calls made on the thread that armed it, from our own code, count: the caller's return
// address must lie in the test program itself (the runtime, the class library, the control and the
// program, all linked in statically) or in the C++ library, whose string and container functions our
// code calls. Qt's own allocations never fail here: Qt is not written to survive a thrown
// std::bad_alloc, so a failure inside it could only show that.

namespace FailureInjection {

// From now on, the k-th counted allocation throws std::bad_alloc (k >= 1); the others succeed.
void FailAt(long k);
// Stops counting; returns whether the failure was thrown.
bool Disarm();
// Counted allocations since FailAt.
long Counted();

} // namespace FailureInjection
