/*
 * Hosts one detail table at a time and decides which kind of table a stock's request gets. The
 * kind number is fitted to the stock, index or not, and then picks the grid class, the caption and
 * the other table a right click offers. CreateGrid drops the old table before it builds the one
 * for the new request. A right click does not switch tables itself: it sends the parent window an
 * F1 or F2 key press, and SetDetailKindForKey holds the rule that turns such a key into a kind.
 */
#include "pages/TableBaseWndDetail.h"

#include "grid/detail/GridTableDetailBase.h"
#include "grid/table/QKGridTable.h"
#include "pages/PageFrameBase.h"
#include "platform/controls/Menu.h"

namespace {

constexpr UINT kKeyF1 = 112;
constexpr UINT kKeyF2 = 113;

// The detail tables of the report library, by kind.
const char* DetailGridClass(int32_t kind)
{
    // Kind 100 has no table and falls to the default, as does every number outside 97 to 104;
    // CreateGrid then has no class to build.
    switch (kind) {
    case 97:
    case 99: return "CGridTrendDetail";
    case 98: return "CGridSpread";
    case 101: return "CGridTechDetail";
    case 102:
    case 103: return "CGridMajorIndexDetail";
    case 104: return "CGridHisBuySellOrder";
    default: return nullptr;
    }
}

}  // namespace

bool IsSecuritiesIndexType(uint16_t marketType)
{
    const int low = marketType & 0xF;
    // The top digit must be 1, the second not 0 and the last 0 or 0xE: 0x1100 and 0x120E pass,
    // while 0x1000 fails on its second digit and 0x1101 on its last.
    return (marketType & 0xF000) == 0x1000 && (marketType & 0x0F00) != 0 && (low == 0 || low == 0xE);
}

void NormalizeDetailKind(ReportRequestParam& request)
{
    int32_t& kind = request.kind;
    // 144 is left alone for every stock, so it must be tested before the range rules, which would
    // turn it into 97 or 102.
    if (kind == 144)
        return;
    const bool inRange = kind >= 97 && kind <= 104;
    // An index keeps 101 to 103, turns 98 into its counterpart 103 and everything else into 102,
    // so 97, 99 and 104 all end as 102.
    if (IsSecuritiesIndexType(request.stock.m_wMarket)) {
        if (kind == 98)
            kind = 103;
        else if (!(kind >= 101 && kind <= 103))
            kind = 102;
    } else if (!inRange || kind == 100 || kind == 102) {
        // Another stock cannot keep the index kinds: 102 becomes 97 and 103 becomes 98. Kinds 97,
        // 98, 99, 101 and 104 pass through unchanged.
        kind = 97;
    } else if (kind == 103) {
        kind = 98;
    }
}

CString DetailKindCaption(int32_t kind)
{
    switch (kind) {
    case 97: return "成交明细";
    case 98: return "分价表";
    case 99: return "一分钟成交明细";
    case 101: return "日线成交明细";
    case 102: return "大盘一分钟成交明细";
    case 103: return "大盘五分钟成交明细";
    case 104: return "买卖盘明细";
    default: return CString();
    }
}

BOOL SetDetailKindForKey(ReportRequestParam* request, UINT key)
{
    if (!request || request->kind == 144)
        return FALSE;
    const bool index = IsSecuritiesIndexType(request->stock.m_wMarket);
    const int32_t kind = request->kind;
    // From these kinds F1 leads to the daily table 101, for an index too; from any other kind it
    // gives 102 for an index and 97 otherwise. F2 ignores the present kind.
    const bool chartKind = kind == 36 || kind == 101 || kind == 105;
    if (key == kKeyF2)
        request->kind = index ? 103 : 98;
    else if (key == kKeyF1)
        request->kind = chartKind ? 101 : index ? 102 : 97;
    else
        NormalizeDetailKind(*request);
    return TRUE;
}

IMPLEMENT_DYNCREATE(CTableBaseWndDetail, CTableBaseWnd)

BEGIN_MESSAGE_MAP(CTableBaseWndDetail, CTableBaseWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

int CTableBaseWndDetail::OnCreate(LPCREATESTRUCT cs)
{
    // The base window must exist before the tab settings are cleared; -1 makes the creation of the
    // window fail.
    if (CTableBaseWnd::OnCreate(cs) == -1)
        return -1;
    m_tabsShown = 0;
    m_tabSetFlags = 0;
    return 0;
}

CQKGridTable* CTableBaseWndDetail::CreateGrid(const ReportRequestParam& request, ReportTabRecord* record,
                                              const CString& name)
{
    DestroyGrid();
    const char* className = DetailGridClass(request.kind);
    // A kind without a class gives a null grid; the cast below then yields null too, and the frame
    // step is skipped. The frame data is set before InstallGrid takes the table over.
    std::unique_ptr<CQKGridTable> grid = className ? NewGridOfClass(className) : nullptr;
    // The table chooses its panels by the page frame it stands in.
    if (auto* detail = dynamic_cast<CGridTableDetailBase*>(grid.get()))
        if (const auto* frame = DYNAMIC_DOWNCAST(CPageFrameBase, GetParentFrame()))
            detail->SetPageFrame({frame->GetPageTemplateId(), frame->GetPageGroup(), frame->IsMultiViewFrame() != FALSE});
    if (!InstallGrid(std::move(grid)))
        return nullptr;
    // A detail table sets up its own columns for its stock: no column sets.
    m_grid->SetSettingsName(name);
    // The request is set on the installed table, and the tab record, if there is one, gets the
    // same request so that the two agree. The pointer returned stays owned by m_grid and ends with
    // the next CreateGrid.
    m_grid->SetRequestParam(request);
    if (record)
        record->request = request;
    Invalidate();
    return m_grid.get();
}

CString CTableBaseWndDetail::GetTabCaption(ReportRequestParam& request)
{
    // This changes the caller's request as well: an index asked for with kind 97 comes back as
    // 102, and the caption is that of 102.
    NormalizeDetailKind(request);
    return DetailKindCaption(request.kind);
}

int CTableBaseWndDetail::ShowDetail(const ReportRequestParam* request, int, int, int, int flag)
{
    if (!request)
        return 0;
    if (flag)
        ShowReport(request, nullptr, 1);
    return 1;
}

ReportTabRecord* CTableBaseWndDetail::ResetAndSelect(const CString& name, const ReportRequestParam& request,
                                                     int* index)
{
    ClearTabs(FALSE);
    return SelectOrAddTab(name, request, index, nullptr);
}

BOOL CTableBaseWndDetail::OtherViewOf(const ReportRequestParam& request, CString* caption, UINT* key)
{
    // Each caption must name the table that SetDetailKindForKey gives for the key set beside it:
    // kind 101 with F2 leads to 103 for an index and to 98 otherwise. On FALSE both outputs stay
    // untouched.
    switch (request.kind) {
    case 97:
    case 99:
        *caption = "分价表";
        *key = kKeyF2;
        return TRUE;
    case 98:
        *caption = "成交明细";
        *key = kKeyF1;
        return TRUE;
    case 101:
        *caption = IsSecuritiesIndexType(request.stock.m_wMarket) ? "大盘五分钟成交明细" : "分价表";
        *key = kKeyF2;
        return TRUE;
    case 102:
        *caption = "大盘五分钟成交明细";
        *key = kKeyF2;
        return TRUE;
    case 103:
        *caption = "大盘一分钟成交明细";
        *key = kKeyF1;
        return TRUE;
    default: return FALSE;
    }
}

void CTableBaseWndDetail::OnTabRightButton(WPARAM wParam, CoolTabNotify* notify)
{
    CTableBaseWnd::OnTabRightButton(wParam, notify);
    const ReportTabRecord* record = GetCurrentRecord();
    CWnd* parent = GetParent();
    CString caption;
    UINT key = 0;
    if (!record || !parent || !OtherViewOf(record->request, &caption, &key))
        return;
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 1, caption);
    CPoint cursor;
    ::GetCursorPos(&cursor);
    // TPM_RETURNCMD makes the call return the chosen item's id instead of sending a command; 0
    // means that the menu was closed without a choice.
    const int choice =
        static_cast<int>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, cursor.x, cursor.y, this));
    menu.DestroyMenu();
    if (choice == 1)
        parent->SendMessage(WM_KEYDOWN, key, 0);
}
