/*
 * Lists information titles for the page's current stock and opens a chosen one elsewhere. Titles
 * arrive either from ProcessCommData, which parses the answer to the request built by
 * GatherRequests, or from a caller of ShowTitleList; both fill m_list and m_lines, and a row's
 * item data is its index into m_lines. RecordOfLine turns a row back into a full record, which
 * RequestData, AddToFavorites and DeleteSelected build on. A change of stock in ApplyStock drops
 * the titles, so the stock has to be set before its titles are shown.
 */
#include "info/views/ViewInfoIndex.h"

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "comm/local/InfoServiceParts.h"
#include "core/FileReplace.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/HostLinks.h"
#include "draw/base/OwnerKeys.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/base/QKBase.h"
#include "frames/QKChildFrame.h"
#include "frames/WindowPermission.h"
#include "info/InfoPaths.h"
#include "info/views/DlgQuenlorDataBrowse.h"
#include "info/views/ViewInfo.h"
#include "platform/base/Archive.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/HeaderCtrl.h"
#include "platform/controls/Menu.h"
#include "platform/controls/MessageBox.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinApp.h"

namespace {

constexpr int kViewKind = 105;
constexpr UINT kListMessage = WM_USER + 10;
constexpr WPARAM kListOpen = 515;
constexpr WPARAM kListPressed = 24;
constexpr int kCaptionHeight = 20;
constexpr int kAdd = 1;
constexpr int kRemove = 2;
constexpr int kShowPurpose = 1;
constexpr int kDeletePurpose = 3;
constexpr int kItemMode = 4;
constexpr const char* kRecentFavorites = "最近收藏.fav";
constexpr const char* kModuleFile = "ViewInfoIndex";

// Falls back to the given colour when the public data is absent or has no item for the id, so the
// page can be painted without it.
COLORREF PublicColor(int id, COLORREF fallback)
{
    CPublicData* data = GetPublicData();
    CColorItem* item = data ? data->GetColorItem(id) : nullptr;
    return item ? item->m_crColor : fallback;
}

CFont* PublicFont(int id)
{
    CPublicData* data = GetPublicData();
    return data ? data->FontOf(id) : nullptr;
}

CQKChildFrame* ActiveFrame() { return dynamic_cast<CQKChildFrame*>(GetActivePageFrame()); }

void LogError(int line, const char* text) { WriteErrorLog(MODULE_PROGRAM, kModuleFile, line, text); }

bool IsInfoChannelTree(const CString& file)
{
    return file.CompareNoCase("secrettree.ini") == 0 || file.CompareNoCase("baseinfotree.ini") == 0;
}

// The file's name without its folder and extension.
CString FileStem(const CString& path)
{
    // With neither separator present both searches give -1, so the name starts at 0 and the path
    // is taken whole. A dot at position 0 is not treated as an extension: "最近收藏.fav" gives "最近收藏",
    // while ".fav" stays as it is.
    CString name = path.Mid(std::max(path.ReverseFind('\\'), path.ReverseFind('/')) + 1);
    const int dot = name.ReverseFind('.');
    return dot > 0 ? name.Left(dot) : name;
}


}  // namespace

IMPLEMENT_DYNCREATE(CViewInfoIndex, CViewCutPage)

BEGIN_MESSAGE_MAP(CViewInfoIndex, CViewCutPage)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(kListMessage, OnListMessage)
    ON_NOTIFY(NM_RCLICK, kInfoIndexListId, OnListRightClick)
    ON_WM_LBUTTONDBLCLK()
    ON_REGISTERED_MESSAGE(RWM_INFO_MODULE_OPERATE, OnInfoModuleOperate)
END_MESSAGE_MAP()

CViewInfoIndex::CViewInfoIndex()
    : m_strKeyFormat(kInfoKeyAfterHours), m_strCaption("历史信息地雷"), m_ownerKey(RegisterOwnerKey(this))
{
}

// The key registered in the constructor is sent with this page's requests and compared in
// ProcessCommData, so it has to stay registered for the page's whole life.
CViewInfoIndex::~CViewInfoIndex() { ReleaseOwnerKey(m_ownerKey); }

// --- the list -------------------------------------------------------------------------

void CViewInfoIndex::CreateList()
{
    // Makes repeated calls harmless: an existing list is kept, and without a page window nothing
    // is created. ShowTitleList and OnInitialUpdate both rely on this, and callers test
    // m_list.m_hWnd afterwards because creation can fail.
    if (::IsWindow(m_list.m_hWnd) || !::IsWindow(m_hWnd))
        return;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS |
                        LVS_OWNERDRAWFIXED | LVS_ALIGNLEFT | LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER;
    m_list.SetStyleKind(21);
    if (!m_list.Create(style, CRect(0, 0, 10, 10), this, kInfoIndexListId))
        return;
    ColourList();
    if (CHeaderCtrl* header = m_list.GetHeaderCtrl())
        if (CFont* font = PublicFont(2014))
            header->SetFont(font);
    LayoutContent(RECT{}, -1);
}

// The row background and text background get the same colour, so no differing band shows behind
// the text. Without public data the list is yellow on black.
void CViewInfoIndex::ColourList()
{
    if (!::IsWindow(m_list.m_hWnd))
        return;
    const COLORREF back = PublicColor(83, RGB(0, 0, 0));
    m_list.SetBkColor(back);
    m_list.SetTextBkColor(back);
    m_list.SetTextColor(PublicColor(84, RGB(255, 255, 0)));
    if (CFont* font = PublicFont(2009))
        m_list.SetFont(font);
}

void CViewInfoIndex::OnInitialUpdate()
{
    CViewCutPage::OnInitialUpdate();
    CreateList();
}

int CViewInfoIndex::ChangeStock(const PageStockRecord* record, int lookUp, int redraw, int c, int minute)
{
    const int result = CViewCutPage::ChangeStock(record, lookUp, redraw, c, minute);
    // A stock can be set before the page had its initial update; the list is made here so that
    // ApplyStock finds it.
    if (!::IsWindow(m_list.m_hWnd))
        OnInitialUpdate();
    // A record with market 0 and an empty code names no stock and leaves the page's stock and
    // titles as they are. Either part alone is enough to apply it.
    if (record && (record->m_code.m_wMarket != 0 || !record->m_code.GetCode().IsEmpty()))
        ApplyStock(record->m_code);
    return result;
}

// Makes the code the page's stock, keeping m_stock, the context block and the caption name in
// step. Titles, date groups and the current title belong to the old stock, so they go when the
// stock differs; applying the same stock again keeps them. A code the program cannot find is still
// accepted, with an empty name.
void CViewInfoIndex::ApplyStock(const StockCode& code)
{
    if (!m_stock || !IsSameStock(&*m_stock, &code)) {
        m_lines.clear();
        m_groups.clear();
        m_current.reset();
        if (::IsWindow(m_list.m_hWnd))
            m_list.DeleteAllItems();
    }
    m_stock = code;
    m_context.m_code = code;
    const CStockInfo* stock = FindStockByCode(&code, FALSE);
    m_strStockName = stock ? stock->GetName() : CString();
    if (::IsWindow(m_hWnd))
        Invalidate();
}

void CViewInfoIndex::OnDraw(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, RGB(48, 48, 48));
    if (!m_stock)
        return;
    CFont* font = PublicFont(2014);
    CFont* old = font ? pDC->SelectObject(font) : nullptr;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(192, 192, 192));
    const CString text = m_strCaption + " [" + m_strStockName + "]";
    CRect caption = m_captionRect;
    pDC->DrawText(text, &caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The device context gets its former font back, since the public font is shared and must not
    // stay selected after drawing.
    if (old)
        pDC->SelectObject(old);
}

// Places the caption strip at the top of the draw area and the list below it. Both parameters are
// ignored, so callers pass an empty rectangle and -1. The caption rectangle is set even before the
// list exists, because OnDraw uses it.
void CViewInfoIndex::LayoutContent(RECT, int)
{
    if (!::IsWindow(m_hWnd))
        return;
    CRect area;
    GetDrawRect(&area);
    m_captionRect = CRect(area.left, area.top, area.right, area.top + kCaptionHeight);
    if (!::IsWindow(m_list.m_hWnd))
        return;
    // The list's own scroll bar lies outside the page.
    CRect list(area.left, m_captionRect.bottom, area.right + ::GetSystemMetrics(SM_CXVSCROLL) + 2, area.bottom);
    m_list.MoveWindow(&list);
    // The 20 pixels taken off roughly cancel the part that hangs over the page's edge. With a 17
    // pixel scroll bar and an area 300 wide, the list is 319 wide and the column 299, which just
    // fits the visible part.
    if (m_list.GetHeaderCtrl() && m_list.GetHeaderCtrl()->GetItemCount() > 0)
        m_list.SetColumnWidth(0, list.Width() - 20);
    if (!m_list.IsWindowVisible()) {
        m_list.ShowWindow(SW_SHOW);
        Invalidate();
    }
}

void CViewInfoIndex::OnSize(UINT nType, int cx, int cy)
{
    CViewCutPage::OnSize(nType, cx, cy);
    LayoutContent(RECT{}, -1);
}

// Stores the caption, the view kind and the context block, and must read them in that same order.
// The context is read into a local record first, so that the page's own context is not overwritten
// by a stock that is then refused; caption and kind are taken over in either case.
void CViewInfoIndex::SerializeLayout(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_strCaption << static_cast<int32_t>(m_nViewKind);
        m_context.Serialize(ar);
        return;
    }
    int32_t kind = 0;
    ar >> m_strCaption >> kind;
    m_nViewKind = kind;
    PageStockRecord context;
    context.Serialize(ar);
    // The page shows the stored stock; one the program does not know leaves
    // the page's own.
    if (context.m_code.m_wMarket != 0 && FindStockByCode(&context.m_code, FALSE))
        ChangeStock(&context, 1, 1, 0, 0);
}

// Empties the rows and m_lines together, since the rows' item data points into m_lines. It leaves
// m_groups alone, which matters because ProcessCommData passes m_groups to ShowTitleList as the
// source of the new rows.
void CViewInfoIndex::EmptyList()
{
    if (::IsWindow(m_list.m_hWnd))
        m_list.DeleteAllItems();
    m_lines.clear();
}

// Replaces the whole list with the titles of the given sources and remembers the key format, file
// and request parts that RecordOfLine later writes into titles without a stored path. The current
// title must not point into m_lines, because the list is emptied before it is copied. Null texts
// count as empty.
void CViewInfoIndex::ShowTitleList(const char* title, char ynFlag, const InfoTitleRecord* current,
                                   const std::vector<InfoRecord>* stored,
                                   const std::vector<const InfoTitleRecord*>* titles,
                                   const std::vector<InfoDateGroup>* groups, const char* keyFormat,
                                   const char* recordFile, const char* part3, const char* part4)
{
    // strchr also finds the terminating zero of its string, hence the extra test for '\0'. Another
    // character, such as the '-' passed within this class, leaves the flag from an earlier call in
    // force.
    if (std::strchr("YyNn", ynFlag) && ynFlag != '\0')
        m_ynFlag = ynFlag;
    CreateList();
    if (!::IsWindow(m_list.m_hWnd))
        return;
    EmptyList();
    m_strKeyFormat = keyFormat ? keyFormat : "";
    if (current)
        m_current = *current;
    else
        m_current.reset();
    m_strRecordFile = recordFile ? recordFile : "";
    m_fileParts = {part3 ? part3 : "", part4 ? part4 : ""};
    // The column is inserted once and survives later fills. Its width here is provisional, at
    // least 20 pixels; LayoutContent at the end sets the final one.
    if (!m_list.GetHeaderCtrl() || m_list.GetHeaderCtrl()->GetItemCount() == 0) {
        CRect area;
        GetDrawRect(&area);
        m_list.InsertColumn(0, "标题列表", LVCFMT_LEFT, std::max(20, area.Width() - 30));
    }
    CString caption = title ? title : "";
    // A missing title is made from the stock's name, as in "<name>-信息地雷". This is the window's
    // text; the caption drawn in the page comes from m_strCaption.
    if (caption.IsEmpty() && m_stock)
        caption.Format("%s-信息地雷", m_strStockName.GetString());
    SetWindowText(caption);
    FillInfoTitleList(m_list, m_lines, InfoTitleSources{stored, titles, groups}, m_current ? &*m_current : nullptr,
                      kModuleFile);
    LayoutContent(RECT{}, -1);
}

// --- requests and answers ---------------------------------------------------------------

int CViewInfoIndex::GatherRequests(CStockInfo**, BYTE serial, short* count, int, CPtrArray*, CPtrArray* requests,
                                   CWordArray* lengths)
{
    // The count is cleared before any early return, so a caller that gets 0 back also reads a
    // count of 0.
    if (count)
        *count = 0;
    if (!requests || !lengths)
        return 0;
    // A page that has no stock yet takes the one in its context block or the default, but not
    // before it sits in a frame. ApplyStock has to run first, as the request below reads m_stock.
    if (!m_stock) {
        if (!GetPageFrame())
            return 0;
        const CStockInfo* stock = FindStockOrDefault(&m_context.m_code, FALSE);
        if (!stock)
            return 0;
        ApplyStock(stock->m_code);
        LayoutContent(RECT{}, -1);
    }
    const std::vector<uint8_t> request = BuildInfoFileRequest(&*m_stock, serial, 0x0502, kInfoKeyAfterHours,
                                                              m_ownerKey, nullptr, "", "", kInfoPathFile);
    if (request.empty())
        return 0;
    if (!AddRequestPacket(request, requests, lengths))
        return 0;
    if (count)
        *count = 1;
    return 1;
}

// Accepts an answer when it is complete, carries this page's owner key, belongs to the current
// request, has type 0x0501 or 0x0502 and names the page's stock. Whatever fails one of these goes
// to the base class, so a late answer for the previous stock cannot fill the list. Returns -2 for
// events that carry no data and -1 once the answer was taken up here.
int CViewInfoIndex::ProcessCommData(WPARAM wParam, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    if (!event || event->m_nEvent != COMM_EVENT_DATA)
        return -2;
    const uint8_t* packet = event->m_pData;
    if (event->m_nState != COMM_DATA_COMPLETE || !packet || event->m_nTotal < kInfoAnswerData)
        return CViewCutPage::ProcessCommData(wParam, lParam);
    uint16_t type = 0;
    uint32_t owner = 0;
    StockCode stock{};
    // The fields are copied out of the byte buffer instead of read through a cast pointer, as the
    // packet need not be aligned for them: type at 0, owner key at 4, stock from 8.
    std::memcpy(&type, packet, 2);
    std::memcpy(&owner, packet + 4, 4);
    std::memcpy(&stock, packet + 8, sizeof stock);
    if (owner != m_ownerKey || !IsAnswerForCurrentRequest(packet, event->m_nTotal) ||
        (type != 0x0501 && type != 0x0502) || !m_stock || !IsSameStock(&stock, &*m_stock))
        return CViewCutPage::ProcessCommData(wParam, lParam);
    std::vector<InfoDateGroup> groups;
    // An answer that cannot be parsed still counts as handled, and the titles already shown stay.
    if (!ParseInfoListAnswer(kViewKind, event, nullptr, &groups, false))
        return -1;
    // The groups move into the member before the list is filled, because OnListMessage hands
    // m_groups on when a title is opened, long after this call has returned.
    m_groups = std::move(groups);
    ShowTitleList(nullptr, '-', nullptr, nullptr, nullptr, &m_groups, kInfoKeyAfterHours, kInfoPathFile, "", "");
    return -1;
}

// Asks the active frame for the companion page that serves the given purpose. The query record can
// live on the stack because SendMessage returns only after the frame has handled it. The answer is
// a window pointer carried in the result; zero or a window of another class ends up as null, so
// callers have to test it.
CViewInfo* CViewInfoIndex::GetInfoBrowerView(int purpose)
{
    CQKChildFrame* frame = ActiveFrame();
    if (!frame || !::IsWindow(frame->m_hWnd)) {
        LogError(__LINE__, "CViewInfoIndex::GetInfoBrowerView() Error1");
        return nullptr;
    }
    InfoModuleOperateRecord query;
    query.sender = m_hWnd;
    query.request = kInfoModuleQuery;
    query.operation = kInfoCompanionQuery;
    query.parameter = purpose;
    query.messageId = 0;
    query.kind = 0;
    const LRESULT answer = frame->SendMessage(RWM_INFO_MODULE_OPERATE, 0, reinterpret_cast<LPARAM>(&query));
    return dynamic_cast<CViewInfo*>(reinterpret_cast<CWnd*>(answer));
}

// Goes from a row to its record through the item data, not the row number: DeleteSelected removes
// rows without shrinking m_lines, so the two differ after a deletion. A stored record is returned
// untouched, with its own stock and path. A title from an answer gets the page's stock and a path
// entry built from the texts kept by ShowTitleList. A negative row, as from a search without a
// hit, gives nothing.
std::optional<InfoRecord> CViewInfoIndex::RecordOfLine(int line) const
{
    if (line < 0 || line >= m_list.GetItemCount())
        return std::nullopt;
    const auto index = static_cast<size_t>(m_list.GetItemData(line));
    if (index >= m_lines.size())
        return std::nullopt;
    InfoRecord record = m_lines[index].record;
    if (!m_lines[index].stored) {
        if (m_stock)
            record.stock = *m_stock;
        CopyToGbkField(record.treeLine, sizeof record.treeLine,
                       MakeInfoTreeLine(m_strKeyFormat, m_fileParts[0], m_fileParts[1], m_strRecordFile).GetString(),
                       false);
    }
    return record;
}

// Fetches the selected title's text for the companion page. It does nothing while m_current is
// unset, which is the case after a fresh answer until a title has been opened.
void CViewInfoIndex::RequestData()
{
    CQKChildFrame* frame = ActiveFrame();
    if (!frame || !::IsWindow(frame->m_hWnd) || !::IsWindow(m_list.m_hWnd) || !m_current)
        return;
    CViewInfo* companion = GetInfoBrowerView(kShowPurpose);
    if (!companion || !::IsWindow(companion->m_hWnd))
        return;
    CString empty;
    // The companion is blanked before the row is looked up, so an old text does not stay visible
    // when nothing is selected or while the new one is on its way.
    companion->ShowContent(empty, -1, nullptr);
    const int line = m_list.GetNextItem(-1, LVNI_SELECTED);
    const std::optional<InfoRecord> record = RecordOfLine(line);
    if (!record)
        return;
    const std::array<CString, 4> parts = SplitInfoTreeField(record->treeLine, sizeof record->treeLine);
    // The request carries the companion's owner key rather than this page's, since the text is
    // meant for the companion; ProcessCommData here would pass such an answer on.
    const std::vector<uint8_t> request = BuildInfoFileRequest(&record->stock, NextRequestSerial(0), 0x0503, parts[0],
                                                              companion->GetOwnerKey(), &record->title, parts[1],
                                                              parts[2], parts[3]);
    if (request.empty())
        return;
    // The two information channel trees add 4 to the base flag 1, and a yes flag adds 8. So
    // "secrettree.ini" with 'Y' sends 13, and another file with 'N' sends 1.
    UINT flags = IsInfoChannelTree(parts[3]) ? 5 : 1;
    if (m_ynFlag == 'Y' || m_ynFlag == 'y')
        flags += 8;
    frame->SendAuto(request.data(), static_cast<int>(request.size()), flags, 0);
}

// --- messages ---------------------------------------------------------------------------

LRESULT CViewInfoIndex::OnListMessage(WPARAM wParam, LPARAM lParam)
{
    // A press in the list makes this page the frame's focused view, because the click goes to the
    // list window and not to the page.
    if (wParam == kListPressed) {
        if (CQKChildFrame* frame = GetPageFrame())
            frame->SetFocusedView(this);
        return 0;
    }
    if (wParam != kListOpen)
        return 0;
    const auto index = static_cast<size_t>(lParam);
    if (index >= m_lines.size())
        return -1;
    const InfoIndexLine& line = m_lines[index];
    // Remembering the opened title is what lets RequestData run later.
    m_current = line.record.title;
    std::vector<const InfoTitleRecord*> items;
    InfoMineSource source;
    source.caption = kInfoKeyAfterHours;
    source.current = &line.record.title;
    source.stock = m_stock ? &*m_stock : nullptr;
    source.groups = &m_groups;
    source.texts = {CString(), CString(), CString(), kInfoPathFile};
    if (line.stored) {
        // A stored title keeps its own path entry.
        source.texts = SplitInfoTreeField(line.record.treeLine, sizeof line.record.treeLine);
        source.stock = &line.record.stock;
        source.groups = nullptr;
        // The source holds pointers to the local vector and to the entry in m_lines, so both must
        // stay unchanged until OpenInfoItem has returned.
        items.push_back(&line.record.title);
        source.items = &items;
    }
    OpenInfoItem(this, source, 0, kItemMode);
    return -1;
}

// The list's double click (after it opened the title) is no chart's.
void CViewInfoIndex::OnLButtonDblClk(UINT, CPoint) {}

// A right click on the list brings the page's menu where it was pressed.
void CViewInfoIndex::OnListRightClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    CPoint point;
    ::GetCursorPos(&point);
    // The cursor position is in screen coordinates and is converted to the page's own before the
    // menu is built.
    ScreenToClient(&point);
    BuildContextMenu(0, point.x, point.y);
}

LRESULT CViewInfoIndex::OnInfoModuleOperate(WPARAM wParam, LPARAM)
{
    // Shows an empty list but passes the present key format, file and parts back in, so they
    // outlast the clearing. The current title is dropped with the rows.
    if (wParam == kInfoIndexEmpty)
        ShowTitleList(nullptr, '-', nullptr, nullptr, nullptr, nullptr, m_strKeyFormat, m_strRecordFile,
                      m_fileParts[0], m_fileParts[1]);
    return 0;
}

// --- the menu -------------------------------------------------------------------------

bool CViewInfoIndex::HasSelection() const
{
    return ::IsWindow(m_list.m_hWnd) && m_list.GetSelectedCount() > 0;
}

// Judges by the first row alone whether the list came from a stored file. An empty list counts as
// not stored, which keeps deletion disabled.
bool CViewInfoIndex::ListsStoredFile() const
{
    if (!::IsWindow(m_list.m_hWnd) || m_list.GetItemCount() == 0)
        return false;
    const auto index = static_cast<size_t>(m_list.GetItemData(0));
    return index < m_lines.size() && m_lines[index].stored;
}

void CViewInfoIndex::BuildContextMenu(int, int x, int y)
{
    CQKChildFrame* frame = GetPageFrame();
    CMenu menu;
    if (!frame || !menu.LoadMenu(kInfoIndexMenu))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    frame->SetFocusedView(this);
    // The general permission check runs first, and the states that depend on the selection are set
    // after it. Adding needs a selection; deleting also needs a list from a stored file.
    CheckWindowPermission(popup, this, FALSE);
    const UINT selection = HasSelection() ? MF_ENABLED : MF_GRAYED;
    popup->EnableMenuItem(ID_INFO_INDEX_ADD, MF_BYCOMMAND | selection);
    popup->EnableMenuItem(ID_INFO_INDEX_DELETE,
                          MF_BYCOMMAND | (HasSelection() && ListsStoredFile() ? MF_ENABLED : MF_GRAYED));
    TrackPageMenu(*popup, x, y);
}

// Handles the three list commands ahead of the usual routing and enables them by the same
// conditions as the context menu. Returning TRUE ends the routing, so the base class does not see
// these commands.
BOOL CViewInfoIndex::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (nID == ID_INFO_INDEX_ADD || nID == ID_INFO_INDEX_DELETE || nID == ID_INFO_INDEX_SELECT_ALL) {
        if (nCode == CN_UPDATE_COMMAND_UI) {
            auto* ui = static_cast<CCmdUI*>(pExtra);
            if (!ui)
                return FALSE;
            const bool enable = nID == ID_INFO_INDEX_SELECT_ALL ||
                                (HasSelection() && (nID == ID_INFO_INDEX_ADD || ListsStoredFile()));
            ui->Enable(enable ? TRUE : FALSE);
            return TRUE;
        }
        if (nCode == CN_COMMAND) {
            if (nID == ID_INFO_INDEX_ADD)
                AddToFavorites();
            else if (nID == ID_INFO_INDEX_DELETE)
                DeleteSelected();
            else
                SelectAll();
            return TRUE;
        }
    }
    return CViewCutPage::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Appends the selected records to the recent favourites file. With three rows chosen and one that
// cannot be kept, the failure message appears, the information lists are still told of the file
// because two were kept, and the success message is left out. With none kept, the lists are not
// told.
void CViewInfoIndex::AddToFavorites()
{
    if (!ActiveFrame() || !HasSelection())
        return;
    const CString path = GetFavoritesFolder() + kRecentFavorites;
    int chosen = 0;
    int kept = 0;
    // The search starts after the given row, so -1 begins at the top, and it returns -1 when no
    // selected row is left.
    for (int line = m_list.GetNextItem(-1, LVNI_SELECTED); line >= 0; line = m_list.GetNextItem(line, LVNI_SELECTED)) {
        const std::optional<InfoRecord> record = RecordOfLine(line);
        if (!record)
            continue;
        ++chosen;
        const std::array<CString, 4> parts = SplitInfoTreeField(record->treeLine, sizeof record->treeLine);
        // Kept when written now or already in the favourites.
        if (AppendInfoRecord(&record->title, &record->stock, parts[0], parts[1], parts[2], parts[3], path) ||
            IsInfoRecordInFile(record->title, path))
            ++kept;
    }
    if (chosen == 0)
        return;
    if (kept < chosen) {
        ::MessageBoxA(m_hWnd, "加入资讯收藏夹失败!", "提示", MB_ICONWARNING);
        if (kept == 0)
            return;
    }
    TellInformationLists(this, InfoModuleEntry{"我的收藏", FileStem(path), 5, path}, kAdd);
    if (kept == chosen)
        ::MessageBoxA(m_hWnd, "成功加入资讯收藏夹!", "提示", MB_ICONWARNING);
}

// Deletes by rewriting the file with the rows that are not selected, after the user has confirmed.
// The order matters: rows leave the list only once the file has been replaced.
void CViewInfoIndex::DeleteSelected()
{
    if (!HasSelection() || !ListsStoredFile())
        return;
    if (::MessageBoxA(m_hWnd, "是否删除这些数据?", "提示", MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    std::vector<uint8_t> bytes;
    std::vector<int> removed;
    for (int line = 0; line < m_list.GetItemCount(); ++line) {
        if (m_list.GetItemState(line, LVIS_SELECTED) & LVIS_SELECTED) {
            removed.push_back(line);
            continue;
        }
        if (const std::optional<InfoRecord> record = RecordOfLine(line)) {
            // The file is a plain sequence of InfoRecord structures, so the raw bytes of the
            // remaining records are joined without header or separator. Two remaining rows give
            // twice the structure's size.
            const auto* raw = reinterpret_cast<const uint8_t*>(&*record);
            bytes.insert(bytes.end(), raw, raw + sizeof *record);
        }
    }
    // The list is written whole and renamed over the old one; a file that
    // cannot be written leaves the list as it was.
    if (!ReplaceFileContent(m_strRecordFile.GetString(), bytes.data(), bytes.size()))
        return;
    // Rows are deleted from the bottom up, because a deletion shifts the rows below it. With rows
    // 1 and 3 removed, deleting 1 first would turn the old row 3 into row 2.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        m_list.DeleteItem(*it);
    // The companion may still show the text of a deleted title, so it is blanked.
    if (CViewInfo* companion = GetInfoBrowerView(kDeletePurpose); companion && ::IsWindow(companion->m_hWnd)) {
        CString empty;
        companion->ShowContent(empty, -1, nullptr);
    }
    // If the focused row was among the deleted ones, the search can give -1, and the first row is
    // then selected.
    const int focused = m_list.GetNextItem(-1, LVNI_FOCUSED);
    if (m_list.GetItemCount() > 0)
        m_list.SetItemState(std::max(focused, 0), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Records are left in the file, so its entry in the information lists stays. What follows
    // applies when the last record has gone.
    if (!bytes.empty())
        return;
    // The folder in the path decides under which heading the entry is removed: a file below
    // "Favorites" belongs to 我的收藏, another to 我的检索. Both separators are looked for.
    const bool favourites = m_strRecordFile.Find("Favorites\\") >= 0 || m_strRecordFile.Find("Favorites/") >= 0;
    TellInformationLists(this,
                         InfoModuleEntry{favourites ? "我的收藏" : "我的检索", FileStem(m_strRecordFile), 5,
                                         m_strRecordFile},
                         kRemove);
    ClearInfoFile(m_strRecordFile, true);
}

void CViewInfoIndex::SelectAll()
{
    if (!::IsWindow(m_list.m_hWnd))
        return;
    for (int line = 0; line < m_list.GetItemCount(); ++line)
        m_list.SetItemState(line, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.Invalidate();
}
