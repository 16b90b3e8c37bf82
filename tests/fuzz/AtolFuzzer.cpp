// rtl::atol on arbitrary bytes, checked against a second implementation of its rule. The input is
// handed over as a view of libFuzzer's own buffer, which has no NUL after it: AddressSanitizer
// reports any read past the text's end.

#include "FuzzCheck.h"
#include "ReferenceAtol.h"

#include "AnsiString.h"
#include "StrToInt.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(rtl::atol(text) == referenceAtol(text));

    // The same bytes less the last, with that byte still in memory after the view: a parse that
    // ends at a NUL or at the buffer instead of the view's end reads a digit too many here.
    if (size > 0)
        FUZZ_CHECK(rtl::atol(text.substr(0, size - 1)) == referenceAtol(text.substr(0, size - 1)));

    // The first four bytes as a number: its decimal text, written and read back.
    if (size >= sizeof(int32_t)) {
        int32_t value;
        std::memcpy(&value, data, sizeof value);
        const AnsiString written = IntToStr(value);
        FUZZ_CHECK(written == std::to_string(value));
        FUZZ_CHECK(rtl::atol(written) == value);
        FUZZ_CHECK(TryStrToInt(written) == value);
        AnsiString appended(text.substr(sizeof value));
        AppendInt(appended, value);
        FUZZ_CHECK(appended == AnsiString(text.substr(sizeof value)) + written);
    }
    return 0;
}
