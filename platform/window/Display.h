#pragma once
// The display: how windows appear on screen, for the rest of the platform
// layer (controls, frames, testing). The program's own code uses the Win32
// and CWnd functions (WinUser.h, Wnd.h), never this header.
//
// How it is built
// - Every window that is not message-only gets a display peer when it is
//   created. A top-level window (no WS_CHILD) owns a backing image (QImage,
//   the size of its whole window rectangle, non-client area included): that
//   image is its "screen". Child windows have no image of their own: they
//   draw into their region of their top-level window's image, clipped to
//   their parents' client areas, to the siblings above them (WS_CLIPSIBLINGS)
//   and, for the parent's own drawing, to its children (WS_CLIPCHILDREN), as
//   on Windows' single screen. So a DC from GetDC on a child, XOR drawing
//   outside WM_PAINT and a grab of any window all see the pixels a user sees.
// - One QWidget per top-level window (frameless: the non-client area, the
//   caption included, is drawn by DefWindowProc's WM_NCPAINT into the image)
//   shows the image. It is made on the GUI thread when the window is first
//   shown, for windows of any thread: a window of another user-interface
//   thread draws on its own thread and publishes its pixels between
//   messages, and its input is handed to its thread, which hit-tests and
//   posts the messages there (the GUI thread never waits for it). Under
//   QT_QPA_PLATFORM=offscreen the same widgets exist and receive events, so
//   tests run the real input path; only nothing reaches a screen.
// - A hidden top-level window still paints into its own image; a hidden
//   child (or a child of a hidden child) draws nothing.
// - Input: the top-level widget turns Qt's mouse, wheel and key events into
//   the window messages (WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEACTIVATE, mouse
//   and key messages with Windows' wParam/lParam packing), posted to the
//   window under the mouse, the capture window or the focus window.
//
// Controls that are Qt widgets
// A control made of a Qt widget (an edit box, a list view ...) keeps its
// window (HWND, messages, geometry) and hands the widget to the display with
// HostWidget: the display makes it a child of the top-level window's widget,
// keeps it over the window's client area, shows, hides, enables and focuses it
// with the window, and deletes it with the window. A window class can have
// its widget made for every window of the class (RegisterWidgetClass), right
// after the window exists and before WM_NCCREATE. Such a widget paints itself
// on screen above the image; grabs draw it into the picture (Grab).
// Keys typed into a hosted widget first go through the thread's message loop
// as WM_KEYDOWN / WM_CHAR / WM_KEYUP to the control's window (so
// PreTranslateMessage and dialog navigation see them); when the control's
// window procedure leaves them to DefWindowProc, the key (for WM_KEYDOWN and
// WM_KEYUP) and the typed text (for WM_CHAR) are given to the widget.
//
// Mouse events on a hosted widget reach the widget from Qt directly; copies
// of them (WM_MOUSEMOVE, button messages in the control's client
// coordinates) are posted to the control's window for the program to see
// (tool tips, PreTranslateMessage); eating them does not stop the widget.
// A press on a widget that takes focus on click gives the window the focus.
//
// For the frame and control parts of the layer
// - The non-client area is the standard frame of the styles (WS_BORDER,
//   WS_DLGFRAME, WS_THICKFRAME, WS_CAPTION, WS_EX_CLIENTEDGE,
//   WS_EX_STATICEDGE, the space of WS_VSCROLL and WS_HSCROLL). A window with
//   more (a menu bar, its own caption) handles WM_NCCALCSIZE (default first,
//   then take its part) and WM_NCPAINT / WM_NCHITTEST, as on Windows.
//   The scroll bars of WS_VSCROLL/WS_HSCROLL are drawn plain (arrows and an
//   empty track): their positions belong to the scroll-bar functions.
// - WM_PARENTNOTIFY comes for creation, destruction and button presses of
//   children (an MDI client activates its children with it); WM_MOUSEACTIVATE
//   comes when a click lands in a window whose top-level window is inactive.
// - Owned top-level windows are Qt tool windows above their owner; WS_EX_TOPMOST
//   windows stay on top; moving and sizing by the caption and the frame is the
//   window manager's under a display, and done by the display itself without
//   one (WM_ENTERSIZEMOVE, WM_MOVING/WM_SIZING, WM_EXITSIZEMOVE).
//
// Approximate, on purpose or for now
// - AnimateWindow shows or hides at once. ClipCursor moves the pointer back
//   when it gets out (under a display; headless it bounds SetCursorPos).
//   SetCapture does not grab the X pointer: outside the program's windows the
//   mouse reaches the capture window only while a button is held (Qt's
//   implicit grab).
// - Every GetDC gives a fresh DC (CS_OWNDC keeps no state between calls).
// - WM_SETREDRAW FALSE stops drawing and painting without clearing WS_VISIBLE.
// - WM_CHAR for text outside ASCII carries the Unicode code point.
// - Hidden top-level windows still get WM_PAINT when invalidated (their image
//   is kept); Windows does not paint them.
//
// Threading: GUI thread for everything that touches widgets; the Win32
// functions may be called from any thread as on Windows, and the ones that
// change the display hand the widget work to the GUI thread.

#include <memory>

#include "platform/window/WinUser.h"

class QImage;
class QWidget;
class QEvent;

namespace tidemark::window {

// ---------------------------------------------------------------------------
// Hosted widgets

struct HostOptions {
    // Route the widget's key events through the message loop (see above);
    // false: the widget gets its keys directly from Qt.
    bool routeKeys = true;
    // Give the widget the keyboard focus when the window gets it.
    bool takesFocus = true;
};

// Shows the widget as the face of the window (its client area) and takes
// ownership of it. False (and the widget deleted) when the window has no
// display (message-only), or when it belongs to another thread than the GUI
// thread (only top-level widgets show such windows). A widget given earlier
// is deleted.
bool HostWidget(HWND hWnd, QWidget* widget, HostOptions options = {});
// The hosted widget of the window, or null.
QWidget* HostedWidget(HWND hWnd);
// The window a widget belongs to: its hosted widget or its top-level widget.
HWND WindowFromWidget(const QWidget* widget);
// The top-level window's widget (made on demand on the GUI thread), or null.
QWidget* TopLevelWidget(HWND hWnd);

using WidgetFactory = QWidget* (*)(HWND hWnd, const CREATESTRUCTA& cs);
// Every window of the class (name compared without regard to case) hosts
// the widget the factory makes, with the given options.
void RegisterWidgetClass(const char* className, WidgetFactory factory, HostOptions options = {});

// ---------------------------------------------------------------------------
// Pictures

// What the window shows (its whole window rectangle, or the client area),
// hosted widgets included: a copy of its part of the top-level image.
// Null image for a window without a display.
QImage Grab(HWND hWnd, bool clientOnly);

// True when any window of this thread waits for WM_PAINT (or a frame paint).
bool PaintPending();

// ---------------------------------------------------------------------------
// Input from Qt, for widgets of other parts of the layer (menus, tool tips)
// that want to act like windows of the program.

// Turns a Qt key event of a widget into the key messages of the window (as
// the top-level widgets do); true when it was posted.
bool PostKeyEvent(HWND hWnd, const QEvent* keyEvent);

}  // namespace tidemark::window
