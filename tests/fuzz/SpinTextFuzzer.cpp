// TryStrToInt, the spin edit's reading of its text, against the C library: strtoll on a
// NUL-terminated copy decides the number, and the rule around it (white space, one sign, at least
// one digit, white space, nothing else) is checked here character by character.

#include "FuzzCheck.h"

#include "StrToInt.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The fuzzer never calls setlocale, so isspace is the "C" locale's six characters.
bool isCSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::optional<int32_t> referenceTryStrToInt(std::string_view text)
{
    // A NUL is neither white space nor a digit; it would also end the copy strtoll reads.
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string copy(text);
    const char* p = copy.c_str();
    while (isCSpace(*p))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    if (*p < '0' || *p > '9')
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(copy.c_str(), &end, 10);
    const bool outOfRange = errno == ERANGE || value < INT32_MIN || value > INT32_MAX;
    for (; *end != '\0'; ++end) {
        if (!isCSpace(*end))
            return std::nullopt;
    }
    if (outOfRange)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<int32_t> value = TryStrToInt(text);
    FUZZ_CHECK(value == referenceTryStrToInt(text));
    // A text that holds a number holds it from the front, as atol reads it.
    if (value)
        FUZZ_CHECK(rtl::atol(text) == *value);
    return 0;
}
