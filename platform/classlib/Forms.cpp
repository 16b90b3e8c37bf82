#include "Forms.h"

#include "Application.h"
#include "BlockedCloseRequests.h"
#include "WindowManagerHints.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QMoveEvent>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>
#include <QWindow>

#include <new>
#include <utility>

namespace {

constexpr Qt::WindowStates kLargeStates = Qt::WindowMaximized | Qt::WindowFullScreen;

// A Wayland compositor answers each window state request with a configure event, and ends the
// connection of a client whose next frame has a size that the configure does not allow (a
// maximised window must have the size it was given). There the form takes its fixed size back only
// once the compositor has answered that the window is no longer maximised. On X11 a window may
// take any size at any time, and the window manager's answer may never come (there may be none).
bool onWayland()
{
    static const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return wayland;
}

bool sizeFollowsTheWindowSystemsAnswer() { return onWayland(); }

} // namespace

// The form's top-level widget: hands the window's events to the form while it lives.
class TForm::Window : public QWidget {
public:
    void setForm(BackLink<TForm> form) { m_form = form; }

protected:
    bool event(QEvent* event) override
    {
        // A close asked for before a modal window (an error box) came up to block this one is
        // carried out once that window has gone: the handler that showed the box has then ended.
        if (event->type() == BlockedCloseRequestEvent()) {
            m_closeWhenUnblocked = true;
            return true;
        }
        if (event->type() == QEvent::WindowUnblocked && m_closeWhenUnblocked) {
            m_closeWhenUnblocked = false;
            closeLater();
        }
        // Activation comes after the first show; the form then puts the focus into itself.
        const bool result = QWidget::event(event);
        if (TForm* form = m_form.get(); form && event->type() == QEvent::WindowActivate) {
            // By now the window manager has framed the window: its frame is known.
            if (std::exchange(m_placing, false))
                keepOnScreen();
            form->firstActivated();
        }
        return result;
    }

    void showEvent(QShowEvent* event) override
    {
        watchWindowHandle();
        // Before the window is mapped (that follows this event): the window manager reads the
        // hints as it takes the window on. Qt writes them anew whenever the flags change.
        if (TForm* form = m_form.get(); form && !event->spontaneous()) {
            if (const auto hints = motifWmHintsFor(form->m_borderStyle, form->m_borderIcons))
                writeMotifWmHints(windowHandle(), *hints);
        }
        if (!event->spontaneous() && !m_shownOnce) {
            m_shownOnce = true;
            m_placing = true;
            keepOnScreen();
        }
        QWidget::showEvent(event);
        // The window is mapped once this event is over: the reminders start after that. Without
        // the memory to post them there are none, and the window waits for the window manager.
        if (!event->spontaneous()) {
            try {
                QMetaObject::invokeMethod(
                    this, [this] { remindTheWindowManagerOfTheMap(windowHandle()); }, Qt::QueuedConnection);
            } catch (const std::bad_alloc&) {
            }
        }
        // Spontaneous show events come from the window system (a minimised window restored);
        // only showing a hidden form raises OnShow.
        if (TForm* form = m_form.get(); form && !event->spontaneous())
            form->shown();
    }

    void closeEvent(QCloseEvent* event) override
    {
        QWidget::closeEvent(event);
        if (TForm* form = m_form.get(); form && event->isAccepted())
            form->closed();
    }

    void moveEvent(QMoveEvent* event) override
    {
        QWidget::moveEvent(event);
        // The window manager framing the window moves it; the user's moves come later.
        if (m_placing && event->spontaneous())
            keepOnScreen();
    }

    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (TForm* form = m_form.get(); form && event->type() == QEvent::WindowStateChange)
            form->windowStateChanged();
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // A sizeable form remembers the size the user gave it, to come back to after maximising.
        TForm* form = m_form.get();
        if (form && form->m_borderStyle == bsSizeable && windowState() == Qt::WindowNoState) {
            form->m_clientWidth = width();
            form->m_clientHeight = height();
        }
    }

    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        // A hidden window has no surface: the next one starts from what Qt asks for.
        if (TForm* form = m_form.get(); form && !event->spontaneous())
            form->m_answeredStates = Qt::WindowNoState;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A spontaneous state change on the window handle is the window system's answer. The
        // widget takes the new state after this filter, so the form looks at it once it has.
        if (watched == m_handle && event->type() == QEvent::WindowStateChange && event->spontaneous()) {
            if (TForm* form = m_form.get()) {
                form->m_answeredStates = m_handle->windowStates();
                // Without the memory to post it, at once: right where the widget has the state
                // already (it asked for it), and where it has not, taking it raises a change event
                // that applies the constraints again.
                try {
                    QMetaObject::invokeMethod(
                        this, [this] {
                            if (TForm* form = m_form.get())
                                form->applySizeConstraints(SizeSource::WindowSystem);
                        },
                        Qt::QueuedConnection);
                } catch (const std::bad_alloc&) {
                    form->applySizeConstraints(SizeSource::WindowSystem);
                }
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // Qt's own title bar (Wayland) and QWindow's calls ask the window handle for a state without
    // going through the widget: a maximise asked for there lifts the size limits at once, before
    // the window system's answer is applied, which would otherwise be cut to the fixed size.
    void watchWindowHandle()
    {
        QWindow* handle = windowHandle();
        if (!handle || handle == m_handle)
            return;
        m_handle = handle;
        handle->installEventFilter(this);
        connect(handle, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            if (TForm* form = m_form.get(); form && (state & kLargeStates))
                form->applySizeConstraints(SizeSource::WindowSystem);
        });
    }

    // After the modal window's own hiding and the end of its event loop, as a close during a
    // handler that ends normally is. Without the memory to post it, at once.
    void closeLater()
    {
        try {
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        } catch (const std::bad_alloc&) {
            close();
        }
    }

    // The window opens where it was designed to, moved only as far as it must be to lie wholly in
    // the screen's available area (a scale factor, a small screen). A window larger than that area
    // keeps its top left corner in it. Checked at the first show and again while the window
    // manager frames the window, until its first activation: its frame is then known.
    void keepOnScreen()
    {
        const QScreen* screen = this->screen();
        if (!screen || windowState() != Qt::WindowNoState)
            return;
        const QRect available = screen->availableGeometry();
        // A window's position is its frame's, also before it is first shown (frameGeometry() then
        // puts the frame around the client area at that position instead).
        const QRect frame(pos(), frameGeometry().size());
        const auto shift = [](int low, int high, int availableLow, int availableHigh) {
            int by = high > availableHigh ? availableHigh - high : 0;
            if (low + by < availableLow)
                by = availableLow - low;
            return by;
        };
        const QPoint by(shift(frame.left(), frame.right(), available.left(), available.right()),
                        shift(frame.top(), frame.bottom(), available.top(), available.bottom()));
        if (!by.isNull())
            move(pos() + by);
    }

    BackLink<TForm> m_form;
    QPointer<QWindow> m_handle;
    bool m_closeWhenUnblocked = false;
    bool m_shownOnce = false;
    bool m_placing = false;
};

// A form's window is a frame to screen readers, named with its caption (QAccessibleWidget names a
// window after its title); Qt would make a plain widget a filler. The window declares no
// meta-object of its own, so Qt asks by its base's name.
QAccessibleInterface* TForm::createAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String("QWidget"))
        return nullptr;
    auto* window = dynamic_cast<Window*>(object);
    return window ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

TForm::TForm(TComponent* owner)
    : TWinControl(owner, new Window)
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&createAccessible);
        return true;
    }();
    (void)accessibleInstalled;
    window()->setForm(m_backLinks.to(this));
    WatchBlockedCloseRequests();
    window()->setAttribute(Qt::WA_DeleteOnClose, false);
    // Also sizes the window to the client size: a sizeable frame takes it as it is.
    SetBorderStyle(bsSizeable);
    SetColor(clBtnFace);
}

TForm::~TForm()
{
    if (Application)
        Application->formDestroyed(this);
}

TForm::Window* TForm::window() const { return static_cast<Window*>(Widget()); }

void TForm::SetCaption(AnsiString caption)
{
    m_caption = std::move(caption);
    window()->setWindowTitle(QString::fromStdString(m_caption));
}

void TForm::SetClientWidth(int width)
{
    m_clientWidth = std::max(0, width);
    applySizeConstraints();
}

void TForm::SetClientHeight(int height)
{
    m_clientHeight = std::max(0, height);
    applySizeConstraints();
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
    m_borderStyle = style;
    applyFrame();
}

void TForm::SetBorderIcons(TBorderIcons icons)
{
    m_borderIcons = icons;
    applyFrame();
}

void TForm::applyFrame()
{
    Qt::WindowFlags flags = Qt::Window;
    if (m_borderStyle == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        // The title bar's buttons come with the system menu (without biSystemMenu there are
        // none), and a dialog frame has no minimise or maximise button.
        if (m_borderIcons & biSystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (m_borderStyle != bsDialog && (m_borderIcons & biMinimize))
                flags |= Qt::WindowMinimizeButtonHint;
            if (m_borderStyle != bsDialog && (m_borderIcons & biMaximize))
                flags |= Qt::WindowMaximizeButtonHint;
            if (m_borderIcons & biHelp)
                flags |= Qt::WindowContextHelpButtonHint;
        }
    }
    QWidget* widget = window();
    if (widget->windowFlags() != flags) {
        // Changing the flags hides a shown window.
        const bool visible = widget->isVisible();
        widget->setWindowFlags(flags);
        if (visible)
            widget->show();
    }
    applySizeConstraints();
}

void TForm::applySizeConstraints(SizeSource source)
{
    QWidget* widget = window();
    const bool maximised = maximisedOrAnswerPending();
    if (m_borderStyle == bsSizeable || maximised) {
        // A maximised window takes the size the window system gives it, whatever the frame.
        widget->setMinimumSize(0, 0);
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (!maximised && !(widget->windowState() & Qt::WindowMinimized))
            widget->resize(m_clientWidth, m_clientHeight);
    } else if (maximisableWithoutSizingBorder()) {
        // X11 window managers maximise no window whose smallest and largest sizes are the same:
        // the window manager gets a smallest size without a largest, and the Motif hints without
        // the resize function keep the user from dragging the frame to another size.
        // Restoring is left to the window manager, which gives back the size and the place the
        // window had: a resize of the restored window could reach it first and carry the
        // maximised window's position back with it.
        widget->setMinimumSize(m_clientWidth, m_clientHeight);
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if ((source == SizeSource::Design || !widget->isVisible()) && !(widget->windowState() & Qt::WindowMinimized))
            widget->resize(m_clientWidth, m_clientHeight);
    } else {
        // No sizing border: the window manager gets a smallest size equal to the largest. While
        // the window is maximised the limits are lifted (above), and restoring puts them back
        // with the designed client size. A Wayland compositor still maximises such a window.
        widget->setFixedSize(m_clientWidth, m_clientHeight);
    }
}

bool TForm::maximisableWithoutSizingBorder() const
{
    return m_borderStyle == bsSingle && (m_borderIcons & biSystemMenu) && (m_borderIcons & biMaximize) && !onWayland();
}

bool TForm::maximisedOrAnswerPending() const
{
    const QWidget* widget = window();
    if (widget->windowState() & kLargeStates)
        return true;
    if (const QWindow* handle = widget->windowHandle(); handle && (handle->windowStates() & kLargeStates))
        return true;
    // Asked to be normal again, but not yet answered so.
    return sizeFollowsTheWindowSystemsAnswer() && (m_answeredStates & kLargeStates) && widget->isVisible();
}

void TForm::SetColor(TColor color)
{
    m_color = color;
    QWidget* widget = window();
    QPalette palette = widget->palette();
    const QColor qcolor = ColorToQColor(color, QApplication::palette());
    if (qcolor.isValid())
        palette.setColor(QPalette::Window, qcolor);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

TWindowState TForm::WindowState() const
{
    const Qt::WindowStates state = window()->windowState();
    if (state & Qt::WindowMinimized)
        return wsMinimized;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState state)
{
    QWidget* widget = window();
    switch (state) {
    case wsNormal:
        widget->setWindowState(Qt::WindowNoState);
        break;
    case wsMinimized:
        widget->setWindowState((widget->windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
        break;
    case wsMaximized:
        // Limits lifted before the request, so that the window system may grow the window.
        widget->setMinimumSize(0, 0);
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        widget->setWindowState(Qt::WindowMaximized);
        break;
    }
    applySizeConstraints(SizeSource::WindowSystem);
}

void TForm::windowStateChanged() { applySizeConstraints(SizeSource::WindowSystem); }

void TForm::Show()
{
    QWidget* widget = window();
    widget->show();
    widget->raise();
    widget->activateWindow();
}

void TForm::Close() { window()->close(); }

void TForm::shown()
{
    Dispatch([this] {
        if (OnShow)
            OnShow(this);
    });
}

void TForm::firstActivated()
{
    if (m_activated)
        return;
    m_activated = true;
    for (TWinControl* control : TabOrderList()) {
        if (control->CanFocus()) {
            control->SetFocus();
            return;
        }
    }
}

void TForm::closed()
{
    if (Application)
        Application->formClosed(this);
}

namespace {

// The control whose focus widget is focus or holds it, searched depth first.
TWinControl* controlHolding(const TWinControl* parent, const QWidget* focus)
{
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* control = dynamic_cast<TWinControl*>(parent->Controls(i));
        if (!control)
            continue;
        if (TWinControl* inner = controlHolding(control, focus))
            return inner;
        const QWidget* own = control->FocusWidget();
        if (own && (own == focus || own->isAncestorOf(focus) || control->Widget()->isAncestorOf(focus)))
            return control;
    }
    return nullptr;
}

} // namespace

TWinControl* TForm::ActiveControl() const
{
    const QWidget* focus = window()->focusWidget();
    return focus ? controlHolding(this, focus) : nullptr;
}
