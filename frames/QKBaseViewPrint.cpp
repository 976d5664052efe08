// Printing of a page view: one page with a header (the page's title), the
// page's picture and a footer (page count and print time).

#include <algorithm>

#include "frames/FrameCommandActions.h"
#include "platform/controls/MessageBox.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/Time.h"
#include "platform/frame/CreateContext.h"
#include "platform/window/WinApp.h"
#include "controls/PrintOptions.h"
#include "controls/PymNewsPreView.h"
#include "controls/PymPrintWnd.h"
#include "platform/frame/PrintInfo.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinUserDraw.h"

namespace {

constexpr const char* kMeasureText = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ";
// The count is both the length passed to GetTextExtent and the divisor for the mean width, so both
// uses must keep the same number.
constexpr int kMeasureChars = 52;
constexpr int kPrintFontPoints = 10;
constexpr const char* kPrintFace = "宋体";
constexpr UINT kDefaultPrintTitle = 57346;

// The printer font at the printer's resolution.
void MakePrinterFont(CDC* dc, CFont& font, bool bold)
{
    // A negative height asks GDI for the character height without internal leading, so ten points
    // come out true to size. At 600 dpi MulDiv(10, 600, 72) gives 83 and the font is created with
    // -83.
    const int height = -::MulDiv(kPrintFontPoints, dc->GetDeviceCaps(LOGPIXELSY), 72);
    font.CreateFont(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, kPrintFace);
}

// Margin of the page's bands from the paper's edge, in device units.
int SideMargin(const CQKBaseView::PrintMetrics& m) { return 4 * m.charWidth; }

// The preview frame's style: overlapped, visible, titled by the program.
constexpr DWORD kPreviewFrameStyle = 0x10CF8000;

bool IsInfoView(const CObject* view) { return view && IsKindOfClassName(view, "CViewInfo"); }

}  // namespace

// The result divides the picture's magnification, so a larger value prints a smaller picture. On a
// 600 dpi printer PrintPicture gets 2 * 600 / 3.0 / 100 = 4 printer pixels per logical unit, but 5
// on an 800 pixel wide screen. Only the exact widths 800 and 640 are told apart; other widths take
// 3.0.
double CQKBaseView::PrintScale(int screenWidth)
{
    if (screenWidth == 800)
        return 2.4;
    if (screenWidth == 640)
        return 1.8;
    return 3.0;
}

// The page limit goes in before DoPreparePrinting, so the print setup already knows that there is
// a single page.
BOOL CQKBaseView::OnPreparePrinting(CPrintInfo* pInfo)
{
    if (!pInfo)
        return FALSE;
    pInfo->SetMaxPage(1);
    return DoPreparePrinting(pInfo);
}

// Fills m_print, from which the header, picture and footer take their positions. The metrics hold
// for one device only, so OnPrint calls this again when the surface differs. A text extent of 2600
// by 100 gives a charWidth of 2600 / 52 = 50 and a lineHeight of 100.
void CQKBaseView::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo)
{
    if (!pDC)
        return;
    CFont font;
    MakePrinterFont(pDC, font, false);
    CFont* old = pDC->SelectObject(&font);
    const CSize extent = pDC->GetTextExtent(kMeasureText, kMeasureChars);
    // The font must leave the DC before it is destroyed at the end of the function, because GDI
    // does not delete an object that is still selected.
    pDC->SelectObject(old);
    // The lower bound of 1 also keeps a measured page apart from an unmeasured one: OnPrint takes
    // a lineHeight of 0 as not measured yet.
    m_print.charWidth = std::max(1, static_cast<int>(extent.cx / kMeasureChars));
    m_print.lineHeight = std::max(1, static_cast<int>(extent.cy));
    // The print loop names the printable area; without it the device's.
    const bool named = pInfo && !pInfo->m_rectDraw.IsRectEmpty();
    m_print.deviceWidth = named ? pInfo->m_rectDraw.Width() : pDC->GetDeviceCaps(HORZRES);
    m_print.deviceHeight = named ? pInfo->m_rectDraw.Height() : pDC->GetDeviceCaps(VERTRES);
    m_print.pageWidth = m_print.deviceWidth;
    m_print.pageHeight = m_print.deviceHeight;
    // Three lines are kept below the footer's rule. With a page height of 6600 and a line height
    // of 100 the rule lies at 6300.
    m_print.footerTop = m_print.pageHeight - 3 * m_print.lineHeight;
}

LRESULT CQKBaseView::PrintPage(CDC* pDC, CPrintInfo* pInfo)
{
    if (pDC || pInfo)
        OnPrint(pDC, pInfo);
    return 0;
}

// Draws header, picture and footer in one coordinate system of device pixels. It measures first if
// needed, since the three parts rely on m_print being filled for this DC. In a preview the null
// passed to OnBeginPrinting makes it take the surface's own resolution instead of the printer's
// rectangle; afterwards the widths agree and the next call does not measure again.
void CQKBaseView::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
    if (!pDC)
        return;
    // The preview renders each page on a surface of its own size, smaller
    // than the printer the page was measured for: measure again for it.
    if (m_print.lineHeight == 0)
        OnBeginPrinting(pDC, pInfo);
    else if (pInfo && pInfo->m_bPreview && pDC->GetDeviceCaps(HORZRES) != m_print.deviceWidth)
        OnBeginPrinting(pDC, nullptr);
    // The saved state also covers the text colour and background mode, which PrintHeader and
    // PrintFooter change without putting them back.
    const int saved = pDC->SaveDC();
    pDC->SetMapMode(MM_TEXT);
    pDC->SetWindowOrg(0, 0);
    // The preview's margins (a hundredth of an inch) move the whole content.
    pDC->SetViewportOrg(::MulDiv(GetPrintOptions()->leftMargin, pDC->GetDeviceCaps(LOGPIXELSX), 100),
                        ::MulDiv(GetPrintTopMargin(), pDC->GetDeviceCaps(LOGPIXELSY), 100));
    PrintHeader(pDC, pInfo);
    const int margin = SideMargin(m_print);
    // The header's rule lies two lines below the margin and the picture starts half a line under
    // it. With a charWidth of 50 and a lineHeight of 100 the margin is 200, the rule is at 400 and
    // the picture begins at 450. It ends half a line above the footer's rule.
    const int top = margin + 2 * m_print.lineHeight + m_print.lineHeight / 2;
    const CRect body(margin, top, m_print.pageWidth - margin, m_print.footerTop - m_print.lineHeight / 2);
    // On a very small surface the bands can meet or cross; the picture is then left out while
    // header and footer are still drawn.
    if (body.Width() > 0 && body.Height() > 0)
        PrintPicture(pDC, body);
    PrintFooter(pDC, pInfo);
    pDC->RestoreDC(saved);
}

// Draws the view into a memory bitmap, inverts its colours and stretches the result onto the page.
// The picture sits in the area's top left corner and is not centred.
void CQKBaseView::PrintPicture(CDC* printer, const CRect& area)
{
    CRect drawRect;
    GetDrawRect(&drawRect);
    if (drawRect.IsRectEmpty() || area.IsRectEmpty())
        return;
    // The picture keeps the screen's proportions inside the area.
    // The image is made at half size and stretched twice as large.
    const double scale = PrintScale(::GetSystemMetrics(SM_CXSCREEN));
    const int ppi = printer->GetDeviceCaps(LOGPIXELSX);
    double unit = 2.0 * ppi / scale / 100.0;  // printer pixels per logical unit
    // The smallest of the three factors wins, so the picture can shrink to fit but never grows
    // past its nominal size. For a drawing 1000 wide, a nominal unit of 4 and an area 3000 wide,
    // the unit becomes 3. One factor for both directions keeps the proportions.
    unit = std::min({unit, static_cast<double>(area.Width()) / drawRect.Width(),
                     static_cast<double>(area.Height()) / drawRect.Height()});
    // Half of the target size, at least one pixel. A 1000 by 600 drawing at unit 4 gets a 2000 by
    // 1200 bitmap, which StretchBlt doubles to 4000 by 2400.
    const int width = std::max(1, static_cast<int>(drawRect.Width() * unit / 2));
    const int height = std::max(1, static_cast<int>(drawRect.Height() * unit / 2));

    CWindowDC screen(nullptr);
    CDC image;
    CBitmap bitmap;
    if (!image.CreateCompatibleDC(&screen) || !bitmap.CreateCompatibleBitmap(&screen, width, height)) {
        DrawAll(printer, drawRect);
        return;
    }
    CBitmap* old = image.SelectObject(&bitmap);
    // The mapping mode has to be set first, because GDI ignores the extents in MM_TEXT. DrawAll
    // can then use the view's own coordinates: with a left edge of 20, a width of 1000 and a
    // bitmap 2000 wide, x = 520 lands on pixel 1000.
    image.SetMapMode(MM_ANISOTROPIC);
    image.SetWindowOrg(drawRect.left, drawRect.top);
    image.SetWindowExt(drawRect.Width(), drawRect.Height());
    image.SetViewportExt(width, height);
    image.IntersectClipRect(&drawRect);
    DrawAll(&image, drawRect);
    // The steps below count in bitmap pixels. Changing the mode does not reset the window origin,
    // so that is done separately, and the clip region must go or it could keep part of the bitmap
    // from being inverted.
    image.SetMapMode(MM_TEXT);
    image.SetWindowOrg(0, 0);
    image.SelectClipRgn(nullptr);
    // Each pixel is turned into its complement, so a black background comes out as white paper and
    // white lines as black ones.
    image.PatBlt(0, 0, width, height, DSTINVERT);
    printer->StretchBlt(area.left, area.top, width * 2, height * 2, &image, 0, 0, width, height, SRCCOPY);
    // The bitmap is declared after the memory DC and so is destroyed before it; it must be
    // deselected by then.
    image.SelectObject(old);
}

// Writes the title and the rule below it. A title typed in the print options goes before the
// page's own title, and the string resource is the last resort. The footer's rule uses the same
// margins, so the two lines match in length.
void CQKBaseView::PrintHeader(CDC* pDC, CPrintInfo*)
{
    const int margin = SideMargin(m_print);
    const int top = margin;
    CFont bold;
    MakePrinterFont(pDC, bold, true);
    CFont* old = pDC->SelectObject(&bold);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(0, 0, 0));
    if (const CString& typed = GetPrintOptions()->title; !typed.IsEmpty()) {
        // The title typed in the preview, centred over the page.
        CRect band(margin, top, m_print.pageWidth - margin, top + 2 * m_print.lineHeight);
        pDC->DrawText(typed, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    } else {
        CString title = GetPageTitle();
        if (title.IsEmpty())
            title = GetDefaultPrintTitle();
        pDC->TextOut(margin, top + m_print.lineHeight / 2, title);
    }
    pDC->SelectObject(old);
    // The rule's thickness follows the font, so it looks alike at each resolution: a line height
    // of 100 gives 8 pixels, and a small preview still gets 1.
    CPen pen(PS_SOLID, std::max(1, m_print.lineHeight / 12), RGB(0, 0, 0));
    CPen* oldPen = pDC->SelectObject(&pen);
    const int y = top + 2 * m_print.lineHeight;
    pDC->MoveTo(margin, y);
    pDC->LineTo(m_print.pageWidth - margin, y);
    pDC->SelectObject(oldPen);
}

// Draws the rule at footerTop, then the page count at the left and the time at the right on one
// line half a line height below it. Without print info it reads page 1 of 1.
void CQKBaseView::PrintFooter(CDC* pDC, CPrintInfo* pInfo)
{
    const int margin = SideMargin(m_print);
    CPen pen(PS_SOLID, std::max(1, m_print.lineHeight / 12), RGB(0, 0, 0));
    CPen* oldPen = pDC->SelectObject(&pen);
    pDC->MoveTo(margin, m_print.footerTop);
    pDC->LineTo(m_print.pageWidth - margin, m_print.footerTop);
    pDC->SelectObject(oldPen);

    const UINT page = pInfo ? pInfo->m_nCurPage : 1;
    const UINT pages = pInfo ? pInfo->GetMaxPage() : 1;
    CString count;
    count.Format("第 %d 页,共 %d 页", static_cast<int>(page), static_cast<int>(pages));
    const CTime now = CTime::GetCurrentTime();
    CString when;
    when.Format("%04i/%02i/%02i-%02i:%02i:%02i", now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(),
                now.GetMinute(), now.GetSecond());
    CFont bold;
    MakePrinterFont(pDC, bold, true);
    CFont* old = pDC->SelectObject(&bold);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(0, 0, 0));
    const int y = m_print.footerTop + m_print.lineHeight / 2;
    pDC->TextOut(margin, y, count);
    // Measured while the bold font is selected, as the width depends on it. On a page 4800 wide
    // with a margin of 200, a text 900 wide starts at 3700 and so ends at the right margin.
    const CSize whenSize = pDC->GetTextExtent(when);
    pDC->TextOut(m_print.pageWidth - margin - whenSize.cx, y, when);
    pDC->SelectObject(old);
}

int CQKBaseView::GetPrintTopMargin() { return GetPrintOptions()->topMargin; }

void CQKBaseView::OnFilePrintPreview()
{
    if (!DoPrintPreview())
        ShowFrameMessageBox(m_hWnd, "命令失败。", "", MB_OK | MB_ICONEXCLAMATION);
}

// Opens the preview in a frame of its own, or shows the existing one again if its window is still
// alive. FALSE means that no preview was opened, and OnFilePrintPreview then tells the user.
BOOL CQKBaseView::DoPrintPreview()
{
    if (m_pPreviewFrame && ::IsWindow(m_pPreviewFrame->m_hWnd)) {
        m_pPreviewFrame->ShowWindow(SW_SHOWNORMAL);
        return TRUE;
    }
    CWnd* pageFrame = GetActivePageFrame();
    // The frame is given the address of m_pPreviewFrame as well as this view, so the member must
    // stay valid as long as the frame uses it.
    auto* frame = new CPymPrintWnd(pageFrame, &m_pPreviewFrame, this);
    m_pPreviewFrame = frame;
    if (!frame->LoadFrame(CPymPrintWnd::kFrameResource, kPreviewFrameStyle, pageFrame)) {
        // A frame whose window was never made does not delete itself.
        if (!frame->m_hWnd)
            delete frame;
        m_pPreviewFrame = nullptr;
        return FALSE;
    }
    // The frame's own title, not only its caption: the idle title update
    // rebuilds the caption from it.
    CString title;
    if (!title.LoadString(AFX_IDS_APP_TITLE))
        if (CWinApp* app = AfxGetApp(); app && app->m_pszAppName)
            title = app->m_pszAppName;
    frame->SetTitle(title.GetString());
    frame->SetWindowText(title.GetString());
    auto* preview = new CPymNewsPreView;
    preview->SetEditable(!IsInfoView(this));
    CCreateContext context;
    context.m_pCurrentFrame = frame;
    // The empty rectangle is only a start: RecalcLayout below sizes the pane with the id
    // AFX_IDW_PANE_FIRST to fill the frame.
    if (!preview->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), frame,
                         AFX_IDW_PANE_FIRST, &context)) {
        frame->DestroyWindow();
        return FALSE;
    }
    frame->SetActiveView(preview);
    frame->RecalcLayout();
    // The print view is handed over last, when the preview has its window and its final size. If
    // it is refused, the preview is sent its own close command.
    if (!preview->SetPrintView(this))
        preview->SendMessage(WM_COMMAND, CPymNewsPreView::kCloseCommand);
    return TRUE;
}

// Walks up from the parent and takes the first window with a caption, so the nearest one wins. The
// result is empty if none has text, and PrintHeader then uses the default title.
CString CQKBaseView::GetPageTitle()
{
    for (CWnd* window = GetParent(); window; window = window->GetParent()) {
        CString text;
        window->GetWindowText(text);
        if (!text.IsEmpty())
            return text;
    }
    return CString();
}

CString CQKBaseView::GetDefaultPrintTitle()
{
    CString title;
    title.LoadString(kDefaultPrintTitle);
    return title;
}
