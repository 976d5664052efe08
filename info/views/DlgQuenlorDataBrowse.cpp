/*
 * Lists information titles and shows the chosen one's text, either as a page's child dialog or as
 * one program-wide window. Choosing a row leads to ShowItem, which sends a request through the
 * active page frame; the answer comes back through OnCommData, which passes it to TakeContent for
 * text or OpenAttachmentData for an attachment. The owner key ties requests to their answers, and
 * m_pCurrentItem and m_attachments carry what is needed from one to the other. RecalcLayout stacks
 * list, title line with tool bar, and content, and the sizes are kept in the program's profile
 * between runs. OpenInfoItem makes or reuses the program-wide window held in g_browser.
 */
#include "info/views/DlgQuenlorDataBrowse.h"

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/DrawHelpers.h"
#include "draw/base/OwnerKeys.h"
#include "draw/base/PublicData.h"
#include "frames/DataWindowList.h"
#include "frames/QKChildFrame.h"
#include "info/InfoAttachmentFile.h"
#include "info/InfoLinkHooks.h"
#include "info/InfoPaths.h"
#include "info/InfoServiceRequest.h"
#include "info/InfoServiceUser.h"
#include "info/views/InfoServiceSend.h"
#include "info/views/ViewInfo.h"
#include "platform/base/FileReplace.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/MessageBox.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinApp.h"
#include "controls/ToolBarEx2.h"

namespace {

// Its pages' information command links come to the browser.
const bool g_browserTest =
    (SetInfoBrowserTest([](CWnd* window) { return dynamic_cast<CDlgQuenlorDataBrowse*>(window) != nullptr; }), true);

constexpr const char* kProfileSection = "信息地雷";
// The profile key of one layout number and the value used when the profile does not have it.
struct ProfileValue {
    const char* key;
    int fallback;
};
constexpr std::array<ProfileValue, 8> kProfileValues = {{{"PosInfoMineTopLeftX", 135},
                                                         {"PosInfoMineTopLeftY", 24},
                                                         {"sizeInfoMineCX", 500},
                                                         {"sizeInfoMineCY", 528},
                                                         {"sizeTopCtrlCX", 500},
                                                         {"sizeTopCtrlCY", 100},
                                                         {"sizeBottomCtrlCX", 500},
                                                         {"sizeBottomCtrlCY", 398}}};
// Indexes kProfileValues, m_savedLayout and the values written by SaveLayout alike; all three must
// keep this order.
enum { kLeft, kTop, kWidth, kHeight, kListWidth, kListHeight, kContentWidth, kContentHeight };

// Width kept free at the right end of the title line for the tool bar.
constexpr int kToolStrip = 112;
constexpr WPARAM kListSelected = 21;
constexpr WPARAM kListAttachment = 22;
constexpr WPARAM kListTemplateQuery = 30872;
constexpr UINT kFrameCommandOrder = 29122;
// Compared with the whole lParam of a key message. A pressed key puts its repeat count and scan
// code there, so this exact value (count 4096, scan code 0) marks a key message sent by the
// program.
constexpr LPARAM kWizardKey = 0x1000;

// Serves as the constructor's slot: filled before the window is made and emptied when it goes, so
// null means that there is no browser.
CDlgQuenlorDataBrowse* g_browser = nullptr;

// Null when no page is active or the active one is of another class; callers must test it.
CQKChildFrame* ActiveFrame() { return dynamic_cast<CQKChildFrame*>(GetActivePageFrame()); }

COLORREF PublicColor(int id, COLORREF fallback)
{
    CPublicData* data = GetPublicData();
    CColorItem* item = data ? data->GetColorItem(id) : nullptr;
    return item ? item->m_crColor : fallback;
}

// May be null, and then the controls keep the font they have. The callers only borrow the font and
// do not delete it.
CFont* InfoFont()
{
    CPublicData* data = GetPublicData();
    return data ? data->FontOf(2009) : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgQuenlorDataBrowse, CPymBaseDialog)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(CPymListCtrlBase::kListMessage, OnListMessage)
    ON_MESSAGE(kGapMovedMessage, OnGapMoved)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
    ON_REGISTERED_MESSAGE(RWM_HTML_MSG_CLICKURL, OnClickUrl)
    ON_NOTIFY(LVN_COLUMNCLICK, IDC_INFO_MINE_LIST, OnColumnClick)
END_MESSAGE_MAP()

CDlgQuenlorDataBrowse::CDlgQuenlorDataBrowse(CWnd* parent, CDlgQuenlorDataBrowse** slot, const InfoTitleRecord* current,
                                             UINT templateId, int listShown)
    : CPymBaseDialog(templateId, parent),
      m_templateId(templateId),
      m_listShown(listShown),
      m_pSlot(slot),
      m_ownerKey(RegisterOwnerKey(this))
{
    m_savedLayout.fill(-1);
    // The record is copied, so the caller's may go away once the constructor returns; m_pPreselect
    // points to the copy.
    if (current) {
        m_preselectCopy = *current;
        m_pPreselect = &m_preselectCopy;
    }
    m_list.SetCustomBitmap(IDB_INFO_MINE_ITEMS);
    // Filled ahead of Create, since OnInitDialog runs inside Create and code called from there may
    // already ask for the browser.
    if (slot) {
        *slot = this;
        SetOwnerLink(slot);
    }
    // Only the page form registers here; the program-wide one is registered by OpenInfoItem once
    // its window exists.
    if (templateId == IDD_INFO_MINE_PAGE)
        RegisterDataWindow(this);
    // Modeless from the start: the window is made at once.
    if (!Create(templateId, parent) && slot && *slot == this)
        *slot = nullptr;
}

CDlgQuenlorDataBrowse::~CDlgQuenlorDataBrowse()
{
    // Serves both forms, whether the constructor or OpenInfoItem did the registering.
    UnregisterDataWindow(this);
    ReleaseOwnerKey(m_ownerKey);
}

void CDlgQuenlorDataBrowse::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_INFO_MINE_LIST, m_list);
    DDX_Control(pDX, IDC_INFO_MINE_TITLE, m_title);
}

// --- set-up and layout -----------------------------------------------------------

BOOL CDlgQuenlorDataBrowse::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    if (m_templateId == IDD_INFO_MINE_PAGE) {
        // Takes away the two styles that hide the header or make it dead to clicks: OnColumnClick
        // needs a header that can be clicked.
        m_list.ModifyStyle(LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER, LVS_SINGLESEL);
    } else {
        // The template's child window becomes a framed top-level one that can be sized, minimized
        // and maximized.
        ModifyStyle(WS_CHILD, WS_POPUP | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    }
    // The saved layout and the flag must be ready before MoveWindow, because the WM_SIZE it sends
    // runs RecalcLayout, which takes the saved list height once and clears the flag.
    LoadSavedLayout();
    m_firstLayout = 1;
    MoveWindow(m_savedLayout[kLeft], m_savedLayout[kTop], m_savedLayout[kWidth], m_savedLayout[kHeight]);

    // The star texts of the rights levels, padded to 10 bytes each.
    std::map<uint32_t, CString>& levels = RightsLevelTable();
    // The table is shared by the program and filled anew with the same texts for each browser.
    // Each key is a single bit, doubled for every further star.
    levels.clear();
    levels[0x00800000] = "★        ";
    levels[0x01000000] = "★★      ";
    levels[0x02000000] = "★★★    ";
    levels[0x04000000] = "★★★★  ";
    levels[0x08000000] = "★★★★★";

    m_list.SetStyleKind(21);
    const COLORREF back = PublicColor(83, RGB(0, 0, 0));
    // Cell and text background get the same colour, or the texts would stand in boxes of another
    // shade.
    m_list.SetBkColor(back);
    m_list.SetTextBkColor(back);
    m_list.SetTextColor(PublicColor(84, RGB(255, 255, 0)));
    if (CFont* font = InfoFont()) {
        m_list.SetFont(font);
        m_title.SetFont(font);
    }
    // The selection stays visible while the focus is in the content pane, and single selection
    // keeps one row matched to the shown text.
    m_list.ModifyStyle(0, LVS_SINGLESEL | LVS_SHOWSELALWAYS);

    auto* content = new CViewInfo;
    // Only a placeholder; the RecalcLayout at the end of this method gives the view its place.
    CRect rect(0, 0, 10, 10);
    // A view deletes itself when its window goes, also when creation fails.
    if (content->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, this, IDC_INFO_MINE_CONTENT, nullptr)) {
        // Set only after creation worked, so elsewhere a null m_pContent means that there is no
        // pane.
        m_pContent = content;
        m_pContent->SetBrowserMode(0);
        m_pContent->RemoveItemTabs();
    }
    auto toolBar = std::make_unique<CToolBarEx2>();
    if (toolBar->CreateEx2(this, IDR_INFO_MINE_TOOLS, WS_CHILD | WS_VISIBLE | CBRS_TOP)) {
        toolBar->SetDlgCtrlID(0xE800);
        m_toolBar = std::move(toolBar);
        EnableTool(ID_INFO_MINE_OPEN_BROWSER, false);
    }
    m_tracker.SetOwner(this);
    m_tracker.SetFirstWindow(&m_list);
    if (m_pContent)
        m_tracker.SetSecondWindow(m_pContent);
    m_tracker.SetOrientation(2);
    // The layout run by MoveWindow came before the view and the tool bar existed, so they are
    // placed now.
    RecalcLayout();
    return TRUE;
}

void CDlgQuenlorDataBrowse::LoadSavedLayout()
{
    CWinApp* app = AfxGetApp();
    for (size_t i = 0; i < kProfileValues.size(); ++i)
        m_savedLayout[i] = app ? static_cast<int>(app->GetProfileInt(kProfileSection, kProfileValues[i].key,
                                                                     kProfileValues[i].fallback))
                               : kProfileValues[i].fallback;
}

void CDlgQuenlorDataBrowse::SaveLayout()
{
    CWinApp* app = AfxGetApp();
    // With the list hidden its height is 0, and saving that would spoil the next start.
    if (!app || !m_listShown)
        return;
    CRect window;
    GetWindowRect(&window);
    CRect list;
    if (::IsWindow(m_list.m_hWnd))
        m_list.GetWindowRect(&list);
    CRect content;
    if (m_pContent && ::IsWindow(m_pContent->m_hWnd))
        m_pContent->GetWindowRect(&content);
    // Without content the list fills the window, and its height then says nothing about the split.
    // The height loaded at the start is written back instead: a stored 100 stays 100 though the
    // list is 480 high.
    const std::array<int, 8> values = {window.left,  window.top,
                                       window.Width(), window.Height(),
                                       list.Width(), m_contentShown ? list.Height() : m_savedLayout[kListHeight],
                                       content.Width(), content.Height()};
    for (size_t i = 0; i < values.size(); ++i)
        app->WriteProfileInt(kProfileSection, kProfileValues[i].key, values[i]);
}

int CDlgQuenlorDataBrowse::RowHeight()
{
    CClientDC dc(this);
    CFont* old = InfoFont() ? dc.SelectObject(InfoFont()) : nullptr;
    const int height = dc.GetTextExtent("A", 1).cy + 6;
    if (old)
        dc.SelectObject(old);
    return height;
}

// Stacks list, title line and content. A client of 500 by 600 with a list of 100 and a row height
// of 22 gives a title 388 wide at 100, the tool bar beside it at x 388, and content from 125 down,
// 475 high.
void CDlgQuenlorDataBrowse::RecalcLayout()
{
    // WM_SIZE can arrive during creation, before the list is bound to its window.
    if (!::IsWindow(m_hWnd) || !::IsWindow(m_list.m_hWnd))
        return;
    CRect client;
    GetClientRect(&client);
    const int h = RowHeight();
    int listHeight = 0;
    // The saved height counts once; after that the list's present height is kept, so a split moved
    // by the user survives resizing.
    if (m_firstLayout) {
        listHeight = m_savedLayout[kListHeight];
        m_firstLayout = 0;
    } else {
        CRect list;
        m_list.GetWindowRect(&list);
        listHeight = list.Height();
    }
    if (!m_contentShown)
        listHeight = client.Height();
    if (listHeight <= 0)
        listHeight = kProfileValues[kListHeight].fallback;
    if (m_listShown) {
        m_list.MoveWindow(0, 0, client.Width(), listHeight);
        m_list.ShowWindow(SW_SHOW);
    } else {
        m_list.MoveWindow(0, 0, client.Width(), 0);
        m_list.ShowWindow(SW_HIDE);
        listHeight = 0;
    }
    const int titleWidth = std::max(0, client.Width() - kToolStrip);
    m_title.MoveWindow(0, listHeight, titleWidth, h + 3);
    m_title.ShowWindow(m_contentShown ? SW_SHOW : SW_HIDE);
    if (m_toolBar && ::IsWindow(m_toolBar->m_hWnd)) {
        m_toolBar->MoveWindow(titleWidth, listHeight, kToolStrip, h + 3);
        m_toolBar->ShowWindow(m_listShown ? SW_SHOW : SW_HIDE);
    }
    if (m_pContent && ::IsWindow(m_pContent->m_hWnd)) {
        // Held at the client's bottom, so a window shorter than the list gives the content a
        // height of 0 and not a negative one.
        const int top = std::min<int>(client.bottom, listHeight + h + 3);
        m_pContent->MoveWindow(0, top, client.Width(), client.bottom - top);
        m_pContent->ShowWindow(m_contentShown ? SW_SHOW : SW_HIDE);
    }
    // Columns: the first takes what the others leave.
    CRect list;
    m_list.GetClientRect(&list);
    const int width = list.Width() - 30;
    const int n = m_columns;
    if (n == 1) {
        m_list.SetColumnWidth(0, width);
    } else if (n > 1) {
        CClientDC dc(&m_list);
        CFont* old = InfoFont() ? dc.SelectObject(InfoFont()) : nullptr;
        const int column = 12 * dc.GetTextExtent("A", 1).cx;
        if (old)
            dc.SelectObject(old);
        // With a list 500 wide, four columns and a character width of 8, the others get 96 each
        // and the first 470 - 288 = 182. The first never falls below the width of the others.
        m_list.SetColumnWidth(0, std::max(column, width - (n - 1) * column));
        for (int i = 1; i < n; ++i)
            m_list.SetColumnWidth(i, column);
    }
    // The strip that OnPaint fills moves with the title line and must be drawn again.
    Invalidate();
}

void CDlgQuenlorDataBrowse::OnSize(UINT nType, int cx, int cy)
{
    CPymBaseDialog::OnSize(nType, cx, cy);
    if (nType == SIZE_MAXIMIZED) {
        // A maximized browser stands inside the active page frame.
        if (CQKChildFrame* frame = ActiveFrame(); frame && ::IsWindow(frame->m_hWnd)) {
            CRect area;
            frame->GetWindowRect(&area);
            // The frame's rectangle is in screen coordinates, which is what a top-level window's
            // position needs.
            SetWindowPos(nullptr, area.left + 4, area.top + 2, area.Width() - 4, area.Height() - 2,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // Comes last, so the panes are fitted to the size the window ends up with.
    RecalcLayout();
}

void CDlgQuenlorDataBrowse::OnPaint()
{
    // Built before the early return: it validates the update area, and without that WM_PAINT would
    // come again and again.
    CPaintDC dc(this);
    if (!::IsWindow(m_title.m_hWnd))
        return;
    CRect title;
    m_title.GetWindowRect(&title);
    ScreenToClient(&title);
    CRect client;
    GetClientRect(&client);
    // Only the strip to the right of the title is filled, the ground behind the tool bar.
    dc.FillSolidRect(CRect(title.right, title.top, client.right, title.bottom), GetSysColor(COLOR_BTNFACE));
}

void CDlgQuenlorDataBrowse::OnDestroy()
{
    // Comes first, while the child windows still exist and can be measured.
    SaveLayout();
    // The view deletes itself along with its window, so the pointer is dropped before the children
    // are destroyed.
    m_pContent = nullptr;
    m_records.clear();
    m_attachments.clear();
    m_readMarks.clear();
    CPymBaseDialog::OnDestroy();
}

CString CDlgQuenlorDataBrowse::TitleLine() const
{
    CString text;
    if (::IsWindow(m_title.m_hWnd))
        m_title.GetWindowText(text);
    return text;
}

// --- the list ---------------------------------------------------------------------

InfoMineRecord* CDlgQuenlorDataBrowse::RecordAt(int index) const
{
    // Also takes the -1 that SelectedIndex and the selection mark give when there is no row.
    if (index < 0 || index >= m_list.GetItemCount())
        return nullptr;
    // The row holds a pointer and no copy, so the record must live as long as the row shows it.
    return reinterpret_cast<InfoMineRecord*>(m_list.GetItemData(index));
}

// A row counts only when it is both selected and focused; -1 when there is none.
int CDlgQuenlorDataBrowse::SelectedIndex() const
{
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        if (m_list.GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED) == (LVIS_SELECTED | LVIS_FOCUSED))
            return i;
    return -1;
}

void CDlgQuenlorDataBrowse::SelectItem(int index)
{
    if (index < 0 || index >= m_list.GetItemCount())
        return;
    // Raised before the selection changes, so the ShowItem that follows from it does not report
    // the item as read by the user's choice.
    m_selectedByProgram = 1;
    // Set before the item state, because ShowItem finds its row by the selection mark.
    m_list.SetSelectionMark(index);
    m_list.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(index, FALSE);
}

LRESULT CDlgQuenlorDataBrowse::OnListMessage(WPARAM wParam, LPARAM lParam)
{
    if (wParam == CPymListCtrlBase::kPressCode) {
        // A press in the list makes the view that holds this dialog the frame's active one.
        if (m_pOwnerView)
            if (CQKChildFrame* frame = ActiveFrame())
                frame->SetActiveView(dynamic_cast<CView*>(m_pOwnerView));
        return 0;
    }
    if (wParam == kListTemplateQuery)
        return static_cast<LRESULT>(m_templateId);
    if (wParam == kListAttachment && m_contentShown)
        return RequestAttachment(0, static_cast<int>(lParam));
    ShowItem(reinterpret_cast<const InfoTitleRecord*>(lParam));
    return 0;
}

void CDlgQuenlorDataBrowse::OnColumnClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
    if (column < 0)
        return;
    // Grows on demand, so a column clicked for the first time starts with flag 0.
    if (m_sortFlags.size() <= static_cast<size_t>(column))
        m_sortFlags.resize(static_cast<size_t>(column) + 1, 0);
    SortAndFillList(column, m_sortFlags[static_cast<size_t>(column)], 0);
    const uint8_t flag = m_sortFlags[static_cast<size_t>(column)];
    // Only the column clicked last keeps a direction. Two clicks on column 2 sort with 0 and then
    // 1; a click on column 0 then sorts with 0, and column 2 starts again from 0.
    std::fill(m_sortFlags.begin(), m_sortFlags.end(), 0);
    m_sortFlags[static_cast<size_t>(column)] = flag ? 0 : 1;
}

// --- showing an item ------------------------------------------------------------------

CString CDlgQuenlorDataBrowse::LoggedInUser() const
{
    return GetInfoServiceUser().account;
}

void CDlgQuenlorDataBrowse::ShowItem(const InfoTitleRecord* record)
{
    // A browser with only the list has no pane for the upgrade page, so it asks in a message box;
    // one with both shows the page in its pane.
    if (!m_mayRead) {
        if (!m_contentShown) {
            if (AfxMessageBox("您的级别不够看该资讯，是否马上提升你的级别？", MB_YESNO | MB_ICONQUESTION) == IDYES)
                RunUpgradeWizard();
            return;
        }
        if (m_listShown) {
            ShowUpgradePage(1);
            return;
        }
    }
    // Hiding the upgrade page clears the content.
    ShowUpgradePage(0);
    if (!record) {
        m_pCurrentItem = nullptr;
        return;
    }
    const int mark = m_list.GetSelectionMark();
    const InfoMineRecord* listed = RecordAt(mark);
    if (!listed) {
        m_pCurrentItem = nullptr;
        return;
    }
    // Start values for the request: the paths and the stock that the whole list shares.
    std::array<CString, 4> texts = m_texts;
    StockCode stock = m_stockCode;
    const InfoTitleRecord& item = *record;
    // A favourite can come from another list, so its own tree line and stock replace the shared
    // ones.
    if (listed->favourite) {
        texts = SplitInfoTreeField(listed->record.treeLine, sizeof listed->record.treeLine);
        stock = listed->record.stock;
        m_pCurrentItem = nullptr;
    } else {
        // Kept for TakeContent, which needs the item to part the text from its attachments. This
        // is the caller's record and not a copy, so it must still exist when the answer arrives.
        m_pCurrentItem = InfoItem::CountAttachments(item) != 0 ? record : nullptr;
    }

    // Read report and read mark of an information-service item. An item the
    // dialog selected itself was not chosen by the user: it is not reported.
    const bool service = InfoItem::IsServicePage(item);
    if (service && m_recordIndex.count(listed)) {
        // Reported only if the account asks for it and the user made the choice.
        if (GetInfoServiceUser().readReport == 1 && m_selectedByProgram == 0) {
            CString date;
            date.Format("%d", static_cast<int>(item.date));
            const CString title = item.Title();
            const CString text = Build20096Text(InfoItem::Int(item, InfoItem::kIndexNumber), date.GetString(),
                                                InfoItem::Int(item, InfoItem::kServiceNumber), title.GetString());
            DataBlock body;
            if (BuildServiceBody(text, 20096, m_ownerKey, &body) > 0)
                SendServiceBody(body, m_ownerKey);
            // Done whether or not a body was built and sent.
            body.Free();
        }
        // Used up by this item, so the user's next choice counts again.
        m_selectedByProgram = 0;
    }
    if (InfoItem::Byte(item, InfoItem::kKind) == InfoItem::kServiceItem) {
        const CString key = m_list.GetItemText(mark, 0);
        const int category = InfoItem::Int(item, InfoItem::kServiceNumber);
        // Rows already in m_readMarks are skipped, so an item opened twice is marked once. The
        // mark is kept per logged-in account.
        if (!key.IsEmpty() && !m_readMarks.count(key) && MarkItemRead(key, category, LoggedInUser()) == 1) {
            m_readMarks[key] = category;
            // Year * 10000 + month * 100 + day, so 5 March ends in 0305; such numbers compare in
            // calendar order, as the item's date does below.
            const int today = CTime::GetCurrentTime().GetYear() * 10000 + CTime::GetCurrentTime().GetMonth() * 100 +
                              CTime::GetCurrentTime().GetDay();
            // Only the row's picture changes: 3 for an item of today or later, 5 for an older one.
            m_list.SetItem(mark, 0, LVIF_IMAGE, nullptr, item.date >= today ? 3 : 5, 0, 0, 0);
        }
    }

    m_titleText = item.Title();
    if (::IsWindow(m_title.m_hWnd)) {
        m_title.SetWindowText(m_titleText);
        m_title.Invalidate();
    }
    CQKChildFrame* frame = ActiveFrame();
    // The serial and the owner key go out with the request; OnCommData accepts only an answer that
    // brings both back.
    const std::vector<uint8_t> request =
        BuildInfoFileRequest(&stock, NextRequestSerial(0), 0x0503, texts[0], m_ownerKey, &item, texts[1], texts[2],
                             texts[3]);
    if (frame && !request.empty())
        frame->SendAuto(request.data(), static_cast<int>(request.size()), 1, 0);
}

// --- answers ------------------------------------------------------------------------

LRESULT CDlgQuenlorDataBrowse::OnCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    // The header fields are read only once the packet is known to be complete and long enough to
    // hold them.
    if (!event || event->m_nState != COMM_DATA_COMPLETE || !event->m_pData || event->m_nTotal < kInfoAnswerData)
        return 0;
    const uint8_t* packet = event->m_pData;
    uint32_t owner = 0;
    std::memcpy(&owner, packet + 4, 4);
    // Answers for other windows arrive here too; these two fields pick out this browser's own.
    if (packet[2] != NextRequestSerial(0) || owner != m_ownerKey)
        return 0;
    // The length comes from the server: data that would run past the
    // packet are not taken.
    const auto data = InfoAnswerData(packet, event->m_nTotal);
    if (!data)
        return 0;
    uint16_t type = 0;
    std::memcpy(&type, packet, 2);
    // 0x0503 is the code ShowItem asked with and brings the item's text; 0x0507 brings an
    // attachment.
    if (type == 0x0507)
        OpenAttachmentData(data->data(), static_cast<uint32_t>(data->size()));
    else if (type == 0x0503 && m_pContent)
        TakeContent(data->data(), static_cast<uint32_t>(data->size()));
    return 0;
}

void CDlgQuenlorDataBrowse::TakeContent(const uint8_t* data, uint32_t length)
{
    CString text;
    SplitInfoItemText(m_pCurrentItem, data, length, text, &m_attachments, nullptr, nullptr);
    // Without a content pane the text has no place, so the item's first attachment is asked for
    // instead.
    if (!m_contentShown) {
        RequestAttachment(0, 0);
        return;
    }
    const InfoMineRecord* listed = RecordAt(SelectedIndex());
    if (listed && InfoItem::IsServicePage(listed->Title())) {
        // A page of the information service goes to a file of its own that
        // the browser pane shows; a new name each time, so no page the user
        // or an earlier run left in the folder is replaced.
        const char* extension = InfoItem::Byte(listed->Title(), InfoItem::kContentKind) == 2 ? ".mht" : ".htm";
        // The text is UTF-8 inside the program, but the page file is written as GBK.
        const std::string bytes = Utf8ToGbk(text.GetString());
        const CString path =
            WriteTemporaryInfoPage(GetFolderPath(FOLDER_HTML), "zx", extension, bytes.data(), bytes.size());
        // An empty path means that no file was written; the pane then keeps what it shows.
        if (!path.IsEmpty())
            m_pContent->ShowInfoText(path, 0);
        return;
    }
    m_pContent->ShowContent(text, -1, nullptr);
}

void CDlgQuenlorDataBrowse::OpenAttachmentData(const uint8_t* data, uint32_t length)
{
    // TakeContent may have refilled the attachments since the request, so the index is checked
    // again when the answer comes.
    if (m_attachmentIndex < 0 || m_attachmentIndex >= static_cast<int>(m_attachments.size()))
        return;
    const CString extension = AttachmentExtension(m_attachments[static_cast<size_t>(m_attachmentIndex)].Name());
    CString path;
    OpenInfoAttachment(path, data, length, extension);
}

// --- keys, mouse, closing ------------------------------------------------------------

BOOL CDlgQuenlorDataBrowse::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        const UINT key = static_cast<UINT>(pMsg->wParam);
        const bool functionKey = key >= VK_F1 && key <= VK_F12;
        // Function keys and the program's own key messages belong to the page behind the dialog,
        // not to the dialog.
        if (functionKey || pMsg->lParam == kWizardKey) {
            CQKChildFrame* frame = ActiveFrame();
            if (!frame)
                return TRUE;
            if (key == VK_F12) {
                frame->SendMessage(WM_COMMAND, kFrameCommandOrder, 0);
                return TRUE;
            }
            // Reached only by an Enter that carries kWizardKey; the dialog handles that one
            // itself.
            if (key == VK_RETURN)
                return CPymBaseDialog::PreTranslateMessage(pMsg);
            if (CView* view = frame->GetActiveView()) {
                // The frame is activated before its view gets the focus and the key.
                frame->ActivateFrame();
                view->SetFocus();
                view->SendMessage(WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
            }
            return TRUE;
        }
    }
    if (pMsg->message == WM_MOUSEMOVE && m_toolBar && pMsg->hwnd == m_toolBar->m_hWnd) {
        // The hovered button's tip: its command's text up to the line break.
        CPoint point(static_cast<short>(LOWORD(pMsg->lParam)), static_cast<short>(HIWORD(pMsg->lParam)));
        for (int i = 0; i < m_toolBar->GetCount(); ++i) {
            CRect button;
            m_toolBar->GetItemRect(i, &button);
            const UINT id = m_toolBar->GetItemID(i);
            // Separators have the id 0 and no text to show.
            if (!button.PtInRect(point) || id == 0)
                continue;
            CString tip;
            tip.LoadString(id);
            // "Open\nOpen the page" gives the tip "Open"; a text without a break is shown whole.
            if (const int cut = tip.Find('\n'); cut >= 0)
                tip = tip.Left(cut);
            CPoint screen = point;
            m_toolBar->ClientToScreen(&screen);
            ShowDataTipText(screen.x, screen.y + 20, tip, nullptr, 0);
            break;
        }
    }
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

void CDlgQuenlorDataBrowse::OnMouseMove(UINT nFlags, CPoint point)
{
    // With the list hidden there is no split to drag.
    if (m_listShown)
        m_tracker.OnMouseMove(point);
    CPymBaseDialog::OnMouseMove(nFlags, point);
}

void CDlgQuenlorDataBrowse::OnLButtonDown(UINT nFlags, CPoint point)
{
    // A press on the dialog's own ground activates the owning view, just as one in the list does.
    if (m_templateId == IDD_INFO_MINE_PAGE)
        OnListMessage(CPymListCtrlBase::kPressCode, 0);
    if (m_listShown)
        m_tracker.OnButtonDown(point);
    CPymBaseDialog::OnLButtonDown(nFlags, point);
}

void CDlgQuenlorDataBrowse::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_listShown)
        m_tracker.OnButtonUp(point);
    CPymBaseDialog::OnLButtonUp(nFlags, point);
}

LRESULT CDlgQuenlorDataBrowse::OnGapMoved(WPARAM wParam, LPARAM lParam)
{
    // All four windows must exist, or none is moved; otherwise the panes would drift apart.
    if (!::IsWindow(m_list.m_hWnd) || !m_pContent || !::IsWindow(m_pContent->m_hWnd) || !::IsWindow(m_title.m_hWnd) ||
        !m_toolBar || !::IsWindow(m_toolBar->m_hWnd))
        return 0;
    const int distance = static_cast<int>(lParam);
    const BOOL sideways = wParam == 1;
    // List and content stand on opposite sides of the gap and get different codes; title and tool
    // bar share one and travel with it. The list's new height is what the next RecalcLayout starts
    // from.
    m_tracker.AdjustPane(&m_list, distance, 1, sideways);
    m_tracker.AdjustPane(m_pContent, distance, 0, sideways);
    m_tracker.AdjustPane(&m_title, distance, 2, sideways);
    m_tracker.AdjustPane(m_toolBar.get(), distance, 2, sideways);
    Invalidate();
    return 0;
}

void CDlgQuenlorDataBrowse::OnCancel()
{
    if (m_templateId == IDD_INFO_MINE_PAGE) {
        // Inside a page Escape belongs to the page.
        if (m_pOwnerView && ::IsWindow(m_pOwnerView->m_hWnd))
            m_pOwnerView->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
        return;
    }
    CPymBaseDialog::OnCancel();
}

// --- the program-wide browser ---------------------------------------------------------

CDlgQuenlorDataBrowse* GetInfoMineBrowser() { return g_browser; }

namespace {

// Callers that name no list path pass the key format in the caption's
// place ("%s盘后资讯路径" with three empty texts and the ini file): it is
// the list's key format then, and the caption is left to the stock.
InfoMineSource WithKeyFormat(const InfoMineSource& given)
{
    InfoMineSource source = given;
    // Both conditions are needed: with a list path given, a "%s" in the caption stays part of the
    // caption.
    if (source.texts[0].IsEmpty() && source.caption.Find("%s") >= 0) {
        source.texts[0] = source.caption;
        source.caption.Empty();
    }
    return source;
}

// Mode 1 from a page frame: the frame's active information view lists the
// items itself. False when that page is no information view.
bool ShowInFrameInfoView(CWnd* parent, const InfoMineSource& source)
{
    auto* frame = dynamic_cast<CQKChildFrame*>(parent);
    if (!frame || !::IsWindow(frame->m_hWnd))
        return false;
    // The base view is tried when the active one is of another kind.
    auto* view = dynamic_cast<CViewInfo*>(frame->GetActiveView());
    if (!view)
        view = dynamic_cast<CViewInfo*>(frame->GetActiveBaseView());
    if (!view || !::IsWindow(view->m_hWnd))
        return false;
    std::vector<InfoRecord> stored;
    InfoTitleSources sources;
    if (source.favourites && source.count > 0) {
        stored.assign(source.favourites, source.favourites + source.count);
        // Points to the local vector above, so it is valid only while ShowTitleList runs.
        sources.stored = &stored;
    }
    sources.titles = source.items;
    sources.groups = source.groups;
    view->ShowTitleList(source.caption, source.current, sources, source.texts[0],
                        {source.texts[1], source.texts[2], source.texts[3]}, source.stock);
    return true;
}

}  // namespace

CDlgQuenlorDataBrowse* OpenInfoItem(CWnd* parent, const InfoMineSource& given, int, char mode)
{
    const InfoMineSource source = WithKeyFormat(given);
    // Null here means that the page's own view took the items over, so a caller must not read it
    // as a failure.
    if (mode == 1 && ShowInFrameInfoView(parent, source))
        return nullptr;
    if (!g_browser || !::IsWindow(g_browser->m_hWnd)) {
        // Deletes itself when its window goes, clearing the slot.
        new CDlgQuenlorDataBrowse(parent, &g_browser, source.current, IDD_INFO_MINE_BROWSER, mode != 4 ? 1 : 0);
        // The constructor empties the slot again when the window could not be made.
        if (!g_browser)
            return nullptr;
        // The stand-alone browser hears every distributed answer.
        RegisterDataWindow(g_browser);
        g_browser->ShowWindow(SW_SHOW);
    }
    CDlgQuenlorDataBrowse* browser = g_browser;
    browser->LoadItems(source, 1);
    // A reused browser may be minimized, and bringing it to the front alone would not open it.
    if (browser->IsIconic())
        browser->ShowWindow(SW_RESTORE);
    browser->SetForegroundWindow();
    return browser;
}
