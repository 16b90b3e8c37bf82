#include "AccessibleBusGuard.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <new>
#include <array>
#include <string_view>

namespace {

// Where Qt's bridge connects to the accessibility bus, and the tree it registers there.
const QString kConnectionName = QStringLiteral("a11y");
const QString kTreePath = QStringLiteral("/org/a11y/atspi/accessible");

constexpr QLatin1StringView kAtspiPrefix("org.a11y.atspi.");
constexpr std::string_view kProperties = "org.freedesktop.DBus.Properties";

struct Method {
    std::string_view interface; // an AT-SPI one without "org.a11y.atspi."
    std::string_view member;
    std::string_view signature;
    bool changes; // refused while the window is blocked
};

// The methods that take arguments, with the signatures the AT-SPI interfaces and the properties
// interface give them. A method not listed takes none, or is one the bridge does not answer.
constexpr std::array kMethods{
    Method{kProperties, "Get", "ss", false},
    Method{kProperties, "Set", "ssv", true},
    Method{kProperties, "GetAll", "s", false},
    Method{"Accessible", "GetChildAtIndex", "i", false},
    Method{"Action", "GetDescription", "i", false},
    Method{"Action", "GetName", "i", false},
    Method{"Action", "GetLocalizedName", "i", false},
    Method{"Action", "GetKeyBinding", "i", false},
    Method{"Action", "DoAction", "i", true},
    Method{"Application", "GetLocale", "u", false},
    Method{"Component", "Contains", "iiu", false},
    Method{"Component", "GetAccessibleAtPoint", "iiu", false},
    Method{"Component", "GetExtents", "u", false},
    Method{"Component", "GetPosition", "u", false},
    Method{"Component", "GrabFocus", "", true},
    Method{"Component", "SetExtents", "iiiiu", true},
    Method{"Component", "SetPosition", "iiu", true},
    Method{"Component", "SetSize", "ii", true},
    Method{"Component", "ScrollTo", "u", true},
    Method{"Component", "ScrollToPoint", "uii", true},
    Method{"EditableText", "SetTextContents", "s", true},
    Method{"EditableText", "InsertText", "isi", true},
    Method{"EditableText", "CopyText", "ii", false},
    Method{"EditableText", "CutText", "ii", true},
    Method{"EditableText", "DeleteText", "ii", true},
    Method{"EditableText", "PasteText", "i", true},
    Method{"Selection", "GetSelectedChild", "i", false},
    Method{"Selection", "SelectChild", "i", true},
    Method{"Selection", "DeselectSelectedChild", "i", true},
    Method{"Selection", "IsChildSelected", "i", false},
    Method{"Selection", "SelectAll", "", true},
    Method{"Selection", "ClearSelection", "", true},
    Method{"Selection", "DeselectChild", "i", true},
    Method{"Table", "GetAccessibleAt", "ii", false},
    Method{"Table", "GetIndexAt", "ii", false},
    Method{"Table", "GetRowAtIndex", "i", false},
    Method{"Table", "GetColumnAtIndex", "i", false},
    Method{"Table", "GetRowDescription", "i", false},
    Method{"Table", "GetColumnDescription", "i", false},
    Method{"Table", "GetRowExtentAt", "ii", false},
    Method{"Table", "GetColumnExtentAt", "ii", false},
    Method{"Table", "GetRowHeader", "i", false},
    Method{"Table", "GetColumnHeader", "i", false},
    Method{"Table", "IsRowSelected", "i", false},
    Method{"Table", "IsColumnSelected", "i", false},
    Method{"Table", "IsSelected", "ii", false},
    Method{"Table", "AddRowSelection", "i", true},
    Method{"Table", "AddColumnSelection", "i", true},
    Method{"Table", "RemoveRowSelection", "i", true},
    Method{"Table", "RemoveColumnSelection", "i", true},
    Method{"Table", "GetRowColumnExtentsAtIndex", "i", false},
    Method{"Text", "GetTextBeforeOffset", "iu", false},
    Method{"Text", "GetTextAtOffset", "iu", false},
    Method{"Text", "GetTextAfterOffset", "iu", false},
    Method{"Text", "GetStringAtOffset", "iu", false},
    Method{"Text", "GetCharacterAtOffset", "i", false},
    Method{"Text", "GetText", "ii", false},
    Method{"Text", "SetCaretOffset", "i", true},
    Method{"Text", "GetAttributeValue", "is", false},
    Method{"Text", "GetAttributes", "i", false},
    Method{"Text", "GetAttributeRun", "ib", false},
    Method{"Text", "GetCharacterExtents", "iu", false},
    Method{"Text", "GetOffsetAtPoint", "iiu", false},
    Method{"Text", "GetSelection", "i", false},
    Method{"Text", "AddSelection", "ii", true},
    Method{"Text", "RemoveSelection", "i", true},
    Method{"Text", "SetSelection", "iii", true},
    Method{"Text", "GetRangeExtents", "iiu", false},
    Method{"Text", "GetBoundedRanges", "iiiiuuu", false},
    Method{"Text", "ScrollSubstringTo", "iiu", true},
    Method{"Text", "ScrollSubstringToPoint", "iiuii", true},
};

bool equals(QStringView text, std::string_view ascii)
{
    return text == QLatin1StringView(ascii.data(), qsizetype(ascii.size()));
}

// The listed method a call names, or null.
const Method* methodOf(const QString& interface, const QString& member)
{
    const bool atspi = interface.startsWith(kAtspiPrefix);
    if (!atspi && !equals(interface, kProperties))
        return nullptr;
    const QStringView name = atspi ? QStringView(interface).mid(kAtspiPrefix.size()) : QStringView(interface);
    const auto found = std::find_if(kMethods.begin(), kMethods.end(), [&](const Method& method) {
        return equals(member, method.member) && equals(name, method.interface);
    });
    return found != kMethods.end() ? &*found : nullptr;
}

// The signature of the arguments as they came (a message from the bus says it; one made here is
// worked out from its arguments).
QString signatureOf(const QDBusMessage& message)
{
    if (!message.signature().isEmpty() || message.arguments().isEmpty())
        return message.signature();
    QString signature;
    for (const QVariant& argument : message.arguments()) {
        const char* type = QDBusMetaType::typeToSignature(argument.metaType());
        if (!type)
            return QStringLiteral("?");
        signature += QLatin1StringView(type);
    }
    return signature;
}

// The interface that a path of the bridge's tree stands for, or nullptr (the root, or an object
// that has gone).
QAccessibleInterface* interfaceAt(const QString& path)
{
    if (!path.startsWith(kTreePath + u'/'))
        return nullptr;
    bool isNumber = false;
    const uint id = QStringView(path).mid(kTreePath.size() + 1).toUInt(&isNumber);
    return isNumber ? QAccessible::accessibleInterface(QAccessible::Id(id)) : nullptr;
}

// Whether a modal window keeps window from its input, as Qt blocks it: an application-modal one
// blocks every other window, a window-modal one the windows it stands on.
bool isBlocked(const QWindow* window)
{
    const QWindow* modal = QGuiApplication::modalWindow();
    if (!modal || !window)
        return false;
    for (const QWindow* w = window; w; w = w->transientParent()) {
        if (w == modal)
            return false; // the modal window itself, or a window on top of it
    }
    if (modal->modality() == Qt::ApplicationModal)
        return true;
    for (const QWindow* parent = modal->transientParent(); parent; parent = parent->transientParent()) {
        if (parent == window)
            return true;
    }
    return false;
}

// Limits GetRangeExtents' offsets to the text: Qt's bridge adds up the rectangle of every offset
// from the first to the last it is given.
void limitRange(QDBusMessage& message, QAccessibleInterface* target)
{
    QAccessibleTextInterface* text = target ? target->textInterface() : nullptr;
    QList<QVariant> arguments = message.arguments();
    if (!text || arguments.size() != 3)
        return;
    const int length = text->characterCount();
    const int start = std::clamp(arguments[0].toInt(), 0, length);
    const int end = arguments[1].toInt();
    arguments[0] = start;
    arguments[1] = end == -1 ? length : std::clamp(end, 0, length);
    message.setArguments(arguments);
}

class Guard final : public QDBusVirtualObject {
public:
    explicit Guard(QDBusVirtualObject* bridge) : m_bridge(bridge) {}

    QString introspect(const QString& path) const override { return m_bridge ? m_bridge->introspect(path) : QString(); }

    // Qt's D-Bus code cannot unwind an exception: where memory runs out here, the call goes
    // unanswered (QtDBus then tells the client there is no such method).
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        try {
            return handle(message, connection);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

private:
    bool handle(const QDBusMessage& message, const QDBusConnection& connection)
    {
        if (!m_bridge)
            return false;
        if (message.type() == QDBusMessage::MethodCallMessage) {
            const QString error = AccessibleBusGuard::refusal(message);
            if (!error.isEmpty()) {
                connection.send(message.createErrorReply(error, QStringLiteral("%1.%2 refused (%3)")
                                                                    .arg(message.interface(), message.member(),
                                                                         signatureOf(message))));
                return true;
            }
            if (message.interface() == QLatin1StringView("org.a11y.atspi.Text")
                && message.member() == QLatin1StringView("GetRangeExtents")) {
                QDBusMessage limited = message;
                limitRange(limited, interfaceAt(message.path()));
                return m_bridge->handleMessage(limited, connection);
            }
        }
        return m_bridge->handleMessage(message, connection);
    }

    QPointer<QDBusVirtualObject> m_bridge;
};

// Puts the guard in the bridge's place, once the bridge has registered its tree.
void guardBridge()
{
    QDBusConnection bus(kConnectionName);
    if (!bus.isConnected())
        return;
    QObject* registered = bus.objectRegisteredAt(kTreePath);
    auto* bridge = qobject_cast<QDBusVirtualObject*>(registered);
    if (!bridge || dynamic_cast<Guard*>(bridge))
        return;
    // Without the memory for a guard the bridge stays as it is, unguarded.
    auto* guard = new (std::nothrow) Guard(bridge);
    if (!guard)
        return;
    guard->setParent(bridge); // goes with the bridge
    bus.unregisterObject(kTreePath, QDBusConnection::UnregisterTree);
    if (!bus.registerVirtualObject(kTreePath, guard, QDBusConnection::SubPath)) {
        // Nothing lost: the bridge takes its place back.
        delete guard;
        bus.registerVirtualObject(kTreePath, bridge, QDBusConnection::SubPath);
    }
}

void guardBridgeSoon()
{
    // The bridge registers its tree after it tells the observers; and it must not be replaced
    // while it answers a call.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &guardBridge, Qt::QueuedConnection);
}

class Observer final : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            guardBridgeSoon();
    }
};

} // namespace

void AccessibleBusGuard::install()
{
    static const bool installed = [] {
        static Observer observer;
        QAccessible::installActivationObserver(&observer);
        if (QAccessible::isActive())
            guardBridgeSoon();
        return true;
    }();
    (void)installed;
}

QString AccessibleBusGuard::refusal(const QDBusMessage& message)
{
    const Method* method = methodOf(message.interface(), message.member());
    if (!method)
        return {};
    if (!equals(signatureOf(message), method->signature))
        return QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    if (method->changes) {
        QAccessibleInterface* target = interfaceAt(message.path());
        if (target && isBlocked(target->window()))
            return QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
    }
    return {};
}
