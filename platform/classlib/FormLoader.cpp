#include "FormLoader.h"

#include "FormReader.h"
#include "Forms.h"

#include <QFile>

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
            if (!read(*this, component, property))
                RaiseReadError(property.Line, className + " has no property '" + property.Name + "'");
        } catch (const EReadError&) {
            throw;
        } catch (const std::exception& e) {
            // A setter that refuses the value.
            RaiseReadError(property.Line, property.Name + ": " + e.what());
        }
    }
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
        if (const TFormClass::FieldInfo* field = m_formClass.FindField(child.Name)) {
            if (!field->Assign(m_form, component)) {
                RaiseReadError(child.Line, "the field " + child.Name + " of " + m_formClass.ClassName()
                                               + " cannot hold a " + child.ClassName);
            }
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

const TFormClass::FieldInfo* TFormClass::FindField(std::string_view name) const
{
    for (const FieldInfo& field : m_fields) {
        if (field.Name == name)
            return &field;
    }
    return nullptr;
}

const TFormClass::MethodInfo* TFormClass::FindMethod(std::string_view name) const
{
    for (const MethodInfo& method : m_methods) {
        if (method.Name == name)
            return &method;
    }
    return nullptr;
}

void LoadForm(TForm& form, const TFormClass& formClass)
{
    LoadForm(form, formClass, formClass.Description());
}

void LoadForm(TForm& form, const TFormClass& formClass, std::string_view description)
{
    const TFormObject root = ParseFormDescription(description);
    TFormReader(form, formClass).load(root);
}

AnsiString ReadFormResource(const char* path)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError(AnsiString("Form resource ") + path + " not found");
    return file.readAll().toStdString();
}
