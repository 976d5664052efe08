/*
 * Lets the user select a rectangle on a still picture of the screen and save it as a bitmap with a
 * title above and a source text below. The dialog covers the screen with the picture taken in its
 * constructor; the mouse handlers set m_drawing, m_buttonDown and m_hasRect, and the hint,
 * painting and cursor follow from these flags. CCaptureTracker holds the rectangle and reports its
 * changes back to the dialog. A double click inside it brings up the entry fields, and OnSave then
 * runs CaptureBitmap and SaveBitmapToFile.
 */
#include "controls/CatchScreenDlg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/FileReplace.h"
#include "platform/base/ResourceHandle.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"
#include "controls/PymFileDialogBase.h"
#include "controls/PymMessageBox.h"

namespace {

// Height in pixels of one step of a text band in CaptureBitmap.
constexpr int kBand = 25;
const char* const kHintIdle = "\r\n\r\n\r\n·按下鼠标左键不放选择截取\r\n 范围\r\n·按ESC键退出";
const char* const kHintDrawing = "\r\n\r\n\r\n·松开鼠标左键确定截取范围\r\n·按ESC键退出";
const char* const kHintAdjust =
    "\r\n\r\n\r\n·用鼠标左键调整截取范围的\r\n 大小和位置\r\n·截取范围内双击鼠标左键保存\r\n 图像，结束操作\r\n·点击鼠标右键重新选择";

// Writes the low byte first whatever the host's order, as the bitmap file format requires.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCaptureHintEdit, CPymEdit)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_ERASEBKGND()
    ON_WM_SETFOCUS()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

HBRUSH CCaptureHintEdit::CtlColor(CDC* pDC, UINT)
{
    // Text without a background lets the picture painted by OnEraseBkgnd show through.
    pDC->SetBkMode(TRANSPARENT);
    return nullptr;
}

BOOL CCaptureHintEdit::OnEraseBkgnd(CDC* pDC)
{
    // Scrolls the text back to its top first: the picture is drawn at the client origin, and the
    // two must line up.
    SetSel(0, 0);
    SendMessage(EM_SCROLLCARET);
    HBITMAP picture = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(139));
    if (picture) {
        HDC source = ::CreateCompatibleDC(pDC->GetSafeHdc());
        HGDIOBJ old = ::SelectObject(source, picture);
        ::BitBlt(pDC->GetSafeHdc(), 0, 0, 172, 146, source, 0, 0, SRCCOPY);
        ::SelectObject(source, old);
        ::DeleteDC(source);
        ::DeleteObject(picture);
    }
    return TRUE;
}

// The hint takes no part in the focus: it hands it back so no caret shows in it.
void CCaptureHintEdit::OnSetFocus(CWnd* pOldWnd)
{
    CPymEdit::OnSetFocus(pOldWnd);
    if (CWnd* parent = GetParent())
        parent->SetFocus();
}

void CCaptureHintEdit::OnMouseMove(UINT, CPoint)
{
    // The hint jumps to the other side as soon as the mouse reaches it, so it cannot block the
    // area below. On a screen 1920 wide it moves between x = 10 and x = 1740.
    m_right = !m_right;
    SetWindowPos(nullptr, m_right ? m_screenWidth - 180 : 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------

CCaptureTracker::CCaptureTracker(CWnd* owner) : CRectTracker(CRect(-1, -1, -1, -1), solidLine | resizeInside), m_owner(owner)
{
    // The index is the tracker's hit code: 0 to 3 are the corners clockwise from the top left, 4
    // to 7 the top, right, bottom and left edges, 8 the middle. Opposite handles share a cursor.
    const LPCSTR corners[] = {IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZENESW};
    for (int i = 0; i < 4; ++i)
        s_cursors[i] = ::LoadCursorA(nullptr, corners[i]);
    s_cursors[4] = s_cursors[6] = ::LoadCursorA(nullptr, IDC_SIZENS);
    s_cursors[5] = s_cursors[7] = ::LoadCursorA(nullptr, IDC_SIZEWE);
    s_cursors[8] = ::LoadCursorA(nullptr, IDC_HAND);
    s_cursors[9] = ::LoadCursorA(nullptr, IDC_SIZE);
}

void CCaptureTracker::Draw(CDC* pDC) const
{
    CRect rect = m_rect;
    // The rectangle is reversed while it is dragged up or left. Only a copy is normalised, so the
    // drag keeps its own corners.
    rect.NormalizeRect();
    HDC dc = pDC->GetSafeHdc();
    HBRUSH frame = ::CreateSolidBrush(RGB(0, 0, 0));
    ::FrameRect(dc, &rect, frame);
    const UINT mask = GetHandleMask();
    for (int handle = 0; handle < 8; ++handle) {
        // Bit n of the mask stands for handle n.
        if (!(mask & (1u << handle)))
            continue;
        // Each handle is filled black, then its top and bottom pixel rows are inverted to white.
        CRect box;
        GetHandleRect(handle, &box);
        ::FillRect(dc, &box, frame);
        ::InvertRect(dc, CRect(box.left, box.top, box.right, box.top + 1));
        ::InvertRect(dc, CRect(box.left, box.bottom - 1, box.right, box.bottom));
    }
    ::DeleteObject(frame);
}

void CCaptureTracker::OnChangedRect(const CRect&)
{
    if (!m_owner || !m_owner->m_hWnd)
        return;
    // Track runs its own message loop and takes the mouse moves, so the dialog gets none while the
    // rectangle is adjusted. The repaint and the move sent here stand in for them and keep the
    // hint up to date.
    m_owner->Invalidate();
    CPoint cursor;
    ::GetCursorPos(&cursor);
    m_owner->ScreenToClient(&cursor);
    m_owner->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCatchScreenDlg, CPymBaseDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_BN_CLICKED(CCatchScreenDlg::kSave, OnSave)
END_MESSAGE_MAP()

CCatchScreenDlg::CCatchScreenDlg(CWnd* parent)
    : CPymBaseDialog(kTemplate, parent),
      m_screenWidth(::GetSystemMetrics(SM_CXSCREEN)),
      m_screenHeight(::GetSystemMetrics(SM_CYSCREEN)),
      m_tracker(this)
{
    // Taken before the dialog has a window, so the dialog itself is not in the picture.
    // CaptureBitmap clips to m_screenWidth and m_screenHeight, which must be set by then.
    m_frozen.Attach(CaptureBitmap(CRect(0, 0, m_screenWidth, m_screenHeight), false));
    m_cursor = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(135));
    m_icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(10111));
}

CCatchScreenDlg::~CCatchScreenDlg() = default;

void CCatchScreenDlg::SetFrozenScreen(HBITMAP screen)
{
    // The dialog takes over the handle: the old picture is deleted here and the new one along with
    // m_frozen, so the caller must not delete it.
    m_frozen.DeleteObject();
    m_frozen.Attach(screen);
}

void CCatchScreenDlg::SetTexts(const std::string& title, const std::string& source)
{
    // Texts set before the dialog opens fill the entry fields in OnInitDialog; OnSave calls this
    // again with what the user left in them.
    m_title = title;
    m_source = source;
}

void CCatchScreenDlg::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kHint, m_hint);
}

BOOL CCatchScreenDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // The window must sit at the screen origin, because CaptureBitmap uses the selection's client
    // coordinates unchanged as picture coordinates.
    SetWindowPos(&wndTopMost, 0, 0, m_screenWidth, m_screenHeight, SWP_SHOWWINDOW);
    // The hint needs the width to find its place at the right edge once the mouse touches it.
    m_hint.SetScreenWidth(m_screenWidth);
    m_hint.SetWindowPos(nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_hint.ShowWindow(SW_SHOW);
    UpdateHint();
    SetIcon(m_icon, TRUE);
    SetIcon(m_icon, FALSE);
    SetDlgItemText(kTitle, m_title.c_str());
    SetDlgItemText(kSource, m_source.c_str());
    // The entry fields stay hidden until a double click in the selection places and shows them.
    ShowEntry(false);
    return TRUE;
}

std::string CCatchScreenDlg::HintText() const
{
    // Asked first, because m_hasRect is already true from the first move of a drag that is still
    // going on.
    if (m_drawing)
        return kHintDrawing;
    return m_hasRect ? kHintAdjust : kHintIdle;
}

void CCatchScreenDlg::UpdateHint()
{
    if (!m_hint.m_hWnd)
        return;
    const std::string text = HintText();
    CString now;
    m_hint.GetWindowText(now);
    // This runs on every mouse move, so the text is set only when it differs, which spares the
    // hint needless repaints.
    if (std::string(static_cast<LPCSTR>(now)) != text)
        m_hint.SetWindowText(text.c_str());
    m_hint.ShowWindow(m_buttonDown ? SW_HIDE : SW_SHOW);
}

void CCatchScreenDlg::ShowEntry(bool show)
{
    for (int id : {kTitle, kSource, kPrompt, kSave})
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CCatchScreenDlg::InvalidateAll()
{
    CRect window;
    GetWindowRect(&window);
    CRgn region;
    region.CreateRectRgnIndirect(CRect(0, 0, window.Width(), window.Height()));
    // A visible hint is cut out of the region so that it does not flicker. While the button is
    // down it is hidden, and the place it covered has to be repainted.
    if (!m_buttonDown && m_hint.m_hWnd) {
        CRect hint;
        m_hint.GetWindowRect(&hint);
        ScreenToClient(&hint);
        CRgn hole;
        hole.CreateRectRgnIndirect(&hint);
        region.CombineRgn(&region, &hole, RGN_DIFF);
    }
    InvalidateRgn(&region, TRUE);
}

BOOL CCatchScreenDlg::OnEraseBkgnd(CDC* pDC)
{
    // Without a picture the normal background is painted instead.
    if (!m_frozen.GetSafeHandle())
        return CPymBaseDialog::OnEraseBkgnd(pDC);
    HDC source = ::CreateCompatibleDC(pDC->GetSafeHdc());
    HGDIOBJ old = ::SelectObject(source, m_frozen.GetSafeHandle());
    ::BitBlt(pDC->GetSafeHdc(), 0, 0, m_screenWidth, m_screenHeight, source, 0, 0, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
    return TRUE;
}

void CCatchScreenDlg::OnPaint()
{
    CPaintDC dc(this);
    if (IsIconic()) {
        CRect client;
        GetClientRect(&client);
        dc.DrawIcon((client.Width() - 32) / 2, (client.Height() - 32) / 2, m_icon);
        return;
    }
    // The info box shows only while the button is down. The tracker is drawn after it, so the
    // frame stays on top.
    if (m_buttonDown && m_hasRect) {
        CRect rect = m_tracker.m_rect;
        rect.NormalizeRect();
        CPoint cursor;
        ::GetCursorPos(&cursor);
        DrawInfo(dc.GetSafeHdc(), rect, cursor);
    }
    if (m_hasRect)
        m_tracker.Draw(&dc);
}

void CCatchScreenDlg::DrawInfo(HDC dc, const CRect& rect, CPoint cursor)
{
    CFont font;
    font.CreatePointFont(90, "宋体");
    HGDIOBJ oldFont = ::SelectObject(dc, font.GetSafeHandle());
    ::SetTextColor(dc, RGB(0x93, 0x93, 0x93));
    ::SetBkMode(dc, TRANSPARENT);
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc, &metrics);
    const int line = metrics.tmHeight + metrics.tmExternalLeading;
    SIZE label{};
    ::GetTextExtentPoint32A(dc, "顶点位置  ", static_cast<int>(std::char_traits<char>::length("顶点位置  ")), &label);
    // The box is as wide as the widest label plus 3 pixels and six text lines high.
    const int width = label.cx + 3, height = line * 6;
    // The text reports the cursor in screen coordinates, while the box is placed in client
    // coordinates.
    CPoint at = cursor;
    ScreenToClient(&at);
    CRect box(at.x + 3, at.y - 3 - height, at.x + 3 + width, at.y - 3);
    // Moves the box to the cursor's left when it would pass the right edge. With the cursor at
    // 1900, a width of 63 and a screen of 1920, the box goes from 1903-1966 to 1834-1897.
    if (box.right > ::GetDeviceCaps(dc, HORZRES))
        box.OffsetRect(-(width + 6), 0);
    // Likewise moves the box below the cursor, its top 3 pixels under it, when there is no room
    // above.
    if (box.top < 0)
        box.OffsetRect(0, height + 6);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(WHITE_BRUSH));
    ::Rectangle(dc, box.left, box.top, box.right, box.bottom);
    ::SelectObject(dc, oldBrush);
    char lines[6][64];
    std::snprintf(lines[0], sizeof lines[0], " 顶点位置 ");
    std::snprintf(lines[1], sizeof lines[1], " (%d,%d)", static_cast<int>(rect.left), static_cast<int>(rect.top));
    std::snprintf(lines[2], sizeof lines[2], " 矩形大小 ");
    std::snprintf(lines[3], sizeof lines[3], " (%d,%d)", rect.Width(), rect.Height());
    std::snprintf(lines[4], sizeof lines[4], " 光标坐标 ");
    std::snprintf(lines[5], sizeof lines[5], " (%d,%d)", static_cast<int>(cursor.x), static_cast<int>(cursor.y));
    for (int i = 0; i < 6; ++i)
        ::TextOutA(dc, box.left, box.top + i * line, lines[i], static_cast<int>(std::char_traits<char>::length(lines[i])));
    ::SelectObject(dc, oldFont);
}

BOOL CCatchScreenDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // The tracker sets its resize or move cursor only over the rectangle; elsewhere the dialog's
    // own cursor applies.
    if (m_hasRect && m_tracker.SetCursor(this, nHitTest))
        return TRUE;
    if (m_cursor) {
        ::SetCursor(m_cursor);
        return TRUE;
    }
    return CPymBaseDialog::OnSetCursor(pWnd, nHitTest, message);
}

void CCatchScreenDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    const int hit = m_tracker.HitTest(point);
    m_buttonDown = true;
    InvalidateAll();
    // A new rectangle starts only when there is none. A press outside an existing one changes
    // nothing but the flag and the hint, so the user has to clear it first.
    if (hit < 0 && !m_hasRect) {
        m_start = point;
        m_drawing = true;
    } else if (hit >= 0 && m_hasRect) {
        // Returns only when the drag has ended. TRUE lets the rectangle be turned over, which is
        // why its readers normalise it.
        m_tracker.Track(this, point, TRUE);
        // Track has taken the real button-up message, so one is sent here; without it m_buttonDown
        // would stay set and the hint hidden.
        SendMessage(WM_LBUTTONUP, nFlags, MAKELPARAM(point.x, point.y));
        InvalidateAll();
    }
    UpdateHint();
}

void CCatchScreenDlg::OnMouseMove(UINT, CPoint point)
{
    if (m_drawing) {
        // A press at (100,100) and a move to (300,250) give the corners (101,101) and (300,250), a
        // size of 199 by 149. The selection exists only from the first move, so a plain click
        // makes none.
        m_tracker.m_rect.SetRect(m_start.x + 1, m_start.y + 1, point.x, point.y);
        m_hasRect = true;
        InvalidateAll();
    }
    UpdateHint();
}

void CCatchScreenDlg::OnLButtonUp(UINT, CPoint)
{
    // Ends both the drawing and the adjusting of a rectangle; the rectangle itself stays for
    // further changes.
    m_buttonDown = false;
    m_drawing = false;
    InvalidateAll();
    UpdateHint();
}

void CCatchScreenDlg::ClearSelection()
{
    if (m_hasRect) {
        m_hasRect = false;
        // Puts the tracker back to the empty off-screen rectangle it started with, so no press can
        // hit it.
        m_tracker.m_rect.SetRect(-1, -1, -1, -1);
        InvalidateAll();
    }
    ShowEntry(false);
    UpdateHint();
}

void CCatchScreenDlg::OnRButtonDown(UINT, CPoint) { ClearSelection(); }

void CCatchScreenDlg::OnCancel()
{
    // The first cancel drops the selection and the entry fields; only a cancel without a selection
    // closes the dialog.
    if (m_hasRect) {
        ClearSelection();
        return;
    }
    ShowEntry(false);
    CPymBaseDialog::OnCancel();
}

void CCatchScreenDlg::OnLButtonDblClk(UINT, CPoint point)
{
    // A double click on a handle or outside the rectangle does nothing.
    if (m_tracker.HitTest(point) != CRectTracker::hitMiddle)
        return;
    CRect rect = m_tracker.m_rect;
    rect.NormalizeRect();
    auto place = [this](int id, int x, int y) {
        // SWP_SHOWWINDOW also makes the control visible, so ShowEntry(true) is not needed.
        if (CWnd* item = GetDlgItem(id))
            item->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    };
    // For a selection from y = 200 to y = 400 the prompt goes to 170, the title to 190, the source
    // to 410 and the button to 430.
    place(kPrompt, rect.left, rect.top - 30);
    place(kTitle, rect.left, rect.top - 10);
    place(kSource, rect.left, rect.bottom + 10);
    place(kSave, rect.left, rect.bottom + 30);
}

HBITMAP CCatchScreenDlg::CaptureBitmap(CRect rect, bool withTexts)
{
    rect.NormalizeRect();
    // Clipped to the screen, so that no pixels are read from beyond it. A selection with nothing
    // left, such as the cleared one at -1, gives null.
    rect.left = std::max<LONG>(rect.left, 0);
    rect.top = std::max<LONG>(rect.top, 0);
    rect.right = std::min<LONG>(rect.right, m_screenWidth);
    rect.bottom = std::min<LONG>(rect.bottom, m_screenHeight);
    if (rect.IsRectEmpty())
        return nullptr;
    const int width = rect.Width();
    // The band grows by one step for each full picture width, counting a text byte as one pixel.
    // 250 bytes over a width of 100 give 2 * 25 + 25 = 75 pixels; a short or empty text still gets
    // 25.
    const int titleBand = withTexts ? static_cast<int>(m_title.size()) / width * kBand + kBand : 0;
    const int sourceBand = withTexts ? static_cast<int>(m_source.size()) / width * kBand + kBand : 0;
    const int height = rect.Height() + titleBand + sourceBand;
    HDC screen = ::GetDC(nullptr);
    HDC target = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = ::SelectObject(target, bitmap);
    // With texts the pixels come from the frozen picture, so the dialog's own frame, hint and
    // fields stay out of the result. Without them the live screen is read, which is how the frozen
    // picture is made.
    if (withTexts) {
        const RECT all{0, 0, width, height};
        ::FillRect(target, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        HDC frozen = ::CreateCompatibleDC(screen);
        HGDIOBJ oldFrozen = ::SelectObject(frozen, m_frozen.GetSafeHandle());
        ::BitBlt(target, 0, titleBand, width, rect.Height(), frozen, rect.left, rect.top, SRCCOPY);
        ::SelectObject(frozen, oldFrozen);
        ::DeleteDC(frozen);
        ::SetTextColor(target, RGB(0, 0, 0));
        ::SetBkMode(target, TRANSPARENT);
        HGDIOBJ oldFont = ::SelectObject(target, ::GetStockObject(DEFAULT_GUI_FONT));
        RECT title{0, 0, width, titleBand};
        ::DrawTextA(target, m_title.c_str(), -1, &title, DT_WORDBREAK);
        RECT source{0, titleBand + rect.Height(), width, height};
        ::DrawTextA(target, m_source.c_str(), -1, &source, DT_WORDBREAK);
        ::SelectObject(target, oldFont);
    } else {
        ::BitBlt(target, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    }
    ::SelectObject(target, old);
    ::DeleteDC(target);
    ::ReleaseDC(nullptr, screen);
    // The caller owns the bitmap. It is already deselected from the memory DC, as GetDIBits
    // requires when it is saved.
    return bitmap;
}

void CCatchScreenDlg::OnSave()
{
    CString title, source;
    GetDlgItemText(kTitle, title);
    GetDlgItemText(kSource, source);
    // Must come before CaptureBitmap, which draws the title and source from the members.
    SetTexts(static_cast<LPCSTR>(title), static_cast<LPCSTR>(source));
    CBitmap picture;
    // CBitmap deletes the picture at the end of the function. It holds nothing when the selection
    // was empty, hence the handle check before saving.
    picture.Attach(CaptureBitmap(m_tracker.m_rect, true));
    CPymFileDialogBase dialog(FALSE, "*.bmp", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "*.bmp|*.bmp||", this);
    if (dialog.DoModal() == IDOK && picture.GetSafeHandle()) {
        if (SaveBitmapToFile(static_cast<HBITMAP>(picture.GetSafeHandle()), static_cast<LPCSTR>(dialog.GetPathName())))
            PymMessageBox(m_hWnd, "保存完毕！", "提示", MB_OK);
    }
    // The dialog closes whether or not a file was written.
    EndDialog(IDOK);
}

bool SaveBitmapToFile(HBITMAP bitmap, const std::string& path)
{
    BITMAP info{};
    if (!bitmap || !::GetObjectA(bitmap, sizeof info, &info))
        return false;
    HDC screen = ::GetDC(nullptr);
    const int depth = ::GetDeviceCaps(screen, PLANES) * ::GetDeviceCaps(screen, BITSPIXEL);
    // Screen depths above 8 bits, 16 and 32 among them, are saved as 24 bits without a colour
    // table.
    const int bits = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
    const std::uint32_t tableEntries = bits <= 8 ? (1u << bits) : 0;
    // Each row is padded to a multiple of 4 bytes: 101 pixels of 24 bits take 303 bytes, stored as
    // 304.
    const std::uint32_t imageSize =
        static_cast<std::uint32_t>((bits * info.bmWidth + 31) / 32 * 4 * info.bmHeight);
    // One block holds the info header, the colour table and the pixels in the order they have in
    // the file. GetDIBits fills the table and the pixels.
    std::vector<std::uint8_t> block(sizeof(BITMAPINFOHEADER) + tableEntries * sizeof(RGBQUAD) + imageSize);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = info.bmWidth;
    header->biHeight = info.bmHeight;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bits);
    header->biCompression = BI_RGB;
    header->biSizeImage = imageSize;
    HGDIOBJ oldPalette = ::SelectPalette(screen, static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE)), FALSE);
    const int rows = ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight),
                                 block.data() + sizeof(BITMAPINFOHEADER) + tableEntries * sizeof(RGBQUAD),
                                 reinterpret_cast<BITMAPINFO*>(block.data()), DIB_RGB_COLORS);
    if (oldPalette)
        ::SelectPalette(screen, static_cast<HPALETTE>(oldPalette), FALSE);
    ::ReleaseDC(nullptr, screen);
    if (rows == 0)
        return false;
    std::vector<std::uint8_t> bytes;
    // 54 is the 14-byte file header plus the 40-byte info header. With 256 colours the pixels
    // start at 54 + 1024 = 1078.
    const std::uint32_t offset = 54 + tableEntries * 4;
    // Stored low byte first, this gives the letters "BM" that open a bitmap file.
    Put16(bytes, 0x4D42);
    Put32(bytes, offset + imageSize);
    Put32(bytes, 0);
    Put32(bytes, offset);
    // The block already has the file's layout, so it follows the 14 header bytes unchanged.
    bytes.insert(bytes.end(), block.begin(), block.begin() + 40 + tableEntries * 4 + imageSize);
    // An earlier picture of that name stays whole when this one cannot be written.
    std::string replaced;
    return tidemark::ReplaceNativeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                       replaced);
}
