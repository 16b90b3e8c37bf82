#pragma once

// Forms built from a form description: a text that lists the form's components with their
// properties and names the handlers of their events, kept apart from the code of the handlers.
//
// The text
// --------
//
//     // A line comment.
//     object frmMain: TfrmMain          the form: its name and its class
//       Left = 178                      integers: decimal, signed, or $hexadecimal
//       Caption = 'frmMain'             strings in single quotes; '' is a quote inside one
//       BorderStyle = bsSingle          identifiers: enumeration values, True/False, colours,
//       Color = clBtnFace                 component names and handler names
//       BorderIcons = [biSystemMenu, biMinimize, biMaximize]     sets in brackets; [] is empty
//       Font.Name = 'MS Sans Serif'     dotted names reach into a property (Font.*)
//       OnShow = FormShow               events name a handler of the form class
//       object Label1: TLabel           a component, created in the order listed; a control's
//         Left = 208                      parent is the object it is listed in
//         FocusControl = CSpinEdit1     the control the label stands for, listed anywhere
//         Font.Style = [fsBold]
//         ParentFont = False
//       end
//       object ListView1: TListView
//         Columns = <                   item lists: each item a block of properties
//           item
//             Caption = 'test'
//             Width = 50
//           end
//           item
//             Caption = 'test2'
//           end>
//         SmallImages = imglistForListView      a component listed anywhere in the form
//         OnColumnClick = ListViewColumnClick
//       end
//       object imglistForListView: TImageList
//         Images = <
//           item
//             Color = clBlack           the colour of the pixels (default clBlack)
//             Pixels = '7,2..13 3,9 11,9'       x,y pairs on a transparent ground; either
//           end>                          coordinate may be a range a..b
//       end
//     end
//
// Names, keywords (object, end, item) and values are case-sensitive. One property per line is
// customary but not needed: white space and line breaks only separate tokens. Strings end on
// their line.
//
// Loading
// -------
//
// LoadForm parses the whole text first, then creates the components in the listed order (owner:
// the form; parent: the enclosing control), names them, stores each in the form's field of the
// same name and sets its properties; then it resolves references to components (SmallImages,
// FocusControl), and only then binds the events to the form's handlers by name. No handler
// therefore runs while a form loads: setting a spin edit's Value raises no OnChange.
//
// Any fault (malformed text, an unknown class, property, value, component, field or handler, a
// handler of the wrong kind for its event) raises EReadError, whose message names the line. The
// form keeps what was created up to then; the caller frees it (CreateForm does). The parser alone
// is in FormDescription.h.
//
// Classes: TLabel, TButton, TCheckBox, TCSpinEdit, TListView, TImageList (ComponentClasses.h).
// The form class that names the fields and handlers is in FormClass.h.

#include "FormClass.h"
#include "FormDescription.h" // EReadError

#include <string_view>

class TForm;

// Builds form from formClass's description, or from description when given.
void LoadForm(TForm& form, const TFormClass& formClass);
void LoadForm(TForm& form, const TFormClass& formClass, std::string_view description);

// The text of a file compiled into the program as a Qt resource (":/..."); EReadError when there
// is none.
AnsiString ReadFormResource(const char* path);
