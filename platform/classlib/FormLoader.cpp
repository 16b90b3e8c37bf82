#include "FormLoader.h"

#include "FormDescription.h"
#include "FormReader.h"

#include <QFile>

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
