#pragma once

#include "AnsiString.h"

#include <exception>

// The root of the class library's exceptions: a message for the error box.
class Exception : public std::exception {
public:
    explicit Exception(AnsiString message) : m_message(std::move(message)) {}

    const AnsiString& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    AnsiString m_message;
};

// A position outside a string list.
class EStringListError : public Exception {
public:
    using Exception::Exception;
};

// A position outside any other list of the class library (items, columns, images).
class EListError : public Exception {
public:
    using Exception::Exception;
};

// An operation the object cannot do in its present state.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// Memory ran out, or the memory budget of the stored rows would be exceeded.
class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory") {}
};
