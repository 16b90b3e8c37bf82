#pragma once

#include "AnsiString.h"

#include <QPointer>
#include <QWidget> // QPointer<QWidget> converts to QWidget*, which needs the whole class

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QColor;
class QFont;
class QPalette;

// The root of the class library's objects: what an event's Sender points to.
class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Hands an exception thrown by an event handler to the application's exception handler. Exceptions
// never travel through Qt's code.
void HandleEventException(std::exception_ptr error);

// Who HandleEventException hands exceptions to; the application object installs itself. Without
// one, the message goes to standard error.
using TEventExceptionHandler = std::function<void(std::exception_ptr error)>;
void SetEventExceptionHandler(TEventExceptionHandler handler);

// Hands an exception to HandleEventException once the event that raised it is over, through the
// event loop: for exceptions raised inside a paint, where a modal error box must not open, or deep
// inside a control's handling of an event. While one such report waits or its box is open, further
// ones are dropped: a paint that keeps failing would otherwise pile up boxes without end. Without a
// Qt application it is handed on at once.
void HandleEventExceptionLater(std::exception_ptr error);
// Makes what HandleEventExceptionLater needs ahead, so that reporting needs no memory when it runs out.
void PrepareLaterExceptionReports();

// Runs an event handler: the one dispatch point through which every event reaches the program.
template <class Handler>
void Dispatch(Handler&& handler)
{
    try {
        handler();
    } catch (...) {
        HandleEventException(std::current_exception());
    }
}

// A named object owned by another: the owner frees it. One owner per object; Qt's parent-child
// deletion never frees a component.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return m_owner; }
    const AnsiString& Name() const { return m_name; }
    void SetName(AnsiString name) { m_name = std::move(name); }

    int ComponentCount() const { return static_cast<int>(m_components.size()); }
    TComponent* Components(int index) const { return m_components[static_cast<size_t>(index)].get(); }
    TComponent* FindComponent(const AnsiString& name) const;

protected:
    // Frees the owned components, last made first. A control calls it before it frees its widget,
    // so that no child widget is freed by Qt while its component still lives.
    void DestroyComponents();

private:
    TComponent* m_owner;
    AnsiString m_name;
    std::vector<std::unique_ptr<TComponent>> m_components;
};

// A colour as the form description gives it: 0x00BBGGRR for an RGB colour, or a system colour
// (high byte 0xFF, low byte the system colour's number) that follows the Qt palette.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnText = clSystemColor | 18;

// The Qt colour of a TColor; system colours come from palette. clNone is transparent, clDefault
// an invalid QColor (keep what the widget has).
QColor ColorToQColor(TColor color, const QPalette& palette);

// Character sets of the form description; Qt fonts are Unicode, so they are only recorded.
constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;

// Font of a control: a face name, a height in pixels (negative: character height, as the form
// description gives it), the style, character set and text colour.
struct TFont {
    AnsiString Name = "MS Sans Serif";
    int Height = -11;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;

    // The Qt font; faces that Linux lacks fall back to an installed face with close widths.
    QFont ToQFont() const;
    bool operator==(const TFont&) const = default;
};

class TWinControl;

// A visible component backed by one QWidget, positioned in its parent's client pixels.
//
// The control frees its widget in its destructor, after everything that Qt would free with the
// widget has left it: the components the control owns are freed first, and the child controls of
// other owners forget their parent and take their widgets back. The widget thus outlives the
// members of every class derived from TControl; a class whose widget, signals or event filters
// call back into it makes those links through a BackLinks member (BackLinks.h).
class TControl : public TComponent {
public:
    TControl(TComponent* owner, QWidget* widget);
    ~TControl() override;

    QWidget* Widget() const { return m_widget; }

    TWinControl* Parent() const { return m_parent; }
    void SetParent(TWinControl* parent);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    virtual void SetWidth(int width);
    virtual void SetHeight(int height);
    void SetBounds(int left, int top, int width, int height);

    void SetVisible(bool visible);

    // What screen readers call the control where nothing on the form names it (a list without a
    // label, say). Empty, the default, leaves the name to the control's own text or to the label
    // that stands for it. It shows nowhere on the screen.
    void SetAccessibleName(const AnsiString& name);

    // A control takes its parent's font while ParentFont is true (the default); giving it a font
    // of its own sets ParentFont to false, and setting ParentFont back takes the parent's again.
    const TFont& Font() const { return m_font; }
    virtual void SetFont(const TFont& font);
    bool ParentFont() const { return m_parentFont; }
    void SetParentFont(bool parentFont);

protected:
    // Called after every change of Font, own or inherited (an auto-sized label measures again).
    virtual void FontChanged() {}

private:
    friend class TWinControl;
    void applyFont(const TFont& font);
    void inheritParentFont();

    QPointer<QWidget> m_widget;
    TWinControl* m_parent = nullptr;
    // A TWinControl's child controls, in the order they were parented (see TWinControl::Controls);
    // kept here so that the destructor that frees the widget hands them their widgets back.
    std::vector<TControl*> m_children;
    TFont m_font;
    bool m_parentFont = true;
};

// A control that can take the keyboard focus, in its parent's tab order.
class TWinControl : public TControl {
public:
    using TControl::TControl;

    int TabOrder() const { return m_tabOrder; }
    void SetTabOrder(int tabOrder);

    bool Focused() const;
    void SetFocus();
    // Whether SetFocus would take: the control is visible, enabled and has a focus widget.
    bool CanFocus() const;
    // The widget that takes the focus for this control (a composite control's editor, say).
    virtual QWidget* FocusWidget() const { return Widget(); }

    // The child controls in tab order.
    std::vector<TWinControl*> TabOrderList() const;

    // Child controls, in the order they were parented.
    int ControlCount() const { return static_cast<int>(m_children.size()); }
    TControl* Controls(int index) const { return m_children[static_cast<size_t>(index)]; }

    // A font given to a container goes on to the children that take their parent's font.
    void SetFont(const TFont& font) override;

private:
    int m_tabOrder = -1;
};
