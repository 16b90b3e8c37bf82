#pragma once

// A key that only T can make. A member function that takes a Badge<T> is public, but only T can
// call it: a class hands another the few things that one needs without making it a friend.
template <class T>
class Badge {
    friend T;
    Badge() = default;
};
