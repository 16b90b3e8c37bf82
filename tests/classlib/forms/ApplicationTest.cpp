// TApplication: forms made from their class's description, the message loop, and where the
// exceptions of event handlers go.

#include "AppIcon.h"
#include "Application.h"
#include "StdCtrls.h"

#include "EventLoop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <qpa/qwindowsysteminterface.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TAppTestForm : public TForm {
public:
    using TForm::TForm;
    TButton* Button1 = nullptr;
    std::vector<std::string> shown;
    void FormShow(TObject*) { shown.push_back("FormShow"); }
};

class TBrokenForm : public TForm {
public:
    using TForm::TForm;
};

template <>
const TFormClass& FormClassOf<TAppTestForm>()
{
    static const TFormClass formClass = TFormClassOf<TAppTestForm>("TAppTestForm", R"(
object AppTestForm: TAppTestForm
  Caption = 'Test form'
  ClientWidth = 200
  ClientHeight = 100
  BorderStyle = bsSingle
  OnShow = FormShow
  object Button1: TButton
    Left = 8
    Top = 8
    Width = 75
    Height = 25
    Caption = 'Button1'
    TabOrder = 0
  end
end
)")
        .Field("Button1", &TAppTestForm::Button1)
        .Method("FormShow", &TAppTestForm::FormShow);
    return formClass;
}

template <>
const TFormClass& FormClassOf<TBrokenForm>()
{
    static const TFormClass formClass =
        TFormClassOf<TBrokenForm>("TBrokenForm", "object BrokenForm: TBrokenForm\n  object B: TButton\n    Left = x\n  end\nend\n");
    return formClass;
}

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { Application->Initialize(); }

    void TearDown() override
    {
        Application->OnException = nullptr;
        delete first;
        delete second;
        EXPECT_EQ(Application->MainForm(), nullptr) << "a freed form is no longer the main form";
    }

    TAppTestForm* first = nullptr;
    TAppTestForm* second = nullptr;
};

TEST_F(ApplicationTest, UsesTheExistingQtApplicationAndSetsTheIcon)
{
    EXPECT_EQ(QCoreApplication::instance(), qApp);
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    const QImage icon = MainIconImage();
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(icon.format(), QImage::Format_Indexed8);
    EXPECT_EQ(icon.colorCount(), 16);
    EXPECT_EQ(MainIconMask().size(), QSize(32, 32));
    EXPECT_THROW(LoadIcon("OTHERICON"), EInvalidOperation);
}

TEST_F(ApplicationTest, TheFirstFormCreatedBecomesTheMainForm)
{
    const int before = Application->ComponentCount();
    Application->CreateForm(first);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Owner(), Application);
    EXPECT_EQ(first->Name(), "AppTestForm");
    EXPECT_EQ(first->Caption(), "Test form");
    ASSERT_NE(first->Button1, nullptr);
    EXPECT_EQ(Application->MainForm(), first);
    EXPECT_FALSE(first->Widget()->isVisible()) << "created, not shown";

    Application->CreateForm(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(Application->MainForm(), first);
    EXPECT_EQ(Application->ComponentCount(), before + 2);
}

TEST_F(ApplicationTest, AFormThatFailsToLoadIsFreedAndTheReferenceCleared)
{
    const int before = Application->ComponentCount();
    TBrokenForm* broken = reinterpret_cast<TBrokenForm*>(uintptr_t(1));
    EXPECT_THROW(Application->CreateForm(broken), EReadError);
    EXPECT_EQ(broken, nullptr);
    EXPECT_EQ(Application->ComponentCount(), before);
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(ApplicationTest, RunShowsTheMainFormAndEndsWhenItClosesFreeingTheForms)
{
    Application->CreateForm(first);
    Application->CreateForm(second);
    const QPointer<QWidget> firstWindow = first->Widget();
    const QPointer<QWidget> secondWindow = second->Widget();
    bool visibleDuringRun = false;
    std::vector<std::string> shownDuringRun;
    QTimer::singleShot(50, first->Widget(), [this, &visibleDuringRun, &shownDuringRun] {
        visibleDuringRun = first->Widget()->isVisible();
        shownDuringRun = first->shown;
        first->Close();
    });
    Application->Run();
    EXPECT_TRUE(visibleDuringRun);
    EXPECT_EQ(shownDuringRun, std::vector<std::string>{"FormShow"});
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(firstWindow.isNull());
    EXPECT_TRUE(secondWindow.isNull());
    first = second = nullptr;
}

struct Thrown {
    const char* name;
    std::function<void()> raise;
    const char* message;
};

TEST_F(ApplicationTest, AnExceptionInAHandlerReachesOnExceptionAndTheProgramGoesOn)
{
    Application->CreateForm(first);
    first->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first->Widget()));

    std::vector<std::string> messages;
    const Exception* last = nullptr;
    Application->OnException = [&](TObject* Sender, const Exception& E) {
        EXPECT_EQ(Sender, Application);
        messages.push_back(E.Message());
        last = &E;
        (void)last;
    };
    const Thrown cases[] = {
        {"Exception", [] { throw Exception("boom"); }, "boom"},
        {"a subclass", [] { throw EStringListError("List index out of bounds (3)"); }, "List index out of bounds (3)"},
        {"std::exception", [] { throw std::runtime_error("from the library"); }, "from the library"},
        {"anything else", [] { throw 42; }, ""},
        {"memory running out", [] { throw std::bad_alloc(); }, "Out of memory"},
    };
    for (const Thrown& c : cases) {
        messages.clear();
        first->Button1->OnClick = [&c](TObject*) { c.raise(); };
        QTest::mouseClick(first->Button1->Widget(), Qt::LeftButton);
        EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_TRUE(Application->HoldsMemoryReserve()) << c.name << ": the reserve is back after the report";
    }

    // Memory running out lets go of the reserve before the report, so that the box can be built.
    bool reserveHeld = true;
    Application->OnException = [&](TObject*, const Exception& E) {
        reserveHeld = Application->HoldsMemoryReserve();
        EXPECT_NE(dynamic_cast<const EOutOfMemory*>(&E), nullptr);
    };
    first->Button1->OnClick = [](TObject*) { throw std::bad_alloc(); };
    QTest::mouseClick(first->Button1->Widget(), Qt::LeftButton);
    EXPECT_FALSE(reserveHeld);
    EXPECT_TRUE(Application->HoldsMemoryReserve());

    // The subclass arrives as itself.
    bool wasStringListError = false;
    Application->OnException = [&](TObject*, const Exception& E) {
        wasStringListError = dynamic_cast<const EStringListError*>(&E) != nullptr;
    };
    first->Button1->OnClick = [](TObject*) { throw EStringListError("x"); };
    QTest::mouseClick(first->Button1->Widget(), Qt::LeftButton);
    EXPECT_TRUE(wasStringListError);

    // After all that, handlers still run.
    int clicks = 0;
    first->Button1->OnClick = [&clicks](TObject*) { ++clicks; };
    QTest::mouseClick(first->Button1->Widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// What the error box showed, read while it is open, then closed.
struct ShownBox {
    bool found = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
};

void closeTheNextMessageBox(ShownBox& shown)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &shown] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            shown.found = true;
            shown.title = box->windowTitle();
            shown.text = box->text();
            shown.icon = box->icon();
            shown.modal = box->isModal() || QApplication::activeModalWidget() == box;
            box->done(QMessageBox::Ok);
            timer->deleteLater();
            return;
        }
    });
    timer->start();
}

TEST_F(ApplicationTest, ShowExceptionShowsTheStandardErrorBox)
{
    const QString programName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_EQ(QString::fromStdString(Application->Title()), programName);

    ShownBox shown;
    closeTheNextMessageBox(shown);
    Application->ShowException(EInvalidOperation("Something went wrong"));
    ASSERT_TRUE(shown.found);
    EXPECT_EQ(shown.title, programName);
    EXPECT_EQ(shown.text, "Something went wrong");
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_TRUE(shown.modal);
}

TEST_F(ApplicationTest, WithoutOnExceptionAHandlersExceptionIsShownInTheErrorBox)
{
    Application->CreateForm(first);
    first->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first->Widget()));
    first->Button1->OnClick = [](TObject*) { throw std::out_of_range("vector::at"); };

    ShownBox shown;
    closeTheNextMessageBox(shown);
    QTest::mouseClick(first->Button1->Widget(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown.found; }));
    EXPECT_EQ(shown.text, "vector::at");
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_TRUE(first->Widget()->isVisible());
}

// The window system asks the main form to close while a handler runs (the user closed the window
// during a long fill): the form closes once the handler has ended, also when it ended in the
// error box; then only after the box has been dismissed. A close asked for while the box is open is
// input to a window the box blocks, and dropped.
TEST_F(ApplicationTest, ACloseAskedForDuringAHandlerIsCarriedOutWhenItEndsOneWhileTheBoxIsOpenIsNot)
{
    Application->CreateForm(first);
    struct Case {
        const char* name;
        bool fails;
        bool closeDuringHandler;
        bool closeWhileBoxOpen;
        bool closes;
    };
    // The dropped close first: once the main form has closed, the application stays terminated.
    const Case cases[] = {
        {"a close while the box is open", true, false, true, false},
        {"a close during a handler that ends normally", false, true, false, true},
        {"a close during a handler that ends in the error box", true, true, false, true},
        {"a close during the handler and another while the box is open", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(first->Widget()));
        first->Button1->OnClick = [this, c](TObject*) {
            if (c.closeDuringHandler)
                QWindowSystemInterface::handleCloseEvent(first->Widget()->windowHandle());
            if (c.fails)
                throw EOutOfMemory();
        };
        // Each tick of the box's loop: the close asked for while the box is open, if any, then OK.
        bool shownWhileBoxOpen = false;
        bool boxShown = false;
        bool closeAsked = false;
        QTimer boxCloser;
        boxCloser.setInterval(50);
        QObject::connect(&boxCloser, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            boxShown = true;
            shownWhileBoxOpen = first->Widget()->isVisible();
            if (c.closeWhileBoxOpen && !closeAsked) {
                closeAsked = true;
                QWindowSystemInterface::handleCloseEvent(first->Widget()->windowHandle());
                return;
            }
            box->done(QMessageBox::Ok);
        });
        boxCloser.start();
        QTest::mouseClick(first->Button1->Widget(), Qt::LeftButton);
        boxCloser.stop();
        EXPECT_EQ(boxShown, c.fails);
        if (c.closes) {
            EXPECT_TRUE(waitUntil([&] { return !first->Widget()->isVisible(); })) << "the form did not close";
            EXPECT_EQ(shownWhileBoxOpen, c.fails) << "the form closes only after the box";
        } else {
            QTest::qWait(200);
            EXPECT_TRUE(first->Widget()->isVisible()) << "the dropped close closed the form";
        }
        EXPECT_EQ(Application->Terminated(), c.closes) << "closing the main form ends the message loop";
    }
}

} // namespace
