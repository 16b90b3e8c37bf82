#pragma once

// The reader that builds one form from its parsed description, in the steps LoadForm names
// (FormLoader.h), and the checked value readers that each class's properties use
// (ComponentClasses.h). Not for the program: it uses LoadForm.

#include "Controls.h"
#include "FormClass.h"
#include "FormDescription.h"

#include <any>
#include <functional>
#include <initializer_list>
#include <limits>
#include <vector>

class TForm;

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

    // Values, checked against what the property takes; EReadError naming the line otherwise.
    int integer(const TFormProperty& property, int64_t min = std::numeric_limits<int32_t>::min(),
                int64_t max = std::numeric_limits<int32_t>::max()) const;
    const AnsiString& identifier(const TFormProperty& property) const;
    const AnsiString& string(const TFormProperty& property) const;
    bool boolean(const TFormProperty& property) const;
    template <class E>
    E enumeration(const TFormProperty& property, std::initializer_list<TNamedValue<E>> values) const;
    unsigned set(const TFormProperty& property, std::initializer_list<TNamedValue<unsigned>> members) const;
    // A colour's name (clBtnFace) or its number.
    TColor color(const TFormProperty& property) const;
    const std::vector<TFormItem>& items(const TFormProperty& property) const;

    // Events are bound after every component exists and every property is set.
    template <class Event>
    void bindLater(const TFormProperty& property, Event& slot);

    // References to components are resolved once all of them exist.
    void resolveLater(const TFormProperty& property, std::function<void(TComponent*)> apply);

    // The font that a run of Font.* properties of control builds up: set on the control once, when
    // the run ends. Each font set on a control makes it measure its text with it, and loading a
    // face for a size or weight the form never shows is the dearest step of a form's loading.
    TFont& fontBeingRead(TControl& control);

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
    void setFontRead();

    TForm& m_form;
    const TFormClass& m_formClass;
    std::vector<PendingEvent> m_events;
    std::vector<PendingReference> m_references;
    TControl* m_fontControl = nullptr; // whose Font.* properties are being read, if any
    TFont m_font;
};

template <class E>
E TFormReader::enumeration(const TFormProperty& property, std::initializer_list<TNamedValue<E>> values) const
{
    const AnsiString& name = identifier(property);
    for (const TNamedValue<E>& value : values) {
        if (name == value.name)
            return value.value;
    }
    RaiseReadError(property.Value.Line, property.Name + ": unknown value " + name);
}

template <class Event>
void TFormReader::bindLater(const TFormProperty& property, Event& slot)
{
    m_events.push_back({property.Line, property.Name, identifier(property), [&slot](const std::any& bound) {
                            const Event* event = std::any_cast<Event>(&bound);
                            if (!event)
                                return false;
                            slot = *event;
                            return true;
                        }});
}
