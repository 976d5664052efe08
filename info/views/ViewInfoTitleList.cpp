// The information view's list mode: a list of information titles over the
// content (text window or browser); a double click opens a title and shows
// its content, Enter and Escape switch between list and content.

#include "info/views/ViewInfo.h"

#include <algorithm>

#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "draw/base/HostLinks.h"
#include "draw/base/PublicData.h"
#include "frames/QKChildFrame.h"
#include "info/InfoPaths.h"
#include "platform/controls/Menu.h"
#include "pages/PageFrameBase.h"
#include "controls/PymListCtrlBase.h"

namespace {

constexpr const char* kModuleFile = "ViewInfo";
// Menu resource that BuildContextMenu loads while the list part is active.
constexpr UINT kTextMenu = 7003;

// Falls back to the given colour when the public data or the colour entry is missing, so the list
// stays readable without a colour table.
COLORREF PublicColor(int id, COLORREF fallback)
{
    CPublicData* data = GetPublicData();
    CColorItem* item = data ? data->GetColorItem(id) : nullptr;
    return item ? item->m_crColor : fallback;
}

// Matches two tree file names regardless of case. OpenTitle uses the result to pick the first
// SendAuto number: 5 for these files, 1 for others.
bool IsInfoChannelTree(const CString& file)
{
    return file.CompareNoCase("secrettree.ini") == 0 || file.CompareNoCase("baseinfotree.ini") == 0;
}

CQKChildFrame* ActiveFrame() { return dynamic_cast<CQKChildFrame*>(GetActivePageFrame()); }

}  // namespace

// Can be called again at no cost: a live list window is kept and reported as success. False means
// the view has no window yet or the list could not be created, and m_pTitleList then holds no new
// list.
bool CViewInfo::CreateTitleList()
{
    if (m_pTitleList && ::IsWindow(m_pTitleList->m_hWnd))
        return true;
    if (!::IsWindow(m_hWnd))
        return false;
    auto list = std::make_unique<CPymListCtrlBase>();
    // Kind 21: a double click sends this view WM_USER+10 515 with the line.
    list->SetStyleKind(21);
    // WS_VISIBLE is left out, so the new list stays hidden until something shows it. Single
    // selection fits OpenTitle, which takes one line index.
    const DWORD style = WS_CHILD | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                        LVS_OWNERDRAWFIXED | LVS_ALIGNLEFT | LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER;
    if (!list->Create(style, CRect(0, 0, 10, 10), this, kInfoTitleListId)) {
        WriteErrorLog(MODULE_PROGRAM, kModuleFile, __LINE__, "title list not made");
        return false;
    }
    CRect client;
    GetClientRect(&client);
    // One column carries the whole line. A client width of 300 gives 280, while a width of 15
    // would give a negative number and is raised to 20.
    list->InsertColumn(0, "标题列表", LVCFMT_LEFT, std::max(20, client.Width() - 20));
    // Ownership passes to the view only now, so each failure above destroys the half-made list.
    // ColourTitleList works on m_pTitleList and therefore has to come after the move.
    m_pTitleList = std::move(list);
    ColourTitleList();
    return true;
}

void CViewInfo::ColourTitleList()
{
    if (!m_pTitleList || !::IsWindow(m_pTitleList->m_hWnd))
        return;
    const COLORREF back = PublicColor(83, RGB(0, 0, 0));
    m_pTitleList->SetBkColor(back);
    m_pTitleList->SetTextBkColor(back);
    m_pTitleList->SetTextColor(PublicColor(84, RGB(255, 255, 0)));
    if (CPublicData* data = GetPublicData())
        if (CFont* font = data->FontOf(2009))
            m_pTitleList->SetFont(font);
}

// Tells which part is active from the view's own flags, not from the Windows focus.
// BuildContextMenu relies on it to choose a menu.
bool CViewInfo::IsTitleListFocused() const
{
    return m_bListMode && !m_bContentFocused && m_pTitleList && ::IsWindow(m_pTitleList->m_hWnd);
}

// Switches the view into list mode, then fills the list if the sources hold anything. The key
// format and request texts are kept because OpenTitle needs them later to ask for the content of a
// line that is not a stored record.
void CViewInfo::ShowTitleList(const char* title, const InfoTitleRecord* current, const InfoTitleSources& sources,
                              const char* keyFormat, const std::array<CString, 3>& requestTexts,
                              const StockCode* stock)
{
    if (!CreateTitleList())
        return;
    m_bListMode = true;
    m_nTabMode = 0;
    m_bContentFocused = false;
    m_pTitleList->DeleteAllItems();
    m_pTitleList->SetFocus();
    m_strKeyFormat = keyFormat ? keyFormat : "";
    if (current)
        m_currentTitle = *current;
    else
        m_currentTitle.reset();
    m_requestTexts = requestTexts;
    if (sources.Any()) {
        const CStockInfo* found = stock ? FindStockOrDefault(stock, FALSE) : nullptr;
        // A stock that was named but cannot be found ends the fill here; the view is still laid
        // out in list mode, with the list emptied above.
        if (stock && !found) {
            Layout();
            return;
        }
        // Takes the code from the stock table's entry. With no stock given the member becomes
        // empty, and OpenTitle then falls back to the page's current stock.
        m_titleStock = found ? std::optional<StockCode>(found->m_code) : std::nullopt;
        CString caption = title ? title : "";
        if (caption.IsEmpty() && found)
            caption.Format("%s-资讯信息", found->GetName().GetString());
        m_strPageTitle = caption;
        m_titleLines.clear();
        // m_titleLines is filled along with the control, since OpenTitle looks up a record by the
        // row number of the double click.
        FillInfoTitleList(*m_pTitleList, m_titleLines, sources, m_currentTitle ? &*m_currentTitle : nullptr,
                          kModuleFile);
    }
    Layout();
    CPageFrameBase::RefreshMainTitle();
}

LRESULT CViewInfo::OnTitleListMessage(WPARAM wParam, LPARAM lParam)
{
    if (wParam != CPymListCtrlBase::kDoubleClickCode)
        return 0;
    // A negative row turns into a huge size_t here, so the range check in OpenTitle rejects it as
    // well.
    return OpenTitle(static_cast<size_t>(lParam));
}

LRESULT CViewInfo::OpenTitle(size_t index)
{
    if (index >= m_titleLines.size())
        return -1;
    CQKChildFrame* frame = ActiveFrame();
    if (!frame || !::IsWindow(frame->m_hWnd))
        return -1;
    // A copy, so the record stays intact for the request even if a call below refills
    // m_titleLines.
    const InfoTitleLine line = m_titleLines[index];
    m_currentTitle = line.record.title;
    CString waiting = "数据传输中,请稍候...";
    // The waiting text goes up before the request is sent, so it cannot overwrite an answer.
    ShowContent(waiting, 0, nullptr);
    std::array<CString, 4> parts;
    StockCode stock{};
    if (line.stored) {
        // A stored record names its own path entry and stock.
        parts = SplitInfoTreeField(line.record.treeLine, sizeof line.record.treeLine);
        stock = line.record.stock;
    } else {
        // Other lines carry no path of their own and use what ShowTitleList stored: the key format
        // first, then the three request texts in order.
        parts[0] = m_strKeyFormat;
        parts[1] = m_requestTexts[0];
        parts[2] = m_requestTexts[1];
        parts[3] = m_requestTexts[2];
        if (!m_titleStock)
            if (const CStockInfo* page = GetCurStockInfo(0))
                m_titleStock = page->m_code;
        if (m_titleStock)
            stock = *m_titleStock;
    }
    const std::vector<uint8_t> request = BuildInfoFileRequest(&stock, NextRequestSerial(0), 0x0503, parts[0],
                                                              m_ownerKey, &line.record.title, parts[1], parts[2],
                                                              parts[3]);
    if (!request.empty())
        frame->SendAuto(request.data(), static_cast<int>(request.size()), IsInfoChannelTree(parts[3]) ? 5 : 1, 0);
    if (m_pTitleList && ::IsWindow(m_pTitleList->m_hWnd))
        m_pTitleList->SetFocus();
    return -1;
}

void CViewInfo::ToggleListPart()
{
    if (!m_bListMode)
        return;
    // Flipped before Layout and the focus choice, as the code below goes by the new value: list,
    // browser window or text window.
    m_bContentFocused = !m_bContentFocused;
    Layout();
    CWnd* shown = nullptr;
    if (!m_bContentFocused)
        shown = m_pTitleList.get();
    else if (m_bHtmlShown)
        shown = GetBrowserWindow();
    else
        shown = m_pText;
    if (shown && ::IsWindow(shown->m_hWnd))
        shown->SetFocus();
}

void CViewInfo::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (m_bListMode) {
        // In list mode the double click is used up here and does not reach the base class.
        ToggleListPart();
        return;
    }
    CViewCutPage::OnLButtonDblClk(nFlags, point);
}

int CViewInfo::OnNotify(WPARAM code, LPARAM param)
{
    const int result = CViewCutPage::OnNotify(code, param);
    // Runs after the base class for each notification, so changed public colours or fonts reach
    // the list without testing the code.
    ColourTitleList();
    return result;
}

void CViewInfo::OnTitleListRightClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    CPoint point;
    ::GetCursorPos(&point);
    // The cursor position is in screen coordinates, while BuildContextMenu is called here with
    // coordinates of this view.
    ScreenToClient(&point);
    BuildContextMenu(0, point.x, point.y);
}

void CViewInfo::BuildContextMenu(int request, int x, int y)
{
    if (!IsTitleListFocused()) {
        CViewCutPage::BuildContextMenu(request, x, y);
        return;
    }
    CMenu menu;
    if (!menu.LoadMenu(kTextMenu))
        return;
    // The popup belongs to the local menu, so it has to be tracked before menu goes out of scope.
    if (CMenu* popup = menu.GetSubMenu(0))
        TrackPageMenu(*popup, x, y);
}
