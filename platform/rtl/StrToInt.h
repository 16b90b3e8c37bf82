#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rtl {

// The runtime library's text-to-integer rule: leading white space skipped, an optional '+' or '-',
// then decimal digits up to the first non-digit; no digits gives 0. Reads nothing past the text.
// A value beyond the 32-bit range saturates to INT32_MIN or INT32_MAX. (Named in a namespace of its
// own as the C library owns the global name.)
int32_t atol(std::string_view text);

} // namespace rtl

// The whole text as a signed 32-bit integer: optional white space around an optional sign and at
// least one decimal digit, nothing else. No value for anything else or for a number out of range.
std::optional<int32_t> TryStrToInt(std::string_view text);
