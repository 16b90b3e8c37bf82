// TForm on the offscreen platform: OnShow once, the fixed frame that can still be maximised, the
// first control in tab order focused on first activation.

#include "Application.h"
#include "Forms.h"
#include "Spin.h"
#include "StdCtrls.h"
#include "WindowManagerHints.h"

#include "EventLoop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

class FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsSingle);
        form->SetClientWidth(517);
        form->SetClientHeight(409);
        form->SetLeft(178);
        form->SetTop(102);
        // Made in another order than the tab order.
        button = add<TButton>(8, 352, 75, 25, 1);
        spinEdit = add<TCSpinEdit>(200, 311, 65, 22, 0);
        checkBox = add<TCheckBox>(8, 288, 153, 17, 2);
        label = add<TLabel>(208, 296, 35, 13, -1);
        label->SetCaption("Items:");
    }

    void TearDown() override
    {
        form.reset();
        Application->OnException = nullptr;
    }

    template <class C>
    C* add(int left, int top, int width, int height, int tabOrder)
    {
        auto* control = new C(form.get());
        control->SetParent(form.get());
        control->SetBounds(left, top, width, height);
        if constexpr (std::is_base_of_v<TWinControl, C>) {
            if (tabOrder >= 0)
                control->SetTabOrder(tabOrder);
        }
        return control;
    }

    void showAndWait()
    {
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    }

    QWidget* window() const { return form->Widget(); }

    static QRect geometry(const TControl* control)
    {
        return QRect(control->Left(), control->Top(), control->Width(), control->Height());
    }

    std::unique_ptr<TForm> form;
    TButton* button = nullptr;
    TCSpinEdit* spinEdit = nullptr;
    TCheckBox* checkBox = nullptr;
    TLabel* label = nullptr;
};

TEST_F(FormTest, RaisesOnShowOnceWhateverTheWindowStateDoes)
{
    int shows = 0;
    form->OnShow = [&shows](TObject*) { ++shows; };
    showAndWait();
    EXPECT_EQ(shows, 1);
    for (TWindowState state : {wsMinimized, wsNormal, wsMaximized, wsNormal, wsMaximized, wsMinimized, wsNormal}) {
        form->SetWindowState(state);
        QTest::qWait(20);
        EXPECT_EQ(form->WindowState(), state);
    }
    // The same through Qt's own calls, as the title bar buttons make them.
    window()->showMinimized();
    window()->showNormal();
    window()->showMaximized();
    window()->showNormal();
    QTest::qWait(20);
    EXPECT_EQ(shows, 1);
}

TEST_F(FormTest, AnExceptionInOnShowGoesToTheApplicationAndTheFormShows)
{
    std::vector<std::string> messages;
    Application->OnException = [&messages](TObject* Sender, const Exception& E) {
        EXPECT_EQ(Sender, Application);
        messages.push_back(E.Message());
    };
    form->OnShow = [](TObject*) { throw EInvalidOperation("no show today"); };
    int clicks = 0;
    button->OnClick = [&clicks](TObject*) { ++clicks; };
    showAndWait();
    EXPECT_EQ(messages, std::vector<std::string>{"no show today"});
    EXPECT_TRUE(window()->isVisible());
    // The program goes on.
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// The largest size a window without a sizing border that can be maximised tells the window system:
// X11 window managers maximise no window whose smallest and largest sizes are the same (the Motif
// hints keep the frame from being dragged instead), while a Wayland compositor maximises it.
QSize largestSizeOfAMaximisableFixedFrame()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ? QSize(517, 409)
                                                                                : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

TEST_F(FormTest, HasNoSizingBorderButMaximisesWithTheControlsInPlace)
{
    showAndWait();
    EXPECT_EQ(window()->size(), QSize(517, 409));
    EXPECT_EQ(window()->minimumSize(), QSize(517, 409));
    EXPECT_EQ(window()->maximumSize(), largestSizeOfAMaximisableFixedFrame());
    EXPECT_TRUE(window()->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window()->windowFlags() & Qt::WindowSystemMenuHint);

    const std::vector<TControl*> controls = {button, spinEdit, checkBox, label};
    std::vector<QRect> designed;
    for (TControl* control : controls)
        designed.push_back(geometry(control));

    // Once through the form, once as the window system does it: Qt's state change alone.
    for (int round = 0; round < 2; ++round) {
        if (round == 0)
            form->SetWindowState(wsMaximized);
        else
            window()->setWindowState(Qt::WindowMaximized);
        ASSERT_TRUE(waitUntil([&] { return window()->width() > 517 && window()->height() > 409; })) << round;
        EXPECT_EQ(form->WindowState(), wsMaximized);
        EXPECT_EQ(form->ClientWidth(), 517) << "the designed size stays";
        for (size_t i = 0; i < controls.size(); ++i)
            EXPECT_EQ(geometry(controls[i]), designed[i]) << round << " " << i;

        if (round == 0)
            form->SetWindowState(wsNormal);
        else
            window()->setWindowState(Qt::WindowNoState);
        ASSERT_TRUE(waitUntil([&] { return window()->size() == QSize(517, 409); })) << round;
        // The offscreen platform answers the restore with a geometry of its own a little later;
        // let it arrive before the next change, as a window manager's answers would.
        QTest::qWait(50);
        EXPECT_EQ(window()->minimumSize(), QSize(517, 409));
        EXPECT_EQ(window()->maximumSize(), largestSizeOfAMaximisableFixedFrame());
        for (size_t i = 0; i < controls.size(); ++i)
            EXPECT_EQ(geometry(controls[i]), designed[i]) << round << " " << i;
    }
}

// What each frame tells an X11 window manager: the Motif functions and decorations, and the size
// limits (here on the offscreen platform, which is limited as X11 is).
TEST_F(FormTest, EachFrameTellsTheWindowManagerItsFunctionsAndSizeLimits)
{
    using H = MotifWmHints;
    constexpr TBorderIcons all = biSystemMenu | biMinimize | biMaximize;
    constexpr std::uint32_t both = H::HasFunctions | H::HasDecorations;
    const QSize client(517, 409);
    const QSize none(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    struct Case {
        const char* what;
        TFormBorderStyle style;
        TBorderIcons icons;
        std::optional<MotifWmHints> hints;
        QSize smallest;
        QSize largest;
    };
    const Case cases[] = {
        {"single, all buttons: maximised, never resized", bsSingle, all,
         H{both, H::FunctionMove | H::FunctionMinimize | H::FunctionMaximize | H::FunctionClose,
           H::DecorationBorder | H::DecorationTitle | H::DecorationMenu | H::DecorationMinimize | H::DecorationMaximize},
         client, none},
        {"single without maximise", bsSingle, biSystemMenu | biMinimize,
         H{both, H::FunctionMove | H::FunctionMinimize | H::FunctionClose,
           H::DecorationBorder | H::DecorationTitle | H::DecorationMenu | H::DecorationMinimize},
         client, client},
        {"single without the system menu: no buttons", bsSingle, biMinimize | biMaximize,
         H{both, H::FunctionMove, H::DecorationBorder | H::DecorationTitle}, client, client},
        {"dialog: closed, never minimised or maximised", bsDialog, all,
         H{both, H::FunctionMove | H::FunctionClose, H::DecorationBorder | H::DecorationTitle | H::DecorationMenu},
         client, client},
        {"sizeable: Qt's own hints", bsSizeable, all, std::nullopt, QSize(0, 0), none},
        {"none: Qt's own hints", bsNone, all, std::nullopt, client, client},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(motifWmHintsFor(c.style, c.icons), c.hints);
        TForm shown(nullptr);
        shown.SetBorderIcons(c.icons);
        shown.SetBorderStyle(c.style);
        shown.SetClientWidth(client.width());
        shown.SetClientHeight(client.height());
        shown.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.Widget()));
        EXPECT_EQ(shown.Widget()->size(), client);
        EXPECT_EQ(shown.Widget()->minimumSize(), c.smallest);
        EXPECT_EQ(shown.Widget()->maximumSize(), c.largest);
    }
}

TEST_F(FormTest, TheScreenPositionIsTheDesignedOne)
{
    showAndWait();
    EXPECT_EQ(window()->frameGeometry().topLeft(), QPoint(178, 102));
    EXPECT_EQ(form->Left(), 178);
    EXPECT_EQ(form->Top(), 102);
}

// A window that would reach beyond the screen's available area (a scale factor, a small screen)
// opens moved only as far as it must be to lie wholly in it; one larger than the area keeps its
// top left corner in it.
TEST_F(FormTest, TheDesignedPositionMovedOnlyAsFarAsTheScreenNeeds)
{
    enum Place { Designed, AtStart, AtEnd }; // along each axis: as designed, or against an edge
    struct Case {
        const char* what;
        QPoint designed;
        QSize client;
        Place x;
        Place y;
    };
    const QRect available = window()->screen()->availableGeometry();
    const QPoint corner = available.bottomRight() + QPoint(1, 1);
    const Case cases[] = {
        {"inside", {178, 102}, {517, 409}, Designed, Designed},
        {"beyond the right edge", {corner.x() - 300, 50}, {517, 409}, AtEnd, Designed},
        {"beyond the bottom edge", {40, corner.y() - 100}, {517, 409}, Designed, AtEnd},
        {"beyond both", corner - QPoint(10, 10), {517, 409}, AtEnd, AtEnd},
        {"above and left of the area", available.topLeft() - QPoint(60, 30), {517, 409}, AtStart, AtStart},
        {"wider and taller than the area", {100, 100}, available.size() + QSize(200, 200), AtStart, AtStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForm shown(nullptr);
        shown.SetBorderStyle(bsSingle);
        shown.SetClientWidth(c.client.width());
        shown.SetClientHeight(c.client.height());
        shown.SetLeft(c.designed.x());
        shown.SetTop(c.designed.y());
        shown.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.Widget()));
        QApplication::processEvents();
        const QRect frame = shown.Widget()->frameGeometry();
        const auto expected = [](Place place, int designed, int size, int start, int end) {
            return place == Designed ? designed : place == AtStart ? start : end - size;
        };
        EXPECT_EQ(frame.left(), expected(c.x, c.designed.x(), frame.width(), available.left(), corner.x()));
        EXPECT_EQ(frame.top(), expected(c.y, c.designed.y(), frame.height(), available.top(), corner.y()));
    }
}

TEST_F(FormTest, FocusesTheFirstControlInTabOrderOnFirstActivationOnly)
{
    showAndWait();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    EXPECT_EQ(QApplication::focusWidget(), spinEdit->Editor());
    EXPECT_EQ(form->ActiveControl(), spinEdit);

    // Tab follows the tab order, not the order of creation.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(form->ActiveControl(), button);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(form->ActiveControl(), checkBox);

    // Activated again, the form keeps the focus where the user left it.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    EXPECT_EQ(form->ActiveControl(), checkBox);
}

TEST_F(FormTest, ColourAndFontReachTheControlsThatTakeTheirParents)
{
    EXPECT_EQ(window()->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    EXPECT_TRUE(window()->autoFillBackground());
    EXPECT_EQ(label->Widget()->palette().color(QPalette::Window), window()->palette().color(QPalette::Window));

    TFont bold = label->Font();
    bold.Bold = true;
    label->SetFont(bold);
    TFont large = form->Font();
    large.Height = -16;
    form->SetFont(large);
    EXPECT_EQ(button->Font().Height, -16);
    EXPECT_EQ(button->Widget()->font().pixelSize(), 16);
    EXPECT_EQ(spinEdit->Font().Height, -16);
    EXPECT_EQ(label->Font().Height, -11) << "a control with a font of its own keeps it";
    EXPECT_TRUE(label->Font().Bold);

    label->SetParentFont(true);
    EXPECT_EQ(label->Font(), large);
}

TEST_F(FormTest, CloseHidesTheForm)
{
    showAndWait();
    form->Close();
    EXPECT_FALSE(window()->isVisible());
    int shows = 0;
    form->OnShow = [&shows](TObject*) { ++shows; };
    form->Show();
    EXPECT_EQ(shows, 1) << "a hidden form shown again raises OnShow";
}

} // namespace
