#include "FormClass.h"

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
