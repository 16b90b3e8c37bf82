#include "ComponentClasses.h"

#include "FormReader.h"
#include "Forms.h"
#include "ImageList.h"
#include "ListView.h"
#include "PixelList.h"
#include "Spin.h"
#include "StdCtrls.h"

#include <QPalette>
#include <QPoint>

namespace {

// Properties, class by class; each hands what it does not know to its base class.

bool readFont(TFormReader& reader, TControl& control, const TFormProperty& property)
{
    TFont& font = reader.fontBeingRead(control);
    const AnsiString& name = property.Name;
    if (name == "Font.Name") {
        font.Name = reader.string(property);
    } else if (name == "Font.Height") {
        font.Height = reader.integer(property, -1000, 1000);
    } else if (name == "Font.Size") {
        // Points at the design's 96 pixels per inch.
        font.Height = -((reader.integer(property, 1, 1000) * 96 + 36) / 72);
    } else if (name == "Font.Style") {
        enum : unsigned { bold = 1, italic = 2, underline = 4, strikeOut = 8 };
        const unsigned style = reader.set(property, {{"fsBold", bold}, {"fsItalic", italic},
                                                     {"fsUnderline", underline}, {"fsStrikeOut", strikeOut}});
        font.Bold = style & bold;
        font.Italic = style & italic;
        font.Underline = style & underline;
        font.StrikeOut = style & strikeOut;
    } else if (name == "Font.Charset") {
        font.Charset = property.Value.ValueKind == TFormValue::Integer
            ? reader.integer(property, 0, 255)
            : reader.enumeration<int>(property, {{"ANSI_CHARSET", ANSI_CHARSET}, {"DEFAULT_CHARSET", DEFAULT_CHARSET},
                                                 {"SYMBOL_CHARSET", 2}, {"OEM_CHARSET", 255}});
    } else if (name == "Font.Color") {
        font.Color = reader.color(property);
    } else {
        return false;
    }
    return true;
}

bool readControl(TFormReader& reader, TComponent& component, const TFormProperty& property)
{
    auto& control = static_cast<TControl&>(component);
    const AnsiString& name = property.Name;
    if (name == "Left")
        control.SetLeft(reader.integer(property));
    else if (name == "Top")
        control.SetTop(reader.integer(property));
    else if (name == "Width")
        control.SetWidth(reader.integer(property, 0));
    else if (name == "Height")
        control.SetHeight(reader.integer(property, 0));
    else if (name == "Visible")
        control.SetVisible(reader.boolean(property));
    else if (name == "ParentFont")
        control.SetParentFont(reader.boolean(property));
    else if (name == "AccessibleName")
        control.SetAccessibleName(reader.string(property));
    else
        return name.starts_with("Font.") && readFont(reader, control, property);
    return true;
}

bool readWinControl(TFormReader& reader, TComponent& component, const TFormProperty& property)
{
    if (property.Name == "TabOrder") {
        static_cast<TWinControl&>(component).SetTabOrder(reader.integer(property, -1, 0x7FFF));
        return true;
    }
    return readControl(reader, component, property);
}

// A property that names a component of class C, which may be listed anywhere in the form: set
// receives it once every component exists; a component of another class is refused with wrong.
template <class C, class Set>
void readReference(TFormReader& reader, const TFormProperty& property, const char* wrong, Set set)
{
    reader.resolveLater(property, [line = property.Line, name = property.Name, wrong, set](TComponent* target) {
        auto* typed = dynamic_cast<C*>(target);
        if (!typed)
            RaiseReadError(line, name + ": " + target->Name() + " " + wrong);
        set(typed);
    });
}

bool readLabel(TFormReader& reader, TComponent& component, const TFormProperty& property)
{
    auto& label = static_cast<TLabel&>(component);
    if (property.Name == "Caption") {
        label.SetCaption(reader.string(property));
    } else if (property.Name == "AutoSize") {
        label.SetAutoSize(reader.boolean(property));
    } else if (property.Name == "FocusControl") {
        readReference<TWinControl>(reader, property, "cannot take the focus",
                                   [&label](TWinControl* control) { label.SetFocusControl(control); });
    } else if (property.Name == "LabelFor") {
        readReference<TControl>(reader, property, "is not a control",
                                [&label](TControl* control) { label.SetLabelFor(control); });
    } else {
        return readControl(reader, component, property);
    }
    return true;
}

// Caption and OnClick, which buttons and check boxes share.
template <class C>
bool readClickable(TFormReader& reader, C& control, const TFormProperty& property)
{
    if (property.Name == "Caption")
        control.SetCaption(reader.string(property));
    else if (property.Name == "OnClick")
        reader.bindLater(property, control.OnClick);
    else
        return readWinControl(reader, control, property);
    return true;
}

bool readButton(TFormReader& reader, TComponent& component, const TFormProperty& property)
{
    return readClickable(reader, static_cast<TButton&>(component), property);
}

bool readCheckBox(TFormReader& reader, TComponent& component, const TFormProperty& property)
{
    auto& checkBox = static_cast<TCheckBox&>(component);
    if (property.Name != "Checked")
        return readClickable(reader, checkBox, property);
    checkBox.SetChecked(reader.boolean(property));
    return true;
}

bool readSpinEdit(TFormReader& reader, TComponent& component, const TFormProperty& property)
{
    auto& spinEdit = static_cast<TCSpinEdit&>(component);
    const AnsiString& name = property.Name;
    if (name == "Value")
        spinEdit.SetValue(reader.integer(property));
    else if (name == "Increment")
        spinEdit.SetIncrement(reader.integer(property));
    else if (name == "MinValue")
        spinEdit.SetMinValue(reader.integer(property));
    else if (name == "MaxValue")
        spinEdit.SetMaxValue(reader.integer(property));
    else if (name == "OnChange")
        reader.bindLater(property, spinEdit.OnChange);
    else
        return readWinControl(reader, component, property);
    return true;
}

void readColumn(TFormReader& reader, TListColumn& column, const TFormItem& item)
{
    for (const TFormProperty& property : item.Properties) {
        const AnsiString& name = property.Name;
        if (name == "Caption")
            column.SetCaption(reader.string(property));
        else if (name == "Width")
            column.SetWidth(reader.integer(property, 0, 0x7FFF));
        else if (name == "ImageIndex")
            column.SetImageIndex(reader.integer(property, -1));
        else if (name == "Tag")
            column.SetTag(reader.integer(property));
        else if (name == "Alignment")
            (void)reader.enumeration<int>(property, {{"taLeftJustify", 0}}); // the only alignment drawn
        else
            RaiseReadError(property.Line, "a column has no property '" + name + "'");
    }
}

bool readListView(TFormReader& reader, TComponent& component, const TFormProperty& property)
{
    auto& listView = static_cast<TListView&>(component);
    const AnsiString& name = property.Name;
    if (name == "ViewStyle") {
        listView.SetViewStyle(reader.enumeration<TViewStyle>(
            property, {{"vsIcon", vsIcon}, {"vsSmallIcon", vsSmallIcon}, {"vsList", vsList}, {"vsReport", vsReport}}));
    } else if (name == "OwnerData") {
        listView.SetOwnerData(reader.boolean(property));
    } else if (name == "SmallImages") {
        readReference<TImageList>(reader, property, "is not an image list",
                                  [&listView](TImageList* images) { listView.SetSmallImages(images); });
    } else if (name == "ReadOnly") {
        listView.SetReadOnly(reader.boolean(property));
    } else if (name == "HideSelection") {
        listView.SetHideSelection(reader.boolean(property));
    } else if (name == "ColumnClick") {
        listView.SetColumnClick(reader.boolean(property));
    } else if (name == "SortAscendingImage") {
        listView.SetSortAscendingImage(reader.integer(property));
    } else if (name == "SortDescendingImage") {
        listView.SetSortDescendingImage(reader.integer(property));
    } else if (name == "MultiSelect") {
        if (reader.boolean(property))
            RaiseReadError(property.Line, "MultiSelect: the list view selects one row at a time");
    } else if (name == "AllocBy") {
        listView.SetAllocBy(reader.integer(property));
    } else if (name == "Columns") {
        for (const TFormItem& item : reader.items(property))
            readColumn(reader, *listView.Columns()->Add(), item);
    } else if (name == "OnData") {
        reader.bindLater(property, listView.OnData);
    } else if (name == "OnColumnClick") {
        reader.bindLater(property, listView.OnColumnClick);
    } else {
        return readWinControl(reader, component, property);
    }
    return true;
}

void readImage(TFormReader& reader, TImageList& images, const TFormItem& item)
{
    TColor color = clBlack;
    const TFormProperty* pixels = nullptr;
    for (const TFormProperty& property : item.Properties) {
        if (property.Name == "Color") {
            color = reader.color(property);
        } else if (property.Name == "Pixels") {
            (void)reader.string(property);
            pixels = &property;
        } else {
            RaiseReadError(property.Line, "an image has no property '" + property.Name + "'");
        }
    }
    const std::vector<QPoint> points =
        pixels ? ParsePixelList(pixels->Value.Text, pixels->Value.Line, images.Width(), images.Height()) : std::vector<QPoint>();
    images.AddPixels(points, ColorToQColor(color, QPalette()));
}

int imageListSize(const TFormObject& object, const char* name)
{
    int size = 16;
    for (const TFormProperty& property : object.Properties) {
        if (property.Name != name)
            continue;
        if (property.Value.ValueKind != TFormValue::Integer || property.Value.IntegerValue < 1
            || property.Value.IntegerValue > 256)
            RaiseReadError(property.Line, AnsiString(name) + ": a size of 1 to 256 pixels expected");
        size = static_cast<int>(property.Value.IntegerValue);
    }
    return size;
}

bool readImageList(TFormReader& reader, TComponent& component, const TFormProperty& property)
{
    auto& images = static_cast<TImageList&>(component);
    const AnsiString& name = property.Name;
    if (name == "Width" || name == "Height") {
        // Taken when the list was made: the images' size is fixed for its lifetime.
    } else if (name == "Masked") {
        if (!reader.boolean(property))
            RaiseReadError(property.Line, "Masked: the image list keeps masked images only");
    } else if (name == "BkColor") {
        if (reader.color(property) != clNone)
            RaiseReadError(property.Line, "BkColor: the image list draws on a transparent ground only (clNone)");
    } else if (name == "AllocBy") {
        images.SetAllocBy(reader.integer(property, 0));
    } else if (name == "Images") {
        for (const TFormItem& item : reader.items(property))
            readImage(reader, images, item);
    } else {
        return false;
    }
    return true;
}

template <class C>
TComponent* create(TFormReader&, TComponent* owner, const TFormObject&)
{
    return new C(owner);
}

TComponent* createImageList(TFormReader&, TComponent* owner, const TFormObject& object)
{
    return new TImageList(owner, imageListSize(object, "Width"), imageListSize(object, "Height"));
}

const TComponentClassInfo componentClasses[] = {
    {"TLabel", create<TLabel>, readLabel},
    {"TButton", create<TButton>, readButton},
    {"TCheckBox", create<TCheckBox>, readCheckBox},
    {"TCSpinEdit", create<TCSpinEdit>, readSpinEdit},
    {"TListView", create<TListView>, readListView},
    {"TImageList", createImageList, readImageList},
};

} // namespace

const TComponentClassInfo* FindComponentClass(std::string_view name)
{
    for (const TComponentClassInfo& candidate : componentClasses) {
        if (name == candidate.name)
            return &candidate;
    }
    return nullptr;
}

bool ReadFormProperty(TFormReader& reader, TComponent& component, const TFormProperty& property)
{
    auto& form = static_cast<TForm&>(component);
    const AnsiString& name = property.Name;
    if (name == "Caption") {
        form.SetCaption(reader.string(property));
    } else if (name == "ClientWidth") {
        form.SetClientWidth(reader.integer(property, 0, 0x7FFF));
    } else if (name == "ClientHeight") {
        form.SetClientHeight(reader.integer(property, 0, 0x7FFF));
    } else if (name == "BorderStyle") {
        form.SetBorderStyle(reader.enumeration<TFormBorderStyle>(
            property,
            {{"bsNone", bsNone}, {"bsSingle", bsSingle}, {"bsSizeable", bsSizeable}, {"bsDialog", bsDialog}}));
    } else if (name == "BorderIcons") {
        form.SetBorderIcons(reader.set(property, {{"biSystemMenu", biSystemMenu}, {"biMinimize", biMinimize},
                                                  {"biMaximize", biMaximize}, {"biHelp", biHelp}}));
    } else if (name == "Color") {
        form.SetColor(reader.color(property));
    } else if (name == "PixelsPerInch") {
        form.SetPixelsPerInch(reader.integer(property, 1, 10000));
    } else if (name == "TextHeight") {
        form.SetTextHeight(reader.integer(property, 1, 10000));
    } else if (name == "OnShow") {
        reader.bindLater(property, form.OnShow);
    } else if (name == "Visible" || name == "TabOrder") {
        // A form is shown by Show or by the application's Run, never while it loads.
        return false;
    } else {
        return readWinControl(reader, component, property);
    }
    return true;
}
