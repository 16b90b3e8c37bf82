#pragma once

#include "ListView.h"
#include "ListViewControl.h"
#include "Spin.h"
#include "mainUnit.h"

#include <QString>

#include <vector>

// The real main form, created as the program creates it and shown, with the user's ways of driving
// it; exceptions from handlers are collected in errors instead of shown.
class ShownMainForm {
public:
    ShownMainForm() = default;
    ~ShownMainForm() { close(); }
    ShownMainForm(const ShownMainForm&) = delete;
    ShownMainForm& operator=(const ShownMainForm&) = delete;

    // Creates the form and shows it; false when its window was not exposed (the form is then not
    // made active). A fixture calls it where its set-up wants the form, after what must come first.
    bool show();
    // Frees the form, if shown; the destructor does it too.
    void close();

    ListViewControl* left() const { return form->ListView1->Control(); }
    ListViewControl* right() const { return form->ListView2->Control(); }

    // Replaces the whole text of a spin edit by typing, as a user does after selecting it.
    static void typeInto(TCSpinEdit* spinEdit, const QString& text);
    // Replaces the whole text at once, as pasting does: typing could not give a text such as "-5",
    // as the "-" alone would already be replaced by "0".
    static void pasteInto(TCSpinEdit* spinEdit, const QString& text);

    // The item count pasted in, then a click on "Populate!".
    void populate(const QString& count);
    // A click in the middle of a header section.
    static void clickHeader(ListViewControl* control, int column);

    TfrmMain* form = nullptr;
    std::vector<AnsiString> errors;
};
