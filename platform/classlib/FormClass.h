#pragma once

// The fields and handlers of a form class, by name, for the form loader (FormLoader.h) to fill
// and bind.
//
// A form class declares its fields and handlers in a TFormClass, usually in its unit:
//
//     template <>
//     const TFormClass& FormClassOf<TfrmMain>()
//     {
//         static const TFormClass formClass =
//             TFormClassOf<TfrmMain>("TfrmMain", ReadFormResource(":/app/mainUnit.form"))
//             .Field("ListView1", &TfrmMain::ListView1)
//             .Method("Button1Click", &TfrmMain::Button1Click)
//             .Method("ListView2Data", &TfrmMain::ListView2Data);
//         return formClass;
//     }
//
// A method fits an event when its parameters are those of the event's type: (TObject*) for
// OnClick, OnChange and OnShow, (TObject*, TListItem*) for OnData, (TObject*, TListColumn*) for
// OnColumnClick. A field fits a component its pointer type can point to. Every declared field must
// be filled by the description, and every component of the description must have its field.

#include "Controls.h"

#include <any>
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
