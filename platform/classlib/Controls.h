#pragma once

#include "AnsiString.h"

#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class QFont;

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
    // Frees the owned components, last made first. Controls call it before freeing their widget,
    // so that no child widget is freed by Qt while its component still lives.
    void DestroyComponents();

private:
    TComponent* m_owner;
    AnsiString m_name;
    std::vector<std::unique_ptr<TComponent>> m_components;
};

// Font of a control: a face name, a height in pixels (negative: character height, as the form
// description gives it), bold or not.
struct TFont {
    AnsiString Name = "MS Sans Serif";
    int Height = -11;
    bool Bold = false;

    // The Qt font; faces that Linux lacks fall back to an installed face with close widths.
    QFont ToQFont() const;
    bool operator==(const TFont&) const = default;
};

class TWinControl;

// A visible component backed by one QWidget, positioned in its parent's client pixels.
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

    bool Visible() const;
    void SetVisible(bool visible);

    const TFont& Font() const { return m_font; }
    virtual void SetFont(const TFont& font);

private:
    friend class TWinControl;
    QPointer<QWidget> m_widget;
    TWinControl* m_parent = nullptr;
    TFont m_font;
};

// A control that can take the keyboard focus, in its parent's tab order.
class TWinControl : public TControl {
public:
    using TControl::TControl;
    ~TWinControl() override;

    int TabOrder() const { return m_tabOrder; }
    void SetTabOrder(int tabOrder);

    bool Focused() const;
    void SetFocus();
    // The widget that takes the focus for this control (a composite control's editor, say).
    virtual QWidget* FocusWidget() const { return Widget(); }

    // The child controls in tab order.
    std::vector<TWinControl*> TabOrderList() const;

private:
    friend class TControl;
    int m_tabOrder = -1;
    std::vector<TControl*> m_children;
};
