/*
 * Hosts a set of child windows in one page view and shows one of them at a time, with a tab strip
 * to choose it. The list of hosted windows and the strip's items run in parallel: a tab's index is
 * also its window's index in the list, and the item's data holds the window pointer. Clicks and
 * keypad keys arrive as strip messages, pass through OnStripChange and OnTabSelChange, and end in
 * ActivateWindow, which hides the old window and shows the new one. UpdateTabStrip must follow a
 * change in the number of tabs, since it decides whether the strip shows and lays the view out
 * again.
 */
#include "pages/QKTabManagerView.h"

#include <utility>

#include <algorithm>
#include <cstdlib>

#include "core/RunLog.h"
#include "draw/base/PublicData.h"
#include "platform/base/Archive.h"
#include "platform/base/Profile.h"
#include "pages/PageFrameBase.h"
#include "pages/PageSettings.h"
#include "pages/PymCoolTab.h"
#include "pages/AnalysisUnitTable.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"

namespace {

// The message map keeps the address of these variables, as the number of a registered message is
// known only at run time. They therefore have to be variables and not constants or direct calls.
const UINT g_stripChange = CoolTabChangeMessage();
const UINT g_stripRightUp = CoolTabRightUpMessage();
constexpr UINT kTabsOnTopCommand = 40520;

// The number of a tab text "name:n" for the name, 0 for the bare name, -1
// for any other text.
int NumberFor(const CString& text, const CString& name)
{
    // For the name "K" the text "K" gives 0, "K:12" gives 12, and "K:", "K:1x" and "KD" give -1.
    if (text == name)
        return 0;
    if (text.GetLength() <= name.GetLength() + 1 || text.Left(name.GetLength()) != name ||
        text[name.GetLength()] != ':')
        return -1;
    CString digits = text.Mid(name.GetLength() + 1);
    for (int i = 0; i < digits.GetLength(); ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return -1;
    }
    return std::atoi(digits);
}

}  // namespace

IMPLEMENT_DYNCREATE(CQKTabManagerView, CPageViewBase)

BEGIN_MESSAGE_MAP(CQKTabManagerView, CPageViewBase)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_KEYDOWN()
    ON_REGISTERED_MESSAGE(g_stripChange, OnStripChange)
    ON_REGISTERED_MESSAGE(g_stripRightUp, OnStripRightUp)
END_MESSAGE_MAP()

CQKTabManagerView::CQKTabManagerView()
{
    // The setting counts as on when the profile has no such key.
    m_bActivateNewTab =
        static_cast<int>(GetPrivateProfileIntA("PymViewTab", "ActiveNewWnd", 1, GetProgramProfilePath()));
}

CQKTabManagerView::~CQKTabManagerView() = default;

int CQKTabManagerView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CPageViewBase::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The result is ignored on purpose of the flow here: a view whose strip fails is still
    // created, and so the other methods test m_pStrip before they use it.
    CreateTabStrip();
    return 0;
}

int CQKTabManagerView::CreateTabStrip()
{
    // A second call keeps the existing strip and reports success.
    if (m_pStrip)
        return 1;
    m_pStrip.reset(CreateCoolTab(this, 0x80000));
    if (!m_pStrip) {
        WriteErrorLog(MODULE_PROGRAM, "QKTabManagerView", 758, "出错了");
        return 0;
    }
    m_pStrip->SetStripStyle(m_pStrip->GetStripStyle() | 0x8000);
    // Hidden at first; UpdateTabStrip shows it once there are two tabs.
    m_pStrip->ShowWindow(SW_HIDE);
    return 1;
}

CView* CQKTabManagerView::CreateHostedView(CRuntimeClass* viewClass)
{
    if (!viewClass)
        return nullptr;
    CObject* object = nullptr;
    try {
        object = viewClass->CreateObject();
    } catch (...) {
        return nullptr;
    }
    auto* view = DYNAMIC_DOWNCAST(CView, object);
    // An object of a class that is not a view is deleted here, because nobody else holds it yet.
    if (!view) {
        delete object;
        return nullptr;
    }
    // The window gets a size of 800 by 600 just outside the client area, so OnInitialUpdate runs
    // with a real size. ActivateWindow later moves it into place.
    if (!view->Create(nullptr, "", WS_CHILD, CRect(-800, -600, 0, 0), this, 0)) {
        delete view;
        return nullptr;
    }
    view->ShowWindow(SW_HIDE);
    view->EnableWindow(FALSE);
    // Set before OnInitialUpdate, so code that runs inside that call already gets this view from
    // GetLastCreatedView. The hosted list takes it only afterwards.
    m_pLastView = view;
    view->OnInitialUpdate();
    m_hosted.push_back(view);
    return view;
}

CView* CQKTabManagerView::CreateNamedView(CRuntimeClass* viewClass, LPCSTR name, BOOL activate, int image)
{
    // The view is in m_hosted when AddTab runs, which AddTab needs in order to find and activate
    // it.
    CView* view = CreateHostedView(viewClass);
    if (view)
        AddTab(name, view, image, activate, TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM);
    return view;
}

int CQKTabManagerView::AddTab(LPCSTR text, CWnd* window, int image, BOOL activate, UINT mask, CPymCoolTab* strip)
{
    if (!strip)
        strip = m_pStrip.get();
    if (!strip)
        return 0;
    const CString name = text ? text : "";
    // One pass finds the highest number in use for the name and the tab, if there is one, that
    // still has the bare name.
    int highest = 0;
    int bare = -1;
    for (int i = 0; i < strip->GetItemCount(); ++i) {
        const int number = NumberFor(strip->GetItemText(i), name);
        if (number == 0)
            bare = i;
        highest = std::max(highest, number);
    }
    CString label = name;
    // With tabs "K" and "K:3", the bare one becomes "K:4" and the new one "K:5". With "K:1" and
    // "K:2" nothing is renamed and the new tab is "K:3".
    if (bare >= 0) {
        CString renamed;
        renamed.Format("%s:%i", name.GetString(), ++highest);
        strip->SetItemText(bare, renamed);
    }
    if (bare >= 0 || highest > 0)
        label.Format("%s:%i", name.GetString(), highest + 1);
    // Text and item data are put into the mask whatever the caller passed, since other methods
    // find the window through the item data.
    const int index = strip->InsertItem(mask | TCIF_TEXT | TCIF_PARAM, strip->GetItemCount(), label, image,
                                        reinterpret_cast<LPARAM>(window));
    if (activate) {
        // The window's place is looked up in m_hosted, so a window that was not put there first
        // gets its tab selected but is not shown here.
        auto it = std::find(m_hosted.begin(), m_hosted.end(), window);
        if (it != m_hosted.end())
            ActivateTab(static_cast<int>(it - m_hosted.begin()));
        strip->SetCurSel(index);
    }
    // The new count may have reached two, which brings the strip up and shrinks the area of the
    // shown window.
    UpdateTabStrip(kViewStyleTabsShown);
    return 0;
}

int CQKTabManagerView::AttachWindow(CWnd* window, LPCSTR text)
{
    if (!window)
        return 0;
    // The window must be a child of this view before AddTab activates it, because ActivateWindow
    // moves it in this view's client coordinates.
    window->SetParent(this);
    m_pLastView = DYNAMIC_DOWNCAST(CView, window);
    m_hosted.push_back(window);
    AddTab(text, window, -1, TRUE, TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM);
    return 1;
}

int CQKTabManagerView::ActivateTab(int index)
{
    if (index < 0 || index >= static_cast<int>(m_hosted.size()))
        return 0;
    // The strip is touched only when its selection differs; the window is activated in either
    // case.
    if (m_pStrip && m_pStrip->GetCurSel() != index)
        m_pStrip->SetCurSel(index);
    ActivateWindow(m_hosted[static_cast<size_t>(index)]);
    return 1;
}

int CQKTabManagerView::ActivateWindowByPointer(CWnd* window)
{
    if (!m_pStrip)
        return 0;
    // Searches by item data, so the caller needs no index. A window without a tab gives 0 and
    // leaves the shown one as it is.
    for (int i = 0; i < m_pStrip->GetItemCount(); ++i) {
        if (m_pStrip->GetItemData(i) == reinterpret_cast<LPARAM>(window)) {
            m_pStrip->SetCurSel(i);
            ActivateWindow(window);
            return 1;
        }
    }
    return 0;
}

void CQKTabManagerView::ActivateWindow(CWnd* window)
{
    // The old window is disabled as well as hidden, so it cannot take input while another tab is
    // shown. Activating the window that is already shown skips this step.
    if (m_nActiveIndex >= 0 && m_nActiveIndex < static_cast<int>(m_hosted.size())) {
        CWnd* old = m_hosted[static_cast<size_t>(m_nActiveIndex)];
        if (old != window && ::IsWindow(old->m_hWnd)) {
            old->EnableWindow(FALSE);
            old->ShowWindow(SW_HIDE);
        }
    }
    if (!window || !::IsWindow(window->m_hWnd))
        return;
    window->EnableWindow(TRUE);
    window->ShowWindow(SW_SHOW);
    window->SetFocus();
    auto it = std::find(m_hosted.begin(), m_hosted.end(), window);
    // Becomes -1 for a window outside the hosted list, while m_pActiveWnd still points to it.
    m_nActiveIndex = it == m_hosted.end() ? -1 : static_cast<int>(it - m_hosted.begin());
    m_pActiveWnd = window;
    if (auto* frame = DYNAMIC_DOWNCAST(CPageFrameBase, GetParentFrame()); frame)
        if (auto* view = DYNAMIC_DOWNCAST(CView, window))
            frame->SetActiveView(view, TRUE);
    // A hidden window is not resized by LayoutStrip, so it has to be fitted to the present area
    // when it comes up.
    CRect rect = GetDrawRect();
    window->MoveWindow(&rect);
}

CRect CQKTabManagerView::GetTabArea()
{
    CRect rect;
    GetClientRect(&rect);
    // The strip takes room only while it is shown. With a client height of 600 and a strip of 24,
    // the area is 24 to 600 with tabs on top and 0 to 576 with tabs below.
    if (m_pStrip && (m_dwViewStyle & kViewStyleTabsShown)) {
        const int height = m_pStrip->GetIdealHeight();
        if (m_dwViewStyle & kViewStyleTabsTop)
            rect.top += height;
        else
            rect.bottom -= height;
    }
    return rect;
}

CRect CQKTabManagerView::GetDrawRect()
{
    CRect rect = GetTabArea();
    ExcludeTitleStrip(rect);
    return rect;
}

void CQKTabManagerView::LayoutStrip()
{
    if (!m_pStrip || !::IsWindow(m_pStrip->m_hWnd))
        return;
    CRect client;
    GetClientRect(&client);
    const int height = m_pStrip->GetIdealHeight();
    if (m_dwViewStyle & kViewStyleTabsTop)
        m_pStrip->MoveWindow(client.left, client.top, client.Width(), height);
    else
        m_pStrip->MoveWindow(client.left, client.bottom - height, client.Width(), height);
    // The title strip is placed in the area the tabs leave, and then the active window gets what
    // remains after both.
    LayoutTitleStrip(GetTabArea());
    if (m_pActiveWnd && ::IsWindow(m_pActiveWnd->m_hWnd)) {
        CRect rect = GetDrawRect();
        m_pActiveWnd->MoveWindow(&rect);
    }
}

void CQKTabManagerView::OnSize(UINT nType, int cx, int cy)
{
    CPageViewBase::OnSize(nType, cx, cy);
    LayoutStrip();
}

int CQKTabManagerView::CloseTab(int index)
{
    if (index < 0 || index >= static_cast<int>(m_hosted.size()))
        return 0;
    CWnd* window = m_hosted[static_cast<size_t>(index)];
    // The frame must let go of the view before it is destroyed, or it would keep a pointer to a
    // window that is gone.
    if (window == m_pActiveWnd) {
        m_pActiveWnd = nullptr;
        if (auto* frame = DYNAMIC_DOWNCAST(CPageFrameBase, GetParentFrame()))
            frame->SetActiveView(nullptr, FALSE);
    }
    // The strip item and the list entry go together, so that later indices still match in both.
    if (m_pStrip)
        m_pStrip->DeleteItem(index);
    m_hosted.erase(m_hosted.begin() + index);
    // Closing tab 1 while tab 3 is active makes the active index 2. Closing the active tab leaves
    // -1, and choosing a successor is the caller's task.
    if (m_nActiveIndex == index)
        m_nActiveIndex = -1;
    else if (m_nActiveIndex > index)
        --m_nActiveIndex;
    if (::IsWindow(window->m_hWnd))
        window->DestroyWindow();
    return 1;
}

int CQKTabManagerView::CloseActiveTab()
{
    if (!m_pStrip)
        return 0;
    // With a single tab left there is no neighbour to go to, so the view tells itself by message
    // and returns 0.
    if (m_pStrip->GetItemCount() < 2) {
        CloseTab(0);
        SendMessage(WM_USER + 20, 0, 0);
        UpdateTabStrip(kViewStyleTabsShown);
        return 0;
    }
    const int selected = m_pStrip->GetCurSel();
    if (selected < 0 || !CloseTab(selected))
        return 1;
    // Goes to the left neighbour: after closing tab 2, tab 1 comes up. After closing tab 0, the
    // tab that moved into its place is taken.
    const int next = selected > 0 ? selected - 1 : 0;
    m_pStrip->SetCurSel(next);
    if (DYNAMIC_DOWNCAST(CView, reinterpret_cast<CWnd*>(m_pStrip->GetItemData(next)))) {
        ActivateTab(next);
        UpdateTabStrip(kViewStyleTabsShown);
        return 1;
    }
    m_pStrip->SetCurSel(-1);
    return 0;
}

void CQKTabManagerView::MoveHostedWindowsTo(CQKTabManagerView* other)
{
    if (!other || other == this)
        return;
    // Read before the windows move, because the index is needed at the end to select the same page
    // in the other view.
    const int selected = m_pStrip ? m_pStrip->GetCurSel() : -1;
    // This view forgets its active window first, so that its layout no longer moves a window that
    // belongs to the other view.
    m_nActiveIndex = -1;
    m_pLastView = nullptr;
    m_pActiveWnd = nullptr;
    if (auto* frame = DYNAMIC_DOWNCAST(CPageFrameBase, GetParentFrame()))
        frame->SetActiveView(nullptr, FALSE);
    std::vector<CWnd*> moving;
    // The list is emptied before the windows are handed over. The strip keeps its items until the
    // loop ends, because the tab texts are read from it.
    moving.swap(m_hosted);
    for (size_t i = 0; i < moving.size(); ++i)
        other->AttachWindow(moving[i], m_pStrip ? m_pStrip->GetItemText(static_cast<int>(i)) : CString());
    if (m_pStrip)
        m_pStrip->DeleteAllItems();
    UpdateTabStrip(kViewStyleTabsShown);
    // The moved tabs stand at the end of the other strip. If tab 1 of 3 was selected and the other
    // view had 2 tabs, the index is 1 + 5 - 3 = 3. Without a selection, -1 changes nothing and the
    // last window attached stays active.
    other->ActivateTab(selected >= 0 ? selected + other->GetStrip()->GetItemCount() - static_cast<int>(moving.size())
                                     : -1);
}

int CQKTabManagerView::SetTabText(CWnd* window, LPCSTR text)
{
    // Finds the tab by its window and sets the text as given, without the numbering that AddTab
    // does.
    return m_pStrip && m_pStrip->SetItemTextByData(reinterpret_cast<LPARAM>(window), text) ? 1 : 0;
}

// The flags are requests and not the new state: the top bit flips the side of the strip, and the
// shown bit works out the visibility from the tab count.
void CQKTabManagerView::UpdateTabStrip(int flags)
{
    if (!m_pStrip)
        return;
    if (flags & kViewStyleTabsTop) {
        m_dwViewStyle ^= kViewStyleTabsTop;
        // The side lives in the bits 0xF0000 of the strip style, so they are cleared first:
        // 0x20000 goes with tabs on top, 0x80000 with tabs below.
        DWORD style = m_pStrip->GetStripStyle() & ~0xF0000u;
        m_pStrip->SetStripStyle(style | ((m_dwViewStyle & kViewStyleTabsTop) ? 0x20000u : 0x80000u));
        m_pStrip->Invalidate();
    }
    if (flags & kViewStyleTabsShown) {
        const bool shown = m_pStrip->GetItemCount() >= 2;
        if (shown)
            m_dwViewStyle |= kViewStyleTabsShown;
        else
            m_dwViewStyle &= ~kViewStyleTabsShown;
        m_pStrip->EnableWindow(shown);
        m_pStrip->ShowWindow(shown ? SW_SHOW : SW_HIDE);
        m_pStrip->Invalidate();
    }
    if (::IsWindow(m_hWnd))
        LayoutStrip();
}

int CQKTabManagerView::OnTabSelChange(int index, int code)
{
    CWnd* window = m_pStrip ? reinterpret_cast<CWnd*>(m_pStrip->GetItemData(index)) : nullptr;
    // Tabs whose window is not a view are not switched or closed through this path.
    if (!DYNAMIC_DOWNCAST(CView, window))
        return 0;
    if (code == kCoolTabDoubleClick && std::exchange(m_bClickTail, false))
        return 1;  // the click that chose the tab, which its -1 activated
    if (code == kCoolTabDoubleClick) {
        // The last tab cannot be closed by a double click.
        if (m_pStrip->GetItemCount() < 2)
            return 0;
        CPageFrameBase* frame = GetActivePageFrame();
        if (frame) {
            const PageInfo& page = frame->GetPageInfo();
            const int id = page.GetTemplateId();
            // On these pages a double click does not close a tab. Split pages are exempt for
            // groups 1 to 20 only.
            if (id == -1 || id == 30066 || (id == kSplitPageTemplateId && page.m_nGroup >= 1 && page.m_nGroup <= 20))
                return 0;
        }
        return CloseActiveTab();
    }
    ActivateTab(index);
    LoadTitleStripToolBar();
    return 1;
}

LRESULT CQKTabManagerView::OnStripChange(WPARAM wParam, LPARAM lParam)
{
    auto* notify = reinterpret_cast<CoolTabNotify*>(lParam);
    // A message without notify data counts as a plain selection.
    const int code = notify ? notify->code : kCoolTabSelect;
    // Hovers carry the tab's item, not its index.
    if (code == kCoolTabHover)
        return 0;
    const int index = static_cast<int>(wParam);
    if (index < 0)
        return 0;
    // A click sends -1 then -2 for its tab; only a double click's lone -2
    // asks to close it.
    const int clicked = std::exchange(m_nClickedIndex, code == kCoolTabSelect ? index : -1);
    // A click on tab 2 stores 2 with its first notice, so the second one for tab 2 sets the flag.
    // The exchange has then put back -1, so one more double-click notice no longer matches and
    // goes on to the close request.
    m_bClickTail = code == kCoolTabDoubleClick && clicked == index;
    return OnTabSelChange(index, code);
}

void CQKTabManagerView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar != VK_ADD && nChar != VK_SUBTRACT)
        CPageViewBase::OnKeyDown(nChar, nRepCnt, nFlags);
    if (!m_pStrip)
        return;
    const int count = m_pStrip->GetItemCount();
    int current = m_pStrip->GetCurSel();
    // Wraps at both ends: with 3 tabs, + on tab 2 goes to 0 and - on tab 0 goes to 2.
    if (count > 0 && nChar == VK_ADD)
        current = current + 1 >= count ? 0 : current + 1;
    else if (count > 0 && nChar == VK_SUBTRACT)
        current = current - 1 < 0 ? count - 1 : current - 1;
    if (nChar == VK_ADD || nChar == VK_SUBTRACT)
        m_pStrip->SetCurSel(current);
    m_pStrip->Invalidate();
    // Takes the same way as a click on the strip. The notify may live on the stack because
    // SendMessage returns after the handling, and an index of -1 is dropped by OnStripChange.
    CoolTabNotify notify{-1, m_pStrip.get()};
    SendMessage(CoolTabChangeMessage(), static_cast<WPARAM>(current), reinterpret_cast<LPARAM>(&notify));
}

void CQKTabManagerView::SerializeHostedPage(CArchive& ar, CWnd* window)
{
    if (ar.IsStoring()) {
        // The class name goes first, since ReadHostedPage needs it to create the view that then
        // reads the rest. Loading is done there and not here.
        ar << CString(window->GetRuntimeClass()->m_lpszClassName);
        window->Serialize(ar);
        return;
    }
}

void CQKTabManagerView::ReadHostedPage(CArchive& ar, const CString& name)
{
    CString className;
    ar >> className;
    // A page of a class the program does not have cannot be read past:
    // its part has no length. The page then opens with its defaults.
    CRuntimeClass* viewClass = CRuntimeClass::FromName(className);
    // A view class without a create function could not be made from its name, so it is refused
    // like an unknown one.
    if (!viewClass || !viewClass->IsDerivedFrom(RUNTIME_CLASS(CView)) || !viewClass->m_pfnCreateObject)
        AfxThrowArchiveException(CArchiveException::badClass);
    if (CView* view = CreateNamedView(viewClass, name, FALSE, -1))
        view->Serialize(ar);
}

void CQKTabManagerView::Serialize(CArchive& ar)
{
    CPageViewBase::Serialize(ar);
    if (ar.IsStoring()) {
        // Style as int, then one presence byte, then the strip: the loading branch reads the same
        // widths in the same order.
        ar << static_cast<int>(m_dwViewStyle);
        ar << static_cast<BYTE>(m_pStrip ? 1 : 0);
        // Every tab but the current one, each with its page.
        if (m_pStrip)
            m_pStrip->Serialize(ar);
        return;
    }
    int style = 0;
    BYTE present = 0;
    ar >> style >> present;
    m_dwViewStyle = static_cast<DWORD>(style);
    if (!present)
        return;
    if (m_pStrip) {
        m_pStrip->Serialize(ar);
        return;
    }
    // Without a strip of its own the pages are read past the same way.
    CPymCoolTab reader;
    reader.Serialize(ar);
}

LRESULT CQKTabManagerView::OnStripRightUp(WPARAM wParam, LPARAM lParam)
{
    auto* notify = reinterpret_cast<CoolTabNotify*>(lParam);
    // The value is a tab index or the code for the empty area; the menu opens for the latter only.
    const int event = static_cast<int>(wParam);
    // A right click on another tab selects it first.
    if (notify && event != notify->code && event >= 0)
        OnTabSelChange(event, kCoolTabSelect);
    if (event != kCoolTabEmptyArea)
        return 0;
    return ShowStripMenu();
}

int CQKTabManagerView::ShowStripMenu()
{
    CPageFrameBase* frame = GetActivePageFrame();
    if (!frame || frame->GetPageInfo().GetTemplateId() != kSplitPageTemplateId)
        return 0;
    CMenu menu;
    if (!menu.LoadMenu(10114))
        return 0;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return 0;
    // The submenu goes in as a bare handle at position 2, the same position that is removed again
    // below.
    if (CMenu* insert = BuildInsertContentMenu())
        popup->InsertMenu(2, MF_POPUP | MF_BYPOSITION, reinterpret_cast<UINT_PTR>(insert->GetSafeHmenu()), "插入内容");
    if (m_dwViewStyle & kViewStyleTabsTop)
        popup->CheckMenuItem(kTabsOnTopCommand, MF_BYCOMMAND | MF_CHECKED);
    CPoint cursor;
    ::GetCursorPos(&cursor);
    // The choice is returned and not sent to the window, so the command for the tab side can be
    // handled here and the others passed on to the frame. 0 means the menu was dismissed.
    const UINT command = popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
    // The copy of the unit menu stays with the table; take it out before the
    // loaded menu goes.
    popup->RemoveMenu(2, MF_BYPOSITION);
    if (command == kTabsOnTopCommand) {
        UpdateTabStrip(kViewStyleTabsTop);
        if (m_pActiveWnd)
            m_pActiveWnd->Invalidate();
    } else if (command != 0) {
        frame->SendMessage(WM_COMMAND, command, 0);
    }
    return 1;
}
