/*
 * Shows one grid cell in a popup window, with the picture drawn by the grid's own DrawCell. The
 * constructor registers the window class, CreateDragWindow opens the window and may confine the
 * cursor, and PostNcDestroy releases the cursor and deletes the object. Objects must therefore
 * come from new and not be used once the window is destroyed.
 */
#include "grid/control/PYMDragWnd.h"

#include "grid/control/QKGridCtrl.h"
#include "platform/base/Exception.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/MemDC.h"
#include "platform/gdi/WinUserDraw.h"

namespace {

constexpr char kDragClass[] = "PYMDragWnd";

}  // namespace

BEGIN_MESSAGE_MAP(PYMDragWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

PYMDragWnd::PYMDragWnd()
{
    WNDCLASSA wc{};
    // The class outlives the object that registered it, so later drags find it and skip
    // registration.
    if (::GetClassInfoA(nullptr, kDragClass, &wc))
        return;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kDragClass;
    if (!::RegisterClassA(&wc))
        AfxThrowResourceException();
}

BOOL PYMDragWnd::CreateDragWindow(const CRect& cellOnScreen, const CRect& limit, CQKGridCtrl* grid, int row,
                                  int column, LPARAM freeDrag, LPARAM extra)
{
    m_grid = grid;
    m_row = row;
    m_column = column;
    m_freeDrag = freeDrag;
    m_extra = extra;
    if (!CreateEx(0x88, kDragClass, nullptr, 0x88000000, cellOnScreen.left, cellOnScreen.top, cellOnScreen.Width(),
                  cellOnScreen.Height(), nullptr, nullptr))
        return FALSE;
    if (freeDrag == 0 && grid) {
        CRect band;
        grid->GetWindowRect(&band);
        // With a grid spanning x 100 to 900 and a limit spanning y 50 to 70, the cursor can move
        // sideways over the grid but stays in that strip.
        band.top = limit.top;
        band.bottom = limit.bottom;
        ::ClipCursor(&band);
    }
    return TRUE;
}

void PYMDragWnd::DrawContent(CDC* dc)
{
    if (!m_grid)
        return;
    CRect client;
    GetClientRect(&client);
    m_grid->DrawCell(dc, m_row, m_column, client, false, kDrawDragImage);
}

void PYMDragWnd::OnPaint()
{
    CPaintDC paint(this);
    // Declared after paint, so it is destroyed first, while the paint DC it was built on is still
    // open.
    CMemDC dc(&paint);
    DrawContent(&dc);
}

void PYMDragWnd::PostNcDestroy()
{
    ::ClipCursor(nullptr);
    delete this;
}
