#pragma once

#include "BackLinks.h"
#include "Controls.h"

class QAccessibleInterface;
class QObject;
class QString;

// The frame of a form. bsSingle and bsDialog frames have no sizing border: the user cannot drag
// the window to another size (bsSingle can still be maximised and restored). bsSizeable can be
// resized; bsNone has no frame at all.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };

// The buttons of the title bar, as a set of bits.
enum TBorderIcon : unsigned { biSystemMenu = 1u << 0, biMinimize = 1u << 1, biMaximize = 1u << 2, biHelp = 1u << 3 };
using TBorderIcons = unsigned;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// A top-level window holding controls. The form owns every component created with it as owner
// (usually all of them, from its description; see FormLoader.h), and the controls whose parent it
// is are placed in its client area in client pixels.
//
// The window opens at its designed position (Left, Top), moved only as far as it must be to lie
// wholly in the screen's available area.
//
// Sizes are those of the 96 dpi design. On a screen of another resolution Qt's high-DPI scaling
// (the screen's device pixel ratio, or QT_SCALE_FACTOR) scales the whole window, fonts included,
// so PixelsPerInch and TextHeight are only recorded, never used to rescale.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    const AnsiString& Caption() const { return m_caption; }
    void SetCaption(AnsiString caption);

    // The client area as designed: what the window has while it is not maximised. Width and
    // Height of a form are its client size too.
    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }
    void SetClientWidth(int width);
    void SetClientHeight(int height);
    void SetWidth(int width) override { SetClientWidth(width); }
    void SetHeight(int height) override { SetClientHeight(height); }

    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons icons);

    // The client area's colour; clBtnFace (the default) is the palette's button colour.
    TColor Color() const { return m_color; }
    void SetColor(TColor color);

    int PixelsPerInch() const { return m_pixelsPerInch; }
    void SetPixelsPerInch(int pixelsPerInch) { m_pixelsPerInch = pixelsPerInch; }
    int TextHeight() const { return m_textHeight; }
    void SetTextHeight(int textHeight) { m_textHeight = textHeight; }

    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);

    // Shows the window (OnShow first, when it was hidden) and brings it to the front.
    void Show();
    // Hides the window; closing the application's main form ends its message loop. A close the
    // window system asked for before a modal window (an error box) came up to block the form is
    // carried out once that window has gone; one asked for while it shows is dropped.
    void Close();

    // The control that has the keyboard focus inside this form, or nullptr.
    TWinControl* ActiveControl() const;

    // Raised each time the hidden form is shown (so once for a form shown once), but not when a
    // minimised or maximised window is restored. An exception from the handler goes to the
    // application's exception handler; the form is shown all the same.
    TNotifyEvent OnShow;

private:
    class Window;
    friend class Window;
    static QAccessibleInterface* createAccessible(const QString& className, QObject* object);

    Window* window() const;
    void applyFrame();
    // What asks for the limits: the design (the client size or the frame changed), or the window
    // system's state (a state asked for or answered).
    enum class SizeSource { Design, WindowSystem };
    void applySizeConstraints(SizeSource source = SizeSource::Design);
    // A bsSingle frame with a maximise button, outside Wayland: limited by its smallest size alone.
    bool maximisableWithoutSizingBorder() const;
    // Whether the window is maximised or full screen, is asked to be, or was and has not yet been
    // answered by the window system that it is no longer.
    bool maximisedOrAnswerPending() const;
    void windowStateChanged();
    void shown();
    void firstActivated();
    void closed();

    AnsiString m_caption;
    int m_clientWidth = 320;
    int m_clientHeight = 240;
    TFormBorderStyle m_borderStyle = bsSizeable;
    TBorderIcons m_borderIcons = biSystemMenu | biMinimize | biMaximize;
    TColor m_color = clBtnFace;
    int m_pixelsPerInch = 96;
    int m_textHeight = 13;
    bool m_activated = false;
    // The window states the window system last reported for the shown window.
    Qt::WindowStates m_answeredStates = Qt::WindowNoState;
    BackLinks m_backLinks;
};
