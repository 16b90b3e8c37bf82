#pragma once

// The form description as text and as a tree: the parser that LoadForm works from (FormLoader.h
// describes the text). Kept apart from the loader so that tools and tests can parse without
// building anything.

#include "AnsiString.h"
#include "Exception.h"

#include <cstdint>
#include <string_view>
#include <vector>

// A fault in a form description; the message names the line.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// Raises EReadError with the line in its message.
[[noreturn]] void RaiseReadError(int line, const AnsiString& message);

struct TFormItem;

// A value as written; Line is where it starts (all lines count from 1).
struct TFormValue {
    enum Kind { Integer, String, Identifier, Set, Items };
    Kind ValueKind = Integer;
    int Line = 0;
    int64_t IntegerValue = 0;
    AnsiString Text;                 // String and Identifier
    std::vector<AnsiString> Members; // Set
    std::vector<TFormItem> ItemList; // Items
};

// Name = Value; dotted names (Font.Name) stay one name.
struct TFormProperty {
    AnsiString Name;
    TFormValue Value;
    int Line = 0;
};

// One "item ... end" block of an item list.
struct TFormItem {
    std::vector<TFormProperty> Properties;
    int Line = 0;
};

// "object Name: ClassName ... end": its properties and the objects listed inside it, in order.
struct TFormObject {
    AnsiString Name;
    AnsiString ClassName;
    int Line = 0;
    std::vector<TFormProperty> Properties;
    std::vector<TFormObject> Children;
};

// Parses a description; EReadError naming the line on any fault. Objects and item lists nest at
// most MaxFormNesting deep.
constexpr int MaxFormNesting = 32;
TFormObject ParseFormDescription(std::string_view text);
