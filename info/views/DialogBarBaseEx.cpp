/*
 * Hosts a CPymSplitViewInfo inside a docking bar and relays the frame's traffic to it. OnCreate
 * builds the view, gives it two fixed pages and those listed in the profile's INI section, then
 * sizes it through RefreshBar. Afterwards answers go to the hosted view itself, while stock
 * switches and request gathering go to its active page. m_pView ties these steps together and
 * stays null when the view could not be made, so the methods that use it test it first. A static
 * initialiser registers Make, through which the bars are created.
 */
#include "info/views/DialogBarBaseEx.h"

#include "core/IniAccess.h"
#include "core/SplitString.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "frames/ChildFrame.h"
#include "frames/QKChildFrame.h"
#include "info/views/PymSplitViewInfo.h"
#include "info/views/ViewInfo.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/WinApp.h"
#include "pages/ShellBars.h"

IMPLEMENT_DYNAMIC(CDialogBarBaseEx, CDlgToolBarBase)

BEGIN_MESSAGE_MAP(CDialogBarBaseEx, CDlgToolBarBase)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
END_MESSAGE_MAP()

namespace {

constexpr UINT kBarStyle = 0x8200;  // docked at the bottom, resizable

// Null when the frame is null, is of another class, or shows a view that is no CViewCutPage;
// dynamic_cast passes a null pointer through, so callers need just one test.
CViewCutPage* ActivePageOf(CFrameWnd* frame)
{
    auto* child = dynamic_cast<CQKChildFrame*>(frame);
    return child ? dynamic_cast<CViewCutPage*>(child->GetActiveBaseView()) : nullptr;
}

}  // namespace

CDialogBarBaseEx::CDialogBarBaseEx() { SetInitialSize(CSize(200, 200), CSize(200, 200)); }

CDialogBarBaseEx::~CDialogBarBaseEx() { ReleaseContent(); }

int CDialogBarBaseEx::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    CDlgToolBarBase::OnCreate(lpCreateStruct);
    // m_pView is set after Create has succeeded, so it never points to a view that deleted itself.
    // Returning 0 on failure still lets the bar's window live, without content. The start
    // rectangle is 800 by 600 and lies above and left of the client area, out of sight until
    // LayoutContent moves it.
    auto* view = new CPymSplitViewInfo;
    // A view deletes itself when its window goes, also when creation fails.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(-800, -600, 0, 0), this, 0, nullptr))
        return 0;
    m_pView = view;
    // Without an active page or a current stock the code stays zeroed, and the pages are added all
    // the same.
    StockCode code{};
    if (CViewCutPage* page = ActivePageOf(GetActiveChildFrameOf())) {
        m_pView->SetLinkedPage(page);
        if (CStockInfo* stock = page->GetCurStockInfo(0))
            code = stock->m_code;
    }
    // One record serves all the pages: a field that is not set again keeps its value from the page
    // before. The INI pages thus share the stock code, the view class, kind 80 and the id -1 set
    // for the second page.
    SplitUnitRecord record;
    record.block.m_code = code;
    record.viewClass = RUNTIME_CLASS(CViewInfo);
    record.block.m_nPageKind = 80;
    record.block.m_nParam = 101;
    record.name = "信息地雷";
    record.id = 30085;
    CView* mines = m_pView->AddInfoUnit(&record, TRUE);
    record.block.m_nParam = 96;
    record.name = "分类资料";
    record.id = -1;
    m_pView->AddInfoUnit(&record, FALSE);

    const CString profile = AfxGetApp() && AfxGetApp()->m_pszProfileName ? AfxGetApp()->m_pszProfileName : "";
    CStringArray keys;
    ReadIniSectionKeys("InfoTabPage", keys, profile);
    record.block.m_nParam = 28490;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
        CString value;
        if (!ReadIniString("InfoTabPage", keys[i], value, profile) || value.IsEmpty())
            continue;
        CStringArray parts;
        SplitString(value, ";", parts);
        // A value needs at least two parts, the second reading as 3: "News;3;abc" adds a page
        // named News with the path abc, while "News;2;abc" and "News" are skipped.
        if (parts.GetSize() < 2 || std::atoi(parts[1]) != 3)
            continue;
        record.name = parts[0];
        // A two-part value keeps the text of the last entry that had one.
        if (parts.GetSize() >= 3)
            record.text = parts[2];
        if (auto* info = dynamic_cast<CViewInfo*>(m_pView->AddInfoUnit(&record, FALSE))) {
            info->SetBrowserMode(0);
            info->SetInfoPath(record.text);
        }
    }
    // Just the first page asks for its data here, once all pages have been added.
    if (auto* page = dynamic_cast<CQKView*>(mines))
        page->RequestData();
    RefreshBar(0, 0);
    return 0;
}

void CDialogBarBaseEx::ReleaseContent()
{
    // The destructor calls this too; a second call finds null and does nothing. The member is
    // cleared before the window goes, so a message handled during the destruction finds no view. A
    // view with a window is deleted by its own end, so delete is left for one without.
    if (!m_pView)
        return;
    CPymSplitViewInfo* view = m_pView;
    m_pView = nullptr;
    if (::IsWindow(view->m_hWnd))
        view->DestroyWindow();
    else
        delete view;
}

BOOL CDialogBarBaseEx::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    DrawBackground(pDC, client);
    return TRUE;
}

void CDialogBarBaseEx::DrawBackground(CDC* pDC, RECT rect)
{
    pDC->FillSolidRect(&rect, RGB(192, 192, 192));
    // A bar one pixel high or less gets no outline. Dark red stands in when colour item 18 is not
    // available.
    if (rect.bottom - rect.top > 1) {
        CPublicData* data = GetPublicData();
        CColorItem* line = data ? data->GetColorItem(18) : nullptr;
        const COLORREF colour = line ? line->m_crColor : RGB(128, 0, 0);
        pDC->Draw3dRect(&rect, colour, colour);
    }
}

// Parts 0 and 2 answer through rect and return no cursor. Part 0 cuts a square from the upper
// right corner: (0, 0, 200, 200) with width 12 becomes (188, 0, 200, 12). Part 2 takes one pixel
// off the side opposite the docked edge, so the view leaves the outline visible there.
HCURSOR CDialogBarBaseEx::GetEdgeRect(RECT* rect, int width, int part) const
{
    if (part == 1)
        return CDlgToolBarBase::GetEdgeRect(rect, width, part);
    if (part == 0) {
        rect->left = rect->right - width;
        rect->bottom = rect->top + width;
    } else if (part == 2) {
        switch (DockSide()) {
        case DLGBAR_DOCK_LEFT: rect->right -= 1; break;
        case DLGBAR_DOCK_TOP: rect->bottom -= 1; break;
        case DLGBAR_DOCK_RIGHT: rect->left += 1; break;
        case DLGBAR_DOCK_BOTTOM: rect->top += 1; break;
        default: break;
        }
    }
    return nullptr;
}

void CDialogBarBaseEx::LayoutContent()
{
    if (!m_pView || !::IsWindow(m_pView->m_hWnd))
        return;
    CRect area;
    GetClientRect(&area);
    GetEdgeRect(&area, 0, 2);
    m_pView->MoveWindow(&area, TRUE);
}

int CDialogBarBaseEx::RefreshBar(int, int)
{
    CPublicData* data = GetPublicData();
    CFontItem* font = data ? data->GetFontItem(2009) : nullptr;
    // A zero handle makes WM_SETFONT choose the system's default font, so a missing font item
    // needs no branch of its own.
    SendMessage(WM_SETFONT, font && font->GetFont() ? reinterpret_cast<WPARAM>(font->GetFont()->GetSafeHandle()) : 0,
                TRUE);
    LayoutContent();
    return 0;
}

int CDialogBarBaseEx::GatherViewRequest(CStockInfo** stock, BYTE serial, short* count, int c, CPtrArray* extra,
                                        CPtrArray* requests, CWordArray* lengths)
{
    auto* page = m_pView ? dynamic_cast<CQKView*>(m_pView->GetActiveWnd()) : nullptr;
    if (!page) {
        if (count)
            *count = 0;
        return 0;
    }
    return page->GatherRequests(stock, serial, count, c, extra, requests, lengths);
}

void CDialogBarBaseEx::ForwardStockToView(CStockInfo* stock, PageStockRecord* context)
{
    auto* page = m_pView ? dynamic_cast<CQKView*>(m_pView->GetActiveWnd()) : nullptr;
    if (!page || !stock)
        return;
    // Works on a copy, so neither the caller's context nor the page's own block is altered here;
    // everything but the stock code is kept from it.
    PageStockRecord block = context ? *context : *page->GetContextBlock();
    block.m_code = stock->m_code;
    page->ChangeStock(&block, 1, 1, 0, 0);
}

LRESULT CDialogBarBaseEx::OnCommData(WPARAM wParam, LPARAM lParam)
{
    if (m_pView && ::IsWindow(m_pView->m_hWnd))
        m_pView->SendMessage(RWM_PYM_COMM_DATA, wParam, lParam);
    // The hosted view's own result is dropped; the sender gets 0 either way.
    return 0;
}

CControlBar* CDialogBarBaseEx::Make(CFrameWnd* frame, CView*)
{
    auto bar = std::make_unique<CDialogBarBaseEx>();
    // On failure a window that was already made is destroyed before the unique_ptr frees the
    // object; on success release hands the bar to the caller.
    if (!frame || !bar->Create(frame, IDD_EMPTY_BAR, kBarStyle, static_cast<UINT>(-1))) {
        if (bar->m_hWnd)
            bar->DestroyWindow();
        return nullptr;
    }
    return bar.release();
}

// Runs during static initialisation, so it must not rely on the application object being set up.
void CDialogBarBaseEx::Install() { RegisterFrameBarCreator(kInfoBarType, &CDialogBarBaseEx::Make); }

namespace {
// The bar factory learns the bar's class with the program.
const bool g_installed = (CDialogBarBaseEx::Install(), true);
}  // namespace
