#pragma once
// Helpers shared by the frame classes' sources (not for use outside
// platform/frame).

#include <vector>

#include "platform/base/Geometry.h"
#include "platform/window/WinUser.h"

class CFrameWnd;
class CWnd;

namespace tidemark::frame::detail {

// True while the object is a frame that has not been destroyed (it is on
// its thread's frame list).
bool IsLiveFrame(const CFrameWnd* frame);

// Shows the framework's message of a string id (its own text when the
// string table has none).
void ShowFrameworkMessage(UINT nID);

// The rectangles a layout gave the windows, applied together at the end
// (windows whose rectangle did not change are left alone).
struct WindowMoves {
    struct Move {
        HWND hWnd;
        RECT rect;
    };
    std::vector<Move> moves;
    void Add(HWND hWnd, const RECT& rect);
    void Apply();
};

// The window's rectangle in its parent's client coordinates.
RECT ChildRect(HWND hWnd);
// Moves the window to the rectangle (parent client coordinates) when it differs.
void MoveChild(HWND hWnd, const RECT& rect, bool repaint = true);

// Standard texts of the frame classes.
const char* FrameworkText(UINT nID);

}  // namespace tidemark::frame::detail
