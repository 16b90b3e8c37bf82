#include "Controls.h"

#include <QColor>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QFont>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

TEventExceptionHandler& eventExceptionHandler()
{
    static TEventExceptionHandler handler;
    return handler;
}

// The exception waiting to be reported after its event, and the single-shot timer that reports it.
struct LaterExceptionReport {
    QPointer<QTimer> timer;
    std::exception_ptr waiting;
    bool busy = false; // waiting, or being reported (its box open)
};

LaterExceptionReport& laterExceptionReport()
{
    static LaterExceptionReport report;
    return report;
}

} // namespace

void PrepareLaterExceptionReports()
{
    LaterExceptionReport& report = laterExceptionReport();
    if (report.timer || !QCoreApplication::instance())
        return;
    // Lives as long as the Qt application.
    report.timer = new QTimer(QCoreApplication::instance());
    report.timer->setSingleShot(true);
    report.timer->setInterval(0);
    QObject::connect(report.timer, &QTimer::timeout, report.timer, [] {
        LaterExceptionReport& current = laterExceptionReport();
        std::exception_ptr error = std::move(current.waiting);
        current.waiting = nullptr;
        HandleEventException(error);
        current.busy = false;
    });
}

void HandleEventExceptionLater(std::exception_ptr error)
{
    LaterExceptionReport& report = laterExceptionReport();
    if (report.busy)
        return;
    try {
        PrepareLaterExceptionReports();
    } catch (...) {
    }
    if (!report.timer) {
        HandleEventException(error);
        return;
    }
    report.busy = true;
    report.waiting = std::move(error);
    report.timer->start();
}

void SetEventExceptionHandler(TEventExceptionHandler handler)
{
    eventExceptionHandler() = std::move(handler);
}

void HandleEventException(std::exception_ptr error)
{
    // The handler itself must not throw into Qt either.
    try {
        if (eventExceptionHandler()) {
            eventExceptionHandler()(error);
            return;
        }
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "unknown exception in an event handler\n");
    }
}

TComponent::TComponent(TComponent* owner)
    : m_owner(owner)
{
    if (owner)
        owner->m_components.emplace_back(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    // An owner that frees a component directly (not through its list) lets go of it first.
    if (m_owner) {
        auto& siblings = m_owner->m_components;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
        if (it != siblings.end()) {
            (void)it->release();
            siblings.erase(it);
        }
    }
}

void TComponent::DestroyComponents()
{
    while (!m_components.empty()) {
        // Released before deletion so that the component's own destructor finds no entry to remove.
        TComponent* last = m_components.back().release();
        m_components.pop_back();
        last->m_owner = nullptr;
        delete last;
    }
}

TComponent* TComponent::FindComponent(const AnsiString& name) const
{
    for (const auto& component : m_components) {
        if (component->Name() == name)
            return component.get();
    }
    return nullptr;
}

QColor ColorToQColor(TColor color, const QPalette& palette)
{
    if (color == clNone)
        return QColor(Qt::transparent);
    if (color == clDefault)
        return QColor();
    if ((color & clSystemColor) == clSystemColor) {
        switch (color & 0xFF) {
        case clWindow & 0xFF: return palette.color(QPalette::Base);
        case clWindowText & 0xFF: return palette.color(QPalette::WindowText);
        case clBtnFace & 0xFF: return palette.color(QPalette::Button);
        case clHighlight & 0xFF: return palette.color(QPalette::Highlight);
        case clHighlightText & 0xFF: return palette.color(QPalette::HighlightedText);
        case clBtnText & 0xFF: return palette.color(QPalette::ButtonText);
        default: return palette.color(QPalette::Window);
        }
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QFont TFont::ToQFont() const
{
    // Form descriptions name faces that Linux does not ship: map them onto installed faces with
    // the same character widths, so that captions fit the sizes the descriptions give.
    static const bool substituted = [] {
        QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arimo", "Arial", "Helvetica"});
        QFont::insertSubstitutions("Tahoma", {"Liberation Sans", "Arimo", "DejaVu Sans"});
        return true;
    }();
    (void)substituted;
    QFont font(QString::fromStdString(Name));
    if (Height < 0)
        font.setPixelSize(-Height);
    else if (Height > 0)
        font.setPixelSize(Height * 3 / 4 > 0 ? Height * 3 / 4 : 1); // cell height to character height
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setUnderline(Underline);
    font.setStrikeOut(StrikeOut);
    return font;
}

TControl::TControl(TComponent* owner, QWidget* widget)
    : TComponent(owner)
    , m_widget(widget)
{
    m_widget->setFont(m_font.ToQFont());
}

TControl::~TControl()
{
    DestroyComponents();
    for (TControl* child : m_children) {
        child->m_parent = nullptr;
        if (child->m_widget)
            child->m_widget->setParent(nullptr);
    }
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    delete m_widget.data();
}

void TControl::SetParent(TWinControl* parent)
{
    if (m_parent == parent)
        return;
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_parent = parent;
    if (parent)
        parent->m_children.push_back(this);
    const QRect geometry = m_widget->geometry();
    m_widget->setParent(parent ? parent->Widget() : nullptr);
    m_widget->setGeometry(geometry);
    if (parent)
        m_widget->show();
    if (m_parentFont)
        inheritParentFont();
}

int TControl::Left() const { return m_widget->x(); }
int TControl::Top() const { return m_widget->y(); }
int TControl::Width() const { return m_widget->width(); }
int TControl::Height() const { return m_widget->height(); }
void TControl::SetLeft(int left) { m_widget->move(left, Top()); }
void TControl::SetTop(int top) { m_widget->move(Left(), top); }
void TControl::SetWidth(int width) { m_widget->resize(width, Height()); }
void TControl::SetHeight(int height) { m_widget->resize(Width(), height); }

void TControl::SetBounds(int left, int top, int width, int height)
{
    m_widget->move(left, top);
    SetWidth(width);
    SetHeight(height);
}

void TControl::SetVisible(bool visible) { m_widget->setVisible(visible); }

void TControl::SetAccessibleName(const AnsiString& name) { m_widget->setAccessibleName(QString::fromStdString(name)); }

void TControl::SetFont(const TFont& font)
{
    m_parentFont = false;
    applyFont(font);
}

void TControl::applyFont(const TFont& font)
{
    const bool defaultColor = font.Color == clWindowText || font.Color == clDefault;
    const bool hadDefaultColor = m_font.Color == clWindowText || m_font.Color == clDefault;
    m_font = font;
    m_widget->setFont(font.ToQFont());
    // The text colour goes into the palette only when it is not the palette's own, so that the
    // widget keeps following the application's palette otherwise.
    if (!defaultColor || !hadDefaultColor) {
        QPalette palette = m_widget->palette();
        const QColor text = defaultColor ? QPalette().color(QPalette::WindowText) : ColorToQColor(font.Color, palette);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, text);
        m_widget->setPalette(palette);
    }
    FontChanged();
}

void TControl::SetParentFont(bool parentFont)
{
    m_parentFont = parentFont;
    if (parentFont)
        inheritParentFont();
}

void TControl::inheritParentFont()
{
    if (!m_parent)
        return;
    // Through the virtual setter, so that controls with composite widgets see the change too.
    SetFont(m_parent->Font());
    m_parentFont = true;
}

void TWinControl::SetFont(const TFont& font)
{
    TControl::SetFont(font);
    for (TControl* child : m_children) {
        if (child->m_parentFont)
            child->inheritParentFont();
    }
}

void TWinControl::SetTabOrder(int tabOrder)
{
    m_tabOrder = tabOrder;
    TWinControl* parent = Parent();
    if (!parent)
        return;
    // Chain the parent's focusable children in tab order.
    const auto ordered = parent->TabOrderList();
    for (size_t i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1]->FocusWidget(), ordered[i]->FocusWidget());
}

std::vector<TWinControl*> TWinControl::TabOrderList() const
{
    std::vector<TWinControl*> result;
    for (TControl* child : m_children) {
        auto* win = dynamic_cast<TWinControl*>(child);
        if (win && win->m_tabOrder >= 0)
            result.push_back(win);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](TWinControl* a, TWinControl* b) { return a->m_tabOrder < b->m_tabOrder; });
    return result;
}

bool TWinControl::Focused() const
{
    QWidget* focus = FocusWidget();
    return focus && focus->hasFocus();
}

bool TWinControl::CanFocus() const
{
    QWidget* focus = FocusWidget();
    return focus && Widget()->isVisibleTo(Widget()->window()) && focus->isEnabled()
        && focus->focusPolicy() != Qt::NoFocus;
}

void TWinControl::SetFocus()
{
    if (QWidget* focus = FocusWidget())
        focus->setFocus(Qt::OtherFocusReason);
}
