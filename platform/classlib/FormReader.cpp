#include "FormReader.h"

#include "ComponentClasses.h"
#include "Forms.h"

#include <string>
#include <utility>

// The steps in this order: references need every component, and the events come last so that no
// handler runs while the form is half built (a spin edit's Value raises no OnChange).
void TFormReader::load(const TFormObject& root)
{
    if (root.ClassName != m_formClass.ClassName()) {
        RaiseReadError(root.Line, "the description is of class " + root.ClassName + ", the form of class "
                                      + m_formClass.ClassName());
    }
    if (!m_formClass.IsInstance(m_form))
        RaiseReadError(root.Line, "the form is not of class " + m_formClass.ClassName());
    m_form.SetName(root.Name);
    readProperties(m_form, root.ClassName, root, ReadFormProperty);
    createChildren(root, &m_form);
    resolveReferences();
    checkFields(root.Line);
    bindEvents();
}

void TFormReader::readProperties(TComponent& component, const AnsiString& className, const TFormObject& object,
                                 bool (*read)(TFormReader&, TComponent&, const TFormProperty&))
{
    for (const TFormProperty& property : object.Properties) {
        try {
            // Anything after a run of Font.* properties finds the font they describe set.
            if (!property.Name.starts_with("Font."))
                setFontRead();
            if (!read(*this, component, property))
                RaiseReadError(property.Line, className + " has no property '" + property.Name + "'");
        } catch (const EReadError&) {
            throw;
        } catch (const std::exception& e) {
            // A setter that refuses the value.
            RaiseReadError(property.Line, property.Name + ": " + e.what());
        }
    }
    setFontRead();
}

TFont& TFormReader::fontBeingRead(TControl& control)
{
    if (m_fontControl != &control) {
        setFontRead();
        m_font = control.Font();
        m_fontControl = &control;
    }
    return m_font;
}

void TFormReader::setFontRead()
{
    if (TControl* control = std::exchange(m_fontControl, nullptr))
        control->SetFont(m_font);
}

void TFormReader::createChildren(const TFormObject& object, TComponent* enclosing)
{
    for (const TFormObject& child : object.Children) {
        const TComponentClassInfo* componentClass = FindComponentClass(child.ClassName);
        if (!componentClass)
            RaiseReadError(child.Line, "unknown class " + child.ClassName);
        if (child.Name == m_form.Name() || m_form.FindComponent(child.Name))
            RaiseReadError(child.Line, "a component named " + child.Name + " exists already");
        TComponent* component = componentClass->create(*this, &m_form, child);
        component->SetName(child.Name);
        if (auto* control = dynamic_cast<TControl*>(component)) {
            auto* parent = dynamic_cast<TWinControl*>(enclosing);
            if (!parent)
                RaiseReadError(child.Line, object.Name + " cannot hold the control " + child.Name);
            control->SetParent(parent);
        }
        // Every component has its field: one without would be a control the class cannot reach.
        const TFormClass::FieldInfo* field = m_formClass.FindField(child.Name);
        if (!field) {
            RaiseReadError(child.Line, m_formClass.ClassName() + " has no field for the component " + child.Name);
        }
        if (!field->Assign(m_form, component)) {
            RaiseReadError(child.Line, "the field " + child.Name + " of " + m_formClass.ClassName()
                                           + " cannot hold a " + child.ClassName);
        }
        readProperties(*component, child.ClassName, child, componentClass->read);
        createChildren(child, component);
    }
}

void TFormReader::resolveReferences()
{
    for (const PendingReference& reference : m_references) {
        TComponent* target = m_form.FindComponent(reference.name);
        if (!target)
            RaiseReadError(reference.line, "no component named " + reference.name);
        reference.apply(target);
    }
}

void TFormReader::checkFields(int line) const
{
    for (const TFormClass::FieldInfo& field : m_formClass.Fields()) {
        if (!field.IsAssigned(m_form)) {
            RaiseReadError(line, "the field " + field.Name + " of " + m_formClass.ClassName()
                                     + " has no component in the description");
        }
    }
}

void TFormReader::bindEvents()
{
    for (const PendingEvent& event : m_events) {
        const TFormClass::MethodInfo* method = m_formClass.FindMethod(event.handler);
        if (!method) {
            RaiseReadError(event.line, event.event + ": " + m_formClass.ClassName() + " has no method "
                                           + event.handler);
        }
        if (!event.assign(method->Bind(m_form)))
            RaiseReadError(event.line, event.event + ": the parameters of " + event.handler + " do not fit the event");
    }
}

int TFormReader::integer(const TFormProperty& property, int64_t min, int64_t max) const
{
    const TFormValue& value = property.Value;
    if (value.ValueKind != TFormValue::Integer)
        RaiseReadError(value.Line, property.Name + ": a number expected");
    if (value.IntegerValue < min || value.IntegerValue > max)
        RaiseReadError(value.Line, property.Name + ": " + std::to_string(value.IntegerValue) + " is out of range");
    return static_cast<int>(value.IntegerValue);
}

const AnsiString& TFormReader::identifier(const TFormProperty& property) const
{
    if (property.Value.ValueKind != TFormValue::Identifier)
        RaiseReadError(property.Value.Line, property.Name + ": a name expected");
    return property.Value.Text;
}

const AnsiString& TFormReader::string(const TFormProperty& property) const
{
    if (property.Value.ValueKind != TFormValue::String)
        RaiseReadError(property.Value.Line, property.Name + ": a string expected");
    return property.Value.Text;
}

bool TFormReader::boolean(const TFormProperty& property) const
{
    return enumeration<bool>(property, {{"False", false}, {"True", true}});
}

unsigned TFormReader::set(const TFormProperty& property, std::initializer_list<TNamedValue<unsigned>> members) const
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

TColor TFormReader::color(const TFormProperty& property) const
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

const std::vector<TFormItem>& TFormReader::items(const TFormProperty& property) const
{
    if (property.Value.ValueKind != TFormValue::Items)
        RaiseReadError(property.Value.Line, property.Name + ": an item list in <> expected");
    return property.Value.ItemList;
}

void TFormReader::resolveLater(const TFormProperty& property, std::function<void(TComponent*)> apply)
{
    m_references.push_back({property.Line, identifier(property), std::move(apply)});
}
