#pragma once

#include "Forms.h"

#include <cstdint>
#include <optional>

class QWindow;

// What a form's frame tells an X11 window manager through the Motif window-manager hints
// (_MOTIF_WM_HINTS): the functions the user may call on the window and the decorations its frame
// shows. Qt writes the hints from the window flags, but always with the resize function; a frame
// without a sizing border that can still be maximised needs them without it.
struct MotifWmHints {
    enum Flag : std::uint32_t { HasFunctions = 1u << 0, HasDecorations = 1u << 1 };
    enum Function : std::uint32_t {
        FunctionResize = 1u << 1,
        FunctionMove = 1u << 2,
        FunctionMinimize = 1u << 3,
        FunctionMaximize = 1u << 4,
        FunctionClose = 1u << 5,
    };
    enum Decoration : std::uint32_t {
        DecorationBorder = 1u << 1,
        DecorationResizeHandle = 1u << 2,
        DecorationTitle = 1u << 3,
        DecorationMenu = 1u << 4,
        DecorationMinimize = 1u << 5,
        DecorationMaximize = 1u << 6,
    };

    // The property's five 32-bit items, in their order (input mode and status stay 0).
    std::uint32_t flags = 0;
    std::uint32_t functions = 0;
    std::uint32_t decorations = 0;
    std::int32_t inputMode = 0;
    std::uint32_t status = 0;

    bool operator==(const MotifWmHints&) const = default;
};

// The hints of a frame without a sizing border (bsSingle, bsDialog): moved, closed, minimised and
// maximised as its title bar's buttons allow, never resized. Nothing for bsSizeable and bsNone,
// whose hints Qt writes right.
std::optional<MotifWmHints> motifWmHintsFor(TFormBorderStyle style, TBorderIcons icons);

// Writes the hints on the window's X11 window; does nothing on other platforms or without a native
// window. Written before the window is first mapped, they are what the window manager reads when
// it takes the window on.
void writeMotifWmHints(QWindow* window, const MotifWmHints& hints);

// Reminds the window manager of the window's map request until the window shows. A window
// manager that starts while the window is shown (`sh -c 'openbox & exec lvbench'`) can take over
// the screen, read the map request while it is still starting, and only act on it once its next
// event comes in: the window stays unmapped, and the first click meant for it is that event, lost
// to the screen behind. A reminder is a request for the window's frame extents, which any
// window manager may answer; it wakes the window manager, which then maps the window. Reminders
// go out after 0.1, 0.3, 0.7, 1.5, 3.1 and 6.3 s while the window is shown and not yet exposed.
// Call after the window is shown; does nothing outside X11.
void remindTheWindowManagerOfTheMap(QWindow* window);
