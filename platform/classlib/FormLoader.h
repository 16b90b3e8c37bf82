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
// same name and sets its properties; then it resolves references to components (SmallImages),
// and only then binds the events to the form's handlers by name. No handler therefore runs while
// a form loads: setting a spin edit's Value raises no OnChange.
//
// Any fault (malformed text, an unknown class, property, value, component, field or handler, a
// handler of the wrong kind for its event) raises EReadError, whose message names the line. The
// form keeps what was created up to then; the caller frees it (CreateForm does). The parser alone
// is in FormDescription.h.
//
// Classes: TLabel, TButton, TCheckBox, TCSpinEdit, TListView, TImageList.
//
// The form class
// --------------
//
// A form class declares its fields and handlers in a TFormClass, usually in its unit:
//
//     template <>
//     const TFormClass& FormClassOf<TfrmMain>()
//     {
//         static const TFormClass formClass = TFormClassOf<TfrmMain>("TfrmMain", frmMainDescription)
//             .Field("ListView1", &TfrmMain::ListView1)
//             .Method("Button1Click", &TfrmMain::Button1Click)
//             .Method("ListView2Data", &TfrmMain::ListView2Data);
//         return formClass;
//     }
//
// A method fits an event when its parameters are those of the event's type: (TObject*) for
// OnClick, OnChange and OnShow, (TObject*, TListItem*) for OnData, (TObject*, TListColumn*) for
// OnColumnClick. A field fits a component its pointer type can point to. Every declared field must
// be filled by the description; components without a field are allowed.

#include "Controls.h"
#include "Exception.h"
#include "FormDescription.h"

#include <any>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <vector>

class TForm;

// The fields and handlers of a form class, and its description.
class TFormClass {
public:
    struct FieldInfo {
        AnsiString Name;
        // Stores the component in the form's field when the pointer type fits; false otherwise.
        std::function<bool(TForm& form, TComponent* component)> Assign;
        // Whether the form's field holds a component.
        std::function<bool(const TForm& form)> IsAssigned;
    };
    struct MethodInfo {
        AnsiString Name;
        // The handler bound to the form: a std::function of the method's parameters.
        std::function<std::any(TForm& form)> Bind;
    };

    TFormClass(AnsiString className, AnsiString description, std::function<bool(const TForm&)> isInstance)
        : m_className(std::move(className))
        , m_description(std::move(description))
        , m_isInstance(std::move(isInstance))
    {
    }

    const AnsiString& ClassName() const { return m_className; }
    const AnsiString& Description() const { return m_description; }
    bool IsInstance(const TForm& form) const { return m_isInstance(form); }

    const std::vector<FieldInfo>& Fields() const { return m_fields; }
    const FieldInfo* FindField(std::string_view name) const;
    const MethodInfo* FindMethod(std::string_view name) const;

protected:
    std::vector<FieldInfo> m_fields;
    std::vector<MethodInfo> m_methods;

private:
    AnsiString m_className;
    AnsiString m_description;
    std::function<bool(const TForm&)> m_isInstance;
};

// Declares the fields and methods of form class Form; converts to its TFormClass.
template <class Form>
class TFormClassOf : public TFormClass {
public:
    TFormClassOf(AnsiString className, AnsiString description)
        : TFormClass(std::move(className), std::move(description),
                     [](const TForm& form) { return dynamic_cast<const Form*>(&form) != nullptr; })
    {
    }

    template <class C>
    TFormClassOf& Field(AnsiString name, C* Form::*member)
    {
        static_assert(std::is_base_of_v<TComponent, C>, "a form's field points to a component");
        m_fields.push_back({std::move(name),
                            [member](TForm& form, TComponent* component) {
                                auto* typed = dynamic_cast<C*>(component);
                                if (!typed)
                                    return false;
                                static_cast<Form&>(form).*member = typed;
                                return true;
                            },
                            [member](const TForm& form) { return static_cast<const Form&>(form).*member != nullptr; }});
        return *this;
    }

    template <class... Args>
    TFormClassOf& Method(AnsiString name, void (Form::*method)(Args...))
    {
        m_methods.push_back({std::move(name), [method](TForm& form) {
                                 auto* self = &static_cast<Form&>(form);
                                 return std::any(std::function<void(Args...)>(
                                     [self, method](Args... args) { (self->*method)(args...); }));
                             }});
        return *this;
    }
};

// The form class of Form; each form unit defines it for its class (see above) and declares it in
// its header as template <> const TFormClass& FormClassOf<TfrmMain>();
template <class Form>
const TFormClass& FormClassOf();

// Builds form from formClass's description, or from description when given.
void LoadForm(TForm& form, const TFormClass& formClass);
void LoadForm(TForm& form, const TFormClass& formClass, std::string_view description);

// The text of a file compiled into the program as a Qt resource (":/..."); EReadError when there
// is none.
AnsiString ReadFormResource(const char* path);
