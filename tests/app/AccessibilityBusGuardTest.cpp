// What the guard between the accessibility bus and Qt's bridge refuses: calls whose arguments do
// not match their method (Qt 6.4's bridge reads arguments by position without counting them), and
// calls that change something in a window a modal dialog blocks.
#include "AccessibilityFixture.h"

#include "AccessibleBusGuard.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDialog>
#include <QLineEdit>

namespace {

// Builds the method call a client would send, for the guard to judge. It goes straight to
// AccessibleBusGuard::refusal and never over a bus. Each argument's C++ type matters, as Qt D-Bus
// derives the signature from it: 3 becomes "i", 3u becomes "u" and a QString "s".
QDBusMessage callOn(QAccessibleInterface* target, const char* interface, const char* member, QList<QVariant> arguments)
{
    // uniqueId registers the interface with Qt's accessibility cache, so the number at the end of
    // the path leads back to this target.
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(target));
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral(":1.0"), path, QString::fromLatin1(interface),
                                                       QString::fromLatin1(member));
    call.setArguments(arguments);
    return call;
}

// The two D-Bus error names that refusal is expected to give; an empty string means the call may
// pass.
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kAccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

} // namespace

TEST_F(Accessibility, TheBusGuardRefusesCallsWhoseArgumentsDoNotMatchTheirMethod)
{
    populate("10");
    QAccessibleInterface* table = of(left());
    struct Case {
        const char* interface;
        const char* member;
        QList<QVariant> arguments;
        bool refused;
    };
    // Types count as well as number: {3} passes for GetChildAtIndex, while {3u} is refused
    // although it is also one argument. A method that takes arguments must match exactly, so {3,
    // 4} is refused too. An interface the guard does not know passes.
    const Case cases[] = {
        {"org.a11y.atspi.Accessible", "GetChildAtIndex", {}, true},
        {"org.a11y.atspi.Accessible", "GetChildAtIndex", {3}, false},
        {"org.a11y.atspi.Accessible", "GetChildAtIndex", {3u}, true},
        {"org.a11y.atspi.Accessible", "GetChildAtIndex", {3, 4}, true},
        {"org.a11y.atspi.Accessible", "GetChildAtIndex", {QStringLiteral("3")}, true},
        {"org.a11y.atspi.Table", "GetRowAtIndex", {}, true},
        {"org.a11y.atspi.Table", "GetRowAtIndex", {7}, false},
        {"org.a11y.atspi.Table", "GetAccessibleAt", {1}, true},
        {"org.a11y.atspi.Component", "GetAccessibleAtPoint", {10, 10}, true},
        {"org.a11y.atspi.Component", "GetAccessibleAtPoint", {10, 10, 0u}, false},
        {"org.a11y.atspi.Text", "GetTextAtOffset", {0}, true},
        {"org.a11y.atspi.Text", "GetRangeExtents", {0, INT_MAX, 0u}, false},
        {"org.freedesktop.DBus.Properties", "Get", {QStringLiteral("org.a11y.atspi.Accessible")}, true},
        {"org.freedesktop.DBus.Properties", "Get", {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")}, false},
        {"org.a11y.atspi.Accessible", "GetRole", {}, false},
        {"org.a11y.atspi.Accessible", "GetRole", {1}, false}, // extra arguments are read by no one
        {"org.example.Other", "Anything", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.interface << "." << c.member << " with " << c.arguments.size() << " arguments");
        // No modal window is open here, so a refusal can only come from the arguments.
        EXPECT_EQ(AccessibleBusGuard::refusal(callOn(table, c.interface, c.member, c.arguments)),
                  c.refused ? kInvalidArgs : QString());
    }
}

// While a modal box shows, the blocked window's actions do nothing, as its input does: a press of
// "Populate!" through the bus would start a second fill and a second box.
TEST_F(Accessibility, TheBusGuardRefusesChangesInABlockedWindow)
{
    populate("10");
    QAccessibleInterface* button = nullptr;
    for (QPushButton* push : form->Widget()->findChildren<QPushButton*>()) {
        if (push->text() == "Populate!")
            button = of(push);
    }
    // Stops here if no button has that caption, before callOn is given a null interface.
    ASSERT_NE(button, nullptr);
    QAccessibleInterface* spin = of(form->CSpinEdit1->Editor());
    QAccessibleInterface* header = headerOf(left(), 0);
    struct Case {
        const char* what;
        QDBusMessage call;
        bool changes;
    };
    // The messages are built once and judged in all three passes below, so their targets must live
    // until the end of the test. The two reads share the Action and Text interfaces with calls
    // that change something, so the interface alone cannot decide the outcome.
    const Case cases[] = {
        {"press Populate!", callOn(button, "org.a11y.atspi.Action", "DoAction", {0}), true},
        {"click a header", callOn(header, "org.a11y.atspi.Action", "DoAction", {0}), true},
        {"set a spin edit's text", callOn(spin, "org.a11y.atspi.EditableText", "SetTextContents", {QStringLiteral("5")}), true},
        {"set a value", callOn(spin, "org.freedesktop.DBus.Properties", "Set",
                               {QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue"),
                                QVariant::fromValue(QDBusVariant(5.0))}), true},
        {"select a row", callOn(of(left()), "org.a11y.atspi.Table", "AddRowSelection", {2}), true},
        {"take the focus", callOn(spin, "org.a11y.atspi.Component", "GrabFocus", {}), true},
        {"move the caret", callOn(spin, "org.a11y.atspi.Text", "SetCaretOffset", {1}), true},
        {"read the text", callOn(spin, "org.a11y.atspi.Text", "GetText", {0, -1}), false},
        {"read an action's name", callOn(button, "org.a11y.atspi.Action", "GetName", {0}), false},
    };
    // Shows first that every call is well formed, so that a refusal in the next pass can only come
    // from the modal box.
    for (const Case& c : cases)
        EXPECT_EQ(AccessibleBusGuard::refusal(c.call), QString()) << c.what << ", nothing modal";

    QDialog box(form->Widget());
    // Has to be set before show(), as Qt does not apply a new modality to a window already
    // visible.
    box.setWindowModality(Qt::ApplicationModal);
    auto* field = new QLineEdit(&box);
    // show() returns at once, where exec() would hold the test in its own event loop until the box
    // closed.
    box.show();
    QApplication::processEvents();
    ASSERT_NE(QGuiApplication::modalWindow(), nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(AccessibleBusGuard::refusal(c.call), c.changes ? kAccessDenied : QString()) << c.what << ", blocked";
    // The same member was refused for the spin edit just above: what decides is the window the
    // target is in.
    EXPECT_EQ(AccessibleBusGuard::refusal(callOn(of(field), "org.a11y.atspi.EditableText", "SetTextContents",
                                                 {QStringLiteral("x")})),
              QString())
        << "the box itself takes its input";

    box.hide();
    QApplication::processEvents();
    // The same messages pass again, so a refusal follows the modal state at the time of the call
    // and leaves nothing behind.
    for (const Case& c : cases)
        EXPECT_EQ(AccessibleBusGuard::refusal(c.call), QString()) << c.what << ", after the box";
}
