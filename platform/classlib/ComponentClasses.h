#pragma once

// The classes a form description may list (FormLoader.h names them), each with its properties:
// how to make one and how to set each property from the description. Used by TFormReader.

#include "FormDescription.h"

#include <string_view>

class TComponent;
class TFormReader;

// A class the description may list: how to make one and how to set its properties.
struct TComponentClassInfo {
    const char* name;
    TComponent* (*create)(TFormReader& reader, TComponent* owner, const TFormObject& object);
    // Sets one property; false when the class has no property of that name.
    bool (*read)(TFormReader& reader, TComponent& component, const TFormProperty& property);
};

// The class of that name; nullptr for a class the description may not list.
const TComponentClassInfo* FindComponentClass(std::string_view name);

// The properties of the form itself.
bool ReadFormProperty(TFormReader& reader, TComponent& form, const TFormProperty& property);
