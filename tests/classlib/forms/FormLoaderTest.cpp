// The form loader on real components: creation order, properties, fields, events bound only after
// loading, and an EReadError naming the line for every kind of fault.

#include "FormLoader.h"
#include "Forms.h"
#include "ImageList.h"
#include "ListView.h"
#include "Spin.h"
#include "StdCtrls.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class TLoaderForm : public TForm {
public:
    using TForm::TForm;

    TLabel* Label1 = nullptr;
    TButton* Button1 = nullptr;
    TCSpinEdit* CSpinEdit1 = nullptr;
    TCheckBox* CheckBox1 = nullptr;
    TImageList* Images = nullptr;
    TListView* ListView1 = nullptr;

    std::vector<std::string> log;
    TObject* lastSender = nullptr;

    void Button1Click(TObject* Sender) { log.push_back("Button1Click"), lastSender = Sender; }
    void CSpinEdit1Change(TObject*) { log.push_back("CSpinEdit1Change " + CSpinEdit1->Text()); }
    void CheckBox1Click(TObject*) { log.push_back("CheckBox1Click"); }
    void FormShow(TObject*) { log.push_back("FormShow"); }
    void ListView1Data(TObject*, TListItem*) { log.push_back("ListView1Data"); }
    void ListView1ColumnClick(TObject*, TListColumn* Column) { log.push_back("ColumnClick " + Column->Caption()); }
};

// The events come before the values they would report on: binding them at once would raise
// OnChange and OnClick during the load.
const char* const loaderDescription = R"(// a form with one of each class
object Form1: TLoaderForm
  OnShow = FormShow
  Left = 178
  Top = 102
  Caption = 'It''s a form'
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu, biMinimize]
  ClientWidth = 300
  ClientHeight = 200
  Color = clBtnFace
  Font.Name = 'MS Sans Serif'
  Font.Height = -11
  Font.Style = []
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 8
    Top = 150
    Caption = 'Items:'
    FocusControl = CSpinEdit1   // listed further down
    Font.Style = [fsBold, fsItalic]
    ParentFont = False
  end
  object Button1: TButton
    OnClick = Button1Click
    Left = 8
    Top = 170
    Width = 75
    Height = 25
    Caption = 'Populate!'
    TabOrder = 2
  end
  object CSpinEdit1: TCSpinEdit
    OnChange = CSpinEdit1Change
    Left = 100
    Top = 170
    Width = 65
    Height = 22
    Increment = 5
    MaxValue = 20000
    MinValue = -20000
    Value = 10000
    TabOrder = 1
  end
  object CheckBox1: TCheckBox
    OnClick = CheckBox1Click
    Left = 180
    Top = 170
    Width = 100
    Height = 17
    Caption = 'Check'
    Checked = True
    TabOrder = 3
  end
  object ListView1: TListView
    Left = 8
    Top = 8
    Width = 200
    Height = 130
    Columns = <
      item
        Caption = 'test'
        Width = 50
      end
      item
        Caption = 'test2'
        Width = 60
        ImageIndex = 1
        Tag = 7
      end>
    SmallImages = Images   // listed further down
    OwnerData = True
    ViewStyle = vsReport
    ReadOnly = False
    HideSelection = True
    ColumnClick = True
    MultiSelect = False
    TabOrder = 0
    OnData = ListView1Data
    OnColumnClick = ListView1ColumnClick
  end
  object Images: TImageList
    Width = 16
    Height = 16
    AllocBy = 4
    Masked = True
    BkColor = clNone
    Images = <
      item
        Pixels = '7,2..13 3,9'
      end
      item
        Color = clRed
        Pixels = '0..1,0..1'
      end>
  end
end
)";

const TFormClass& loaderFormClass()
{
    static const TFormClass formClass = TFormClassOf<TLoaderForm>("TLoaderForm", loaderDescription)
        .Field("Label1", &TLoaderForm::Label1)
        .Field("Button1", &TLoaderForm::Button1)
        .Field("CSpinEdit1", &TLoaderForm::CSpinEdit1)
        .Field("CheckBox1", &TLoaderForm::CheckBox1)
        .Field("Images", &TLoaderForm::Images)
        .Field("ListView1", &TLoaderForm::ListView1)
        .Method("Button1Click", &TLoaderForm::Button1Click)
        .Method("CSpinEdit1Change", &TLoaderForm::CSpinEdit1Change)
        .Method("CheckBox1Click", &TLoaderForm::CheckBox1Click)
        .Method("FormShow", &TLoaderForm::FormShow)
        .Method("ListView1Data", &TLoaderForm::ListView1Data)
        .Method("ListView1ColumnClick", &TLoaderForm::ListView1ColumnClick);
    return formClass;
}

std::unique_ptr<TLoaderForm> loadLoaderForm()
{
    auto form = std::make_unique<TLoaderForm>(nullptr);
    LoadForm(*form, loaderFormClass());
    return form;
}

TEST(FormLoader, CreatesTheComponentsInTheListedOrderAndStoresTheFields)
{
    const auto form = loadLoaderForm();
    const std::vector<std::string> expected = {"Label1", "Button1", "CSpinEdit1", "CheckBox1", "ListView1", "Images"};
    ASSERT_EQ(form->ComponentCount(), int(expected.size()));
    for (int i = 0; i < form->ComponentCount(); ++i)
        EXPECT_EQ(form->Components(i)->Name(), expected[size_t(i)]) << i;
    EXPECT_EQ(form->Name(), "Form1");
    EXPECT_EQ(form->Label1, form->FindComponent("Label1"));
    EXPECT_EQ(form->ListView1, form->FindComponent("ListView1"));
    EXPECT_EQ(form->Images, form->FindComponent("Images"));
    EXPECT_EQ(form->Button1->Parent(), form.get());
    EXPECT_EQ(form->Button1->Widget()->parentWidget(), form->Widget());
}

TEST(FormLoader, SetsTheFormsProperties)
{
    const auto form = loadLoaderForm();
    EXPECT_EQ(form->Caption(), "It's a form");
    EXPECT_EQ(form->Widget()->windowTitle(), "It's a form");
    EXPECT_EQ(form->Left(), 178);
    EXPECT_EQ(form->Top(), 102);
    EXPECT_EQ(form->ClientWidth(), 300);
    EXPECT_EQ(form->Widget()->size(), QSize(300, 200));
    EXPECT_EQ(form->BorderStyle(), bsSingle);
    EXPECT_EQ(form->BorderIcons(), biSystemMenu | biMinimize);
    EXPECT_FALSE(form->Widget()->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->Widget()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(form->Color(), clBtnFace);
    EXPECT_EQ(form->PixelsPerInch(), 96);
    EXPECT_EQ(form->TextHeight(), 13);
}

TEST(FormLoader, SetsTheControlsProperties)
{
    const auto form = loadLoaderForm();
    EXPECT_EQ(form->Label1->Caption(), "Items:");
    EXPECT_EQ(form->Label1->FocusControl(), form->CSpinEdit1);
    EXPECT_TRUE(form->Label1->Font().Bold);
    EXPECT_TRUE(form->Label1->Font().Italic);
    EXPECT_FALSE(form->Label1->ParentFont());
    EXPECT_TRUE(form->Button1->ParentFont());

    EXPECT_EQ(form->Button1->Caption(), "Populate!");
    EXPECT_EQ(QRect(form->Button1->Left(), form->Button1->Top(), form->Button1->Width(), form->Button1->Height()),
              QRect(8, 170, 75, 25));
    EXPECT_EQ(form->CSpinEdit1->Text(), "10000");
    EXPECT_EQ(form->CSpinEdit1->Increment(), 5);
    EXPECT_EQ(form->CSpinEdit1->MinValue(), -20000);
    EXPECT_EQ(form->CSpinEdit1->MaxValue(), 20000);
    EXPECT_TRUE(form->CheckBox1->Checked());

    TListView* list = form->ListView1;
    EXPECT_TRUE(list->OwnerData());
    EXPECT_EQ(list->ViewStyle(), vsReport);
    EXPECT_EQ(list->SmallImages(), form->Images);
    ASSERT_EQ(list->Columns()->Count(), 2);
    EXPECT_EQ(list->Columns()->Items(0)->Caption(), "test");
    EXPECT_EQ(list->Columns()->Items(0)->Width(), 50);
    EXPECT_EQ(list->Columns()->Items(0)->ImageIndex(), -1);
    EXPECT_EQ(list->Columns()->Items(1)->Caption(), "test2");
    EXPECT_EQ(list->Columns()->Items(1)->Width(), 60);
    EXPECT_EQ(list->Columns()->Items(1)->ImageIndex(), 1);
    EXPECT_EQ(list->Columns()->Items(1)->Tag(), 7);

    // Tab order as described, whatever the order of creation.
    const std::vector<TWinControl*> tabOrder = form->TabOrderList();
    const std::vector<TWinControl*> expected = {form->ListView1, form->CSpinEdit1, form->Button1, form->CheckBox1};
    EXPECT_EQ(tabOrder, expected);
}

TEST(FormLoader, DrawsTheImagesFromTheirPixelLists)
{
    const auto form = loadLoaderForm();
    ASSERT_EQ(form->Images->Count(), 2);
    const QImage arrow = form->Images->Pixmap(0).toImage();
    ASSERT_EQ(arrow.size(), QSize(16, 16));
    int opaque = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (qAlpha(arrow.pixel(x, y)) != 0)
                ++opaque;
        }
    }
    EXPECT_EQ(opaque, 12 + 1); // the shaft 7,2..13 and one head pixel
    EXPECT_EQ(arrow.pixel(7, 2), qRgb(0, 0, 0));
    EXPECT_EQ(arrow.pixel(3, 9), qRgb(0, 0, 0));
    EXPECT_EQ(qAlpha(arrow.pixel(7, 1)), 0);
    const QImage square = form->Images->Pixmap(1).toImage();
    EXPECT_EQ(square.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(square.pixel(2, 1)), 0);
}

TEST(FormLoader, BindsTheEventsOnlyAfterEverythingIsSet)
{
    const auto form = loadLoaderForm();
    // Value, Checked and the columns were set after the events were listed: nothing ran.
    EXPECT_TRUE(form->log.empty());

    form->CSpinEdit1->SetValue(12);
    form->Button1->Click();
    form->CheckBox1->SetChecked(false);
    ASSERT_TRUE(form->ListView1->OnColumnClick);
    form->ListView1->OnColumnClick(form->ListView1, form->ListView1->Columns()->Items(1));
    ASSERT_TRUE(form->OnShow);
    form->OnShow(form.get());
    const std::vector<std::string> expected = {"CSpinEdit1Change 12", "Button1Click", "CheckBox1Click",
                                               "ColumnClick test2", "FormShow"};
    EXPECT_EQ(form->log, expected);
    EXPECT_EQ(form->lastSender, form->Button1);
    EXPECT_TRUE(form->ListView1->OnData);
}

// A form for descriptions of a few components: a field for each of the names they use.
class TBareForm : public TForm {
public:
    using TForm::TForm;
    void Click(TObject*) {}
    void Data(TObject*, TListItem*) {}

    TComponent* A = nullptr;
    TComponent* B = nullptr;
    TComponent* C = nullptr;
    TComponent* I = nullptr;
    TComponent* L = nullptr;
    TComponent* P = nullptr;
};

// TBareForm's class with the fields of the components description names, as many as it parses.
TFormClass bareFormClass(std::string_view description)
{
    static const std::map<AnsiString, TComponent* TBareForm::*> members = {
        {"A", &TBareForm::A}, {"B", &TBareForm::B}, {"C", &TBareForm::C},
        {"I", &TBareForm::I}, {"L", &TBareForm::L}, {"P", &TBareForm::P},
    };
    TFormClassOf<TBareForm> formClass("TBareForm", "");
    formClass.Method("Click", &TBareForm::Click).Method("Data", &TBareForm::Data);
    std::function<void(const TFormObject&)> addFields = [&](const TFormObject& object) {
        for (const TFormObject& child : object.Children) {
            const auto member = members.find(child.Name);
            if (member != members.end() && !formClass.FindField(child.Name))
                formClass.Field(child.Name, member->second);
            addFields(child);
        }
    };
    try {
        addFields(ParseFormDescription(description));
    } catch (const EReadError&) {
        // The text's own fault, which loading it reports.
    }
    return formClass;
}

// A run of Font.* properties is set on the control as one font when the run ends; what follows the
// run, and what came before it, keeps its meaning.
TEST(FormLoader, FontPropertiesTakeEffectInTheirPlace)
{
    struct FontCase {
        const char* name;
        const char* label; // the label's properties
        int height;
        bool bold;
        bool parentFont;
    };
    const FontCase cases[] = {
        {"a run of its own", "    Font.Height = -16\n    Font.Style = [fsBold]\n    ParentFont = False\n", -16, true,
         false},
        {"ParentFont after the run", "    Font.Height = -16\n    Font.Style = [fsBold]\n    ParentFont = True\n", -11,
         false, true},
        {"ParentFont before the run", "    ParentFont = True\n    Font.Style = [fsBold]\n", -11, true, false},
        {"two runs, the later one wins", "    Font.Height = -20\n    Caption = 'x'\n    Font.Height = -14\n", -14,
         false, false},
        {"the last of two in one run", "    Font.Size = 12\n    Font.Height = -9\n", -9, false, false},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string description = std::string("object F: TBareForm\n  Font.Height = -11\n  object L: TLabel\n")
            + c.label + "  end\nend\n";
        TBareForm form(nullptr);
        LoadForm(form, bareFormClass(description), description);
        const auto* label = dynamic_cast<TLabel*>(form.FindComponent("L"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Font().Height, c.height);
        EXPECT_EQ(label->Font().Bold, c.bold);
        EXPECT_EQ(label->ParentFont(), c.parentFont);
        EXPECT_EQ(label->Widget()->font().pixelSize(), -c.height) << "the widget has the font too";
    }
}

struct FaultCase {
    const char* name;
    const char* description;
    int line;
    const char* message; // a part of the message after the line
};

std::string loadFailure(const TFormClass& formClass, const char* description)
{
    std::unique_ptr<TForm> typed;
    if (formClass.ClassName() == "TBareForm")
        typed = std::make_unique<TBareForm>(nullptr);
    else
        typed = std::make_unique<TLoaderForm>(nullptr);
    try {
        LoadForm(*typed, formClass, description);
    } catch (const EReadError& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return std::string("not an EReadError: ") + e.what();
    }
    return "loaded";
}

void expectFault(const TFormClass& formClass, const FaultCase& fault)
{
    const std::string message = loadFailure(formClass, fault.description);
    const std::string line = "line " + std::to_string(fault.line) + ": ";
    EXPECT_NE(message.find(line), std::string::npos) << fault.name << ": " << message;
    EXPECT_NE(message.find(fault.message), std::string::npos) << fault.name << ": " << message;
}

TEST(FormLoader, NamesTheLineOfEveryFaultInTheContent)
{
    const FaultCase faults[] = {
        {"unknown class", "object F: TBareForm\n  object P: TPanel\n  end\nend\n", 2, "unknown class TPanel"},
        {"unknown property", "object F: TBareForm\n  object B: TButton\n    Left = 1\n    Colour = clRed\n  end\nend\n",
         4, "TButton has no property 'Colour'"},
        {"unknown form property", "object F: TBareForm\n  Visible = True\nend\n", 2, "TBareForm has no property 'Visible'"},
        {"unknown handler", "object F: TBareForm\n  object B: TButton\n    OnClick = Clack\n  end\nend\n", 3,
         "has no method Clack"},
        {"handler of the wrong kind", "object F: TBareForm\n  object B: TButton\n    OnClick = Data\n  end\nend\n", 3,
         "do not fit"},
        {"unknown enumeration value", "object F: TBareForm\n  BorderStyle = bsRound\nend\n", 2, "unknown value bsRound"},
        {"unknown set member", "object F: TBareForm\n  Font.Style = [fsBold, fsWide]\nend\n", 2,
         "unknown set member fsWide"},
        {"string for a number", "object F: TBareForm\n\n  Left = '10'\nend\n", 3, "a number expected"},
        {"number for a string", "object F: TBareForm\n  Caption = 10\nend\n", 2, "a string expected"},
        {"number out of range", "object F: TBareForm\n  Left = 2147483648\nend\n", 2, "out of range"},
        {"not a boolean", "object F: TBareForm\n  object C: TCheckBox\n    Checked = Yes\n  end\nend\n", 3,
         "unknown value Yes"},
        {"duplicate name", "object F: TBareForm\n  object A: TLabel\n  end\n  object A: TButton\n  end\nend\n", 4,
         "named A exists already"},
        {"unknown component", "object F: TBareForm\n  object L: TListView\n    SmallImages = Nowhere\n  end\nend\n", 3,
         "no component named Nowhere"},
        {"component of the wrong class", "object F: TBareForm\n  object B: TButton\n  end\n  object L: TListView\n"
                                         "    SmallImages = B\n  end\nend\n",
         5, "not an image list"},
        {"focus control that takes no focus", "object F: TBareForm\n  object A: TLabel\n  end\n  object L: TLabel\n"
                                              "    FocusControl = A\n  end\nend\n",
         5, "FocusControl: A cannot take the focus"},
        {"unknown column property", "object F: TBareForm\n  object L: TListView\n    Columns = <\n      item\n"
                                    "        Colour = 1\n      end>\n  end\nend\n",
         5, "a column has no property 'Colour'"},
        {"pixel outside the image", "object F: TBareForm\n  object I: TImageList\n    Images = <\n      item\n"
                                    "        Pixels = '1,1 16,0'\n      end>\n  end\nend\n",
         5, "outside the 16 x 16 image"},
        {"malformed pixel", "object F: TBareForm\n  object I: TImageList\n    Images = <\n      item\n"
                            "        Pixels = '1;1'\n      end>\n  end\nend\n",
         5, "malformed pixel '1;1'"},
        {"multiple selection", "object F: TBareForm\n  object L: TListView\n    MultiSelect = True\n  end\nend\n", 3,
         "one row at a time"},
        {"control inside a label", "object F: TBareForm\n  object L: TLabel\n    object B: TButton\n    end\n  end\nend\n",
         3, "L cannot hold the control B"},
        {"description of another class", "\nobject F: TOtherForm\nend\n", 2, "of class TOtherForm"},
    };
    for (const FaultCase& fault : faults)
        expectFault(bareFormClass(fault.description), fault);
}

TEST(FormLoader, ChecksTheFieldsAgainstTheComponents)
{
    const FaultCase faults[] = {
        {"field of another class", "object F: TLoaderForm\n  object Label1: TLabel\n  end\n  object Button1: TLabel\n"
                                   "  end\nend\n",
         4, "the field Button1 of TLoaderForm cannot hold a TLabel"},
        {"field without a component", "object F: TLoaderForm\n  object Label1: TLabel\n  end\nend\n", 1,
         "the field Button1 of TLoaderForm has no component"},
        {"component without a field", "object F: TLoaderForm\n  object Label1: TLabel\n  end\n  object Label9: TLabel\n"
                                      "  end\nend\n",
         4, "TLoaderForm has no field for the component Label9"},
    };
    for (const FaultCase& fault : faults)
        expectFault(loaderFormClass(), fault);
}

TEST(FormLoader, NamesTheLineOfEveryFaultInTheText)
{
    const FaultCase faults[] = {
        {"empty text", "", 1, "must begin with 'object'"},
        {"no class", "object F\nend\n", 2, "':' expected"},
        {"no equals sign", "object F: TBareForm\n  Left 10\nend\n", 2, "'=' expected, found a number"},
        {"no value", "object F: TBareForm\n  Left =\nend\n", 3, "a value expected, found 'end'"},
        {"unterminated string", "object F: TBareForm\n  Caption = 'abc\nend\n", 2, "unterminated string"},
        {"missing end", "object F: TBareForm\n  object B: TButton\n    Left = 1\n", 2, "'end' missing for object B"},
        {"text after the end", "object F: TBareForm\nend\nobject G: TBareForm\nend\n", 3, "text after the form's 'end'"},
        {"unexpected character", "object F: TBareForm\n  Left = 1;\nend\n", 2, "unexpected character ';'"},
        {"control byte", "object F: TBareForm\n  \x01\nend\n", 2, "unexpected character 0x01"},
        {"unclosed set", "object F: TBareForm\n  BorderIcons = [biMinimize\nend\n", 3, "']' expected"},
        {"set of numbers", "object F: TBareForm\n  BorderIcons = [1]\nend\n", 2, "a set member expected"},
        {"unclosed item list", "object F: TBareForm\n  object L: TListView\n    Columns = <\n      item\n", 4,
         "'end' missing for item"},
        {"property in an item list", "object F: TBareForm\n  object L: TListView\n    Columns = <\n      Caption = 'x'\n"
                                     "    >\n  end\nend\n",
         4, "'item' or '>' expected"},
        {"huge number", "object F: TBareForm\n  Left = 99999999999999999999999\nend\n", 2, "number too large"},
        {"number glued to letters", "object F: TBareForm\n  Left = 12px\nend\n", 2, "malformed number"},
        {"dollar without digits", "object F: TBareForm\n  Left = $\nend\n", 2, "digits expected"},
        {"dotted component name", "object F.G: TBareForm\nend\n", 1, "a component name expected"},
    };
    for (const FaultCase& fault : faults)
        expectFault(bareFormClass(fault.description), fault);
}

TEST(FormLoader, RefusesNestingBeyondItsLimit)
{
    std::string text;
    for (int i = 0; i <= MaxFormNesting; ++i)
        text += "object O" + std::to_string(i) + ": TBareForm\n";
    for (int i = 0; i <= MaxFormNesting; ++i)
        text += "end\n";
    const FaultCase fault = {"deep nesting", text.c_str(), MaxFormNesting + 1, "nested too deeply"};
    expectFault(bareFormClass(text), fault);
}

// Every cut of a whole description is either a description or an EReadError: no cut reads past
// the text or leaves the parser stuck.
TEST(FormLoader, ParsesEveryPrefixOfADescriptionOrRaises)
{
    const std::string text = loaderDescription;
    int parsed = 0;
    for (size_t length = 0; length <= text.size(); ++length) {
        try {
            (void)ParseFormDescription(std::string_view(text).substr(0, length));
            ++parsed;
        } catch (const EReadError&) {
        }
    }
    // Only the whole text, and the whole text short of its last line break.
    EXPECT_EQ(parsed, 2);
}

TEST(FormLoader, ReadsTheValueSyntax)
{
    const TFormObject root = ParseFormDescription(
        "object F: TBareForm\n"
        "  A = -12\n"
        "  B = $1F\n"
        "  C = 'it''s // no comment'  // a comment\n"
        "  D = []\n"
        "  E = [x, y]\n"
        "  F = <>\n"
        "  G.H = id\n"
        "end");
    ASSERT_EQ(root.Properties.size(), 7u);
    EXPECT_EQ(root.Properties[0].Value.IntegerValue, -12);
    EXPECT_EQ(root.Properties[1].Value.IntegerValue, 31);
    EXPECT_EQ(root.Properties[2].Value.Text, "it's // no comment");
    EXPECT_EQ(root.Properties[3].Value.ValueKind, TFormValue::Set);
    EXPECT_TRUE(root.Properties[3].Value.Members.empty());
    EXPECT_EQ(root.Properties[4].Value.Members, (std::vector<AnsiString>{"x", "y"}));
    EXPECT_EQ(root.Properties[5].Value.ValueKind, TFormValue::Items);
    EXPECT_EQ(root.Properties[6].Name, "G.H");
    EXPECT_EQ(root.Properties[6].Value.Text, "id");
    EXPECT_EQ(root.Properties[6].Line, 8);
}

} // namespace
