#pragma once

// The form loader's reader, shared by the loading steps (FormLoader.cpp) and the properties of
// each class (FormClasses.cpp). Not for the program: it uses LoadForm.

#include "FormDescription.h"
#include "FormLoader.h"

#include <any>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

class TForm;
class TFormReader;

// A class the description may list: how to make one and how to set its properties.
struct TComponentClassInfo {
    const char* name;
    TComponent* (*create)(TFormReader& reader, TComponent* owner, const TFormObject& object);
    // Sets one property; false when the class has no property of that name.
    bool (*read)(TFormReader& reader, TComponent& component, const TFormProperty& property);
};

// The classes of FormLoader.h's list; nullptr for any other name.
const TComponentClassInfo* FindComponentClass(std::string_view name);

// The properties of the form itself.
bool ReadFormProperty(TFormReader& reader, TComponent& form, const TFormProperty& property);

// One name of an enumeration or set the description may give, and its value.
template <class E>
struct TNamedValue {
    const char* name;
    E value;
};

// Builds one form from its parsed description (see LoadForm).
class TFormReader {
public:
    TFormReader(TForm& form, const TFormClass& formClass) : m_form(form), m_formClass(formClass) {}

    void load(const TFormObject& root);

    // Values, checked against what the property takes.
    int integer(const TFormProperty& property, int64_t min = std::numeric_limits<int32_t>::min(),
                int64_t max = std::numeric_limits<int32_t>::max()) const
    {
        const TFormValue& value = property.Value;
        if (value.ValueKind != TFormValue::Integer)
            RaiseReadError(value.Line, property.Name + ": a number expected");
        if (value.IntegerValue < min || value.IntegerValue > max)
            RaiseReadError(value.Line, property.Name + ": " + std::to_string(value.IntegerValue) + " is out of range");
        return static_cast<int>(value.IntegerValue);
    }

    const AnsiString& identifier(const TFormProperty& property) const
    {
        if (property.Value.ValueKind != TFormValue::Identifier)
            RaiseReadError(property.Value.Line, property.Name + ": a name expected");
        return property.Value.Text;
    }

    const AnsiString& string(const TFormProperty& property) const
    {
        if (property.Value.ValueKind != TFormValue::String)
            RaiseReadError(property.Value.Line, property.Name + ": a string expected");
        return property.Value.Text;
    }

    bool boolean(const TFormProperty& property) const
    {
        return enumeration<bool>(property, {{"False", false}, {"True", true}});
    }

    template <class E>
    E enumeration(const TFormProperty& property, std::initializer_list<TNamedValue<E>> values) const
    {
        const AnsiString& name = identifier(property);
        for (const TNamedValue<E>& value : values) {
            if (name == value.name)
                return value.value;
        }
        RaiseReadError(property.Value.Line, property.Name + ": unknown value " + name);
    }

    unsigned set(const TFormProperty& property, std::initializer_list<TNamedValue<unsigned>> members) const
    {
        if (property.Value.ValueKind != TFormValue::Set)
            RaiseReadError(property.Value.Line, property.Name + ": a set in brackets expected");
        unsigned bits = 0;
        for (const AnsiString& member : property.Value.Members) {
            bool known = false;
            for (const TNamedValue<unsigned>& candidate : members) {
                if (member == candidate.name) {
                    bits |= candidate.value;
                    known = true;
                }
            }
            if (!known)
                RaiseReadError(property.Value.Line, property.Name + ": unknown set member " + member);
        }
        return bits;
    }

    TColor color(const TFormProperty& property) const
    {
        if (property.Value.ValueKind == TFormValue::Integer)
            return static_cast<TColor>(integer(property, std::numeric_limits<int32_t>::min(), 0xFFFFFFFFll));
        return enumeration<TColor>(property, {
            {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
            {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
            {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
            {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite},
            {"clNone", clNone}, {"clDefault", clDefault}, {"clWindow", clWindow},
            {"clWindowText", clWindowText}, {"clBtnFace", clBtnFace}, {"clBtnText", clBtnText},
            {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText},
        });
    }

    const std::vector<TFormItem>& items(const TFormProperty& property) const
    {
        if (property.Value.ValueKind != TFormValue::Items)
            RaiseReadError(property.Value.Line, property.Name + ": an item list in <> expected");
        return property.Value.ItemList;
    }

    // Events are bound after every component exists and every property is set.
    template <class Event>
    void bindLater(const TFormProperty& property, Event& slot)
    {
        m_events.push_back({property.Line, property.Name, identifier(property), [&slot](const std::any& bound) {
                                const Event* event = std::any_cast<Event>(&bound);
                                if (!event)
                                    return false;
                                slot = *event;
                                return true;
                            }});
    }

    // References to components are resolved once all of them exist.
    void resolveLater(const TFormProperty& property, std::function<void(TComponent*)> apply)
    {
        m_references.push_back({property.Line, identifier(property), std::move(apply)});
    }

private:
    struct PendingEvent {
        int line;
        AnsiString event;
        AnsiString handler;
        std::function<bool(const std::any&)> assign;
    };
    struct PendingReference {
        int line;
        AnsiString name;
        std::function<void(TComponent*)> apply;
    };

    void readProperties(TComponent& component, const AnsiString& className, const TFormObject& object,
                        bool (*read)(TFormReader&, TComponent&, const TFormProperty&));
    void createChildren(const TFormObject& object, TComponent* enclosing);
    void resolveReferences();
    void checkFields(int line) const;
    void bindEvents();

    TForm& m_form;
    const TFormClass& m_formClass;
    std::vector<PendingEvent> m_events;
    std::vector<PendingReference> m_references;
};
