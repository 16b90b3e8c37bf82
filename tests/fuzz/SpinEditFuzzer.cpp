// The spin edit's Value on any text put into it (as a paste could): the value TryStrToInt reads
// from the text the control holds, or, for a text that holds no integer, 0 with the text put back
// to "0"; OnChange once for each change of the text and never otherwise. Runs on Qt's offscreen
// platform with one QApplication for the whole run.

#include "FuzzApplication.h"
#include "FuzzCheck.h"

#include <QWidget> // before Spin.h: Controls.h holds a QPointer<QWidget>, which needs the whole class

#include "Spin.h"
#include "StrToInt.h"

#include <QApplication>
#include <QString>

#include <memory>
#include <optional>

// Fontconfig keeps what it loads for the first font until the process ends, unreachable.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzApplication("fuzz_spin_edit");
    // One spin edit made and freed here loads the fonts and styles, which Qt then keeps: the leak
    // check after each input sees only what that input allocated.
    std::make_unique<TCSpinEdit>(nullptr)->SetText("1");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const AnsiString input(reinterpret_cast<const char*>(data), size);

    auto spinEdit = std::make_unique<TCSpinEdit>(nullptr);
    FUZZ_CHECK(spinEdit->Text() == "0");
    int changes = 0;
    spinEdit->OnChange = [&changes](TObject*) { ++changes; };

    spinEdit->SetText(input);
    // The control holds text as Unicode: bytes that are no UTF-8 come back as replacement characters.
    const AnsiString text = spinEdit->Text();
    if (QString::fromStdString(input).toStdString() == input)
        FUZZ_CHECK(text == input);
    FUZZ_CHECK(changes == (text != "0" ? 1 : 0));

    const std::optional<int32_t> expected = TryStrToInt(text);
    const int changesBefore = changes;
    const int value = spinEdit->Value();
    if (expected) {
        FUZZ_CHECK(value == *expected);
        FUZZ_CHECK(spinEdit->Text() == text);
        FUZZ_CHECK(changes == changesBefore);
    } else {
        FUZZ_CHECK(value == 0);
        FUZZ_CHECK(spinEdit->Text() == "0");
        FUZZ_CHECK(changes == changesBefore + 1);
    }

    // Reading again finds a text that holds the value, and changes nothing.
    FUZZ_CHECK(spinEdit->Value() == value);
    FUZZ_CHECK(changes == changesBefore + (expected ? 0 : 1));
    return 0;
}
