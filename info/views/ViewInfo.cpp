/*
 * Shows a stock's information texts, a user-defined file or a web page in one view, with a tab
 * strip of titles above the content. A stock change stores the context and clears the tabs;
 * BuildRequest then yields a packet for the frame to send, or shows a web page itself and yields
 * none. A title list answer becomes m_items and tabs, and the selected tab leads to the next
 * request, for its content. Text goes to m_pText and HTML or addresses to the browser pane; Layout
 * decides from m_bHtmlShown and the list state which child is visible.
 */
#include "info/views/ViewInfo.h"

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "core/SplitString.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/OwnerKeys.h"
#include "draw/base/PublicData.h"
#include "frames/QKChildFrame.h"
#include "frames/WindowPermission.h"
#include "info/InfoPaths.h"
#include "info/views/DlgQuenlorDataBrowse.h"
#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/TextEncoding.h"
#include "platform/gdi/GdiObject.h"
#include "platform/controls/Menu.h"
#include "draw/base/RequestGrouping.h"
#include "controls/PymListCtrlBase.h"
#include "pages/PymCoolTab.h"
#include "pages/QKSplitViewBase.h"
#include "web/BrowserPane.h"

IMPLEMENT_DYNCREATE(CViewInfo, CViewCutPage)

namespace {
// The message map keeps the addresses of these variables and reads the ids at dispatch, so they
// must be variables that live as long as the program. Both messages reach OnStripChange, which
// tells the cases apart by the notify code.
UINT g_stripChange = CoolTabChangeMessage();
UINT g_stripRightUp = CoolTabRightUpMessage();
}  // namespace

BEGIN_MESSAGE_MAP(CViewInfo, CViewCutPage)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_REGISTERED_MESSAGE(g_stripChange, OnStripChange)
    ON_REGISTERED_MESSAGE(g_stripRightUp, OnStripChange)
    ON_REGISTERED_MESSAGE(RWM_INFO_MODULE_OPERATE, OnInfoModuleOperate)
    ON_MESSAGE(CPymListCtrlBase::kListMessage, OnTitleListMessage)
    ON_NOTIFY(NM_RCLICK, kInfoTitleListId, OnTitleListRightClick)
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

namespace {

constexpr int kPageStockInfo = 96;
constexpr int kPageSpecialInfo = 101;
constexpr int kPageEmbedded = 104;
constexpr int kPageBrowser = 28490;
constexpr int kFirstUserPage = 28513;
constexpr int kLastUserPage = 28690;
// The provider menu numbers its entries from 1, so this id stays distinct as long as fewer than
// 1024 providers are listed.
constexpr UINT kProviderSettingsItem = 1024;
constexpr UINT kItemTabsId = 1000;

CString SettingsFile(const char* name) { return GetFolderPath(FOLDER_SETTING) + name; }

bool BeginsNoCase(const CString& text, const char* prefix)
{
    const int n = static_cast<int>(std::strlen(prefix));
    return text.GetLength() >= n && text.Left(n).CompareNoCase(prefix) == 0;
}

CViewInfo::ProviderSettingsRunner& ProviderSettings()
{
    static CViewInfo::ProviderSettingsRunner runner;
    return runner;
}

COLORREF PublicColor(int id, COLORREF fallback)
{
    CPublicData* data = GetPublicData();
    CColorItem* item = data ? data->GetColorItem(id) : nullptr;
    return item ? item->m_crColor : fallback;
}

}  // namespace

CViewInfo::CViewInfo() : m_strKeyFormat(kInfoKeyCompany), m_ownerKey(RegisterOwnerKey(this))
{
    m_context.m_nPageKind = 80;
    m_context.m_nParam = kPageStockInfo;
}

CViewInfo::~CViewInfo()
{
    // Inside a destructor the call binds to this class's own CleanUp. If CleanUp has run before,
    // the tab, text and browser pointers are already null, so those windows are not destroyed
    // twice.
    CleanUp();
    ReleaseOwnerKey(m_ownerKey);
}

bool CViewInfo::UsesCompanyPageColors() const
{
    const CQKChildFrame* frame = GetPageFrame();
    return frame && frame->GetTemplateId() == 28491;
}

void CViewInfo::SetTabStripStock(const StockCode& code)
{
    if (m_pTabs)
        m_pTabs->SetStock(code);
}

void CViewInfo::AddWindowMenus(CMenu* popup)
{
    // The text's menu speaks for this page: it becomes its frame's focused
    // view, and inside a split page's cell the window menus always come.
    bool inSplit = false;
    for (CWnd* w = GetParent(); w && !inSplit; w = w->GetParent())
        inSplit = dynamic_cast<CQKSplitViewBase*>(w) != nullptr;
    if (auto* frame = dynamic_cast<CQKChildFrame*>(GetParentFrame()))
        frame->SetFocusedView(this);
    CheckWindowPermission(popup, this, inSplit);
}

// The cell operations and the units of 插入内容 belong to the split cell
// that holds the page (Ctrl held, the unit joins this one as a further tab).
bool CViewInfo::RunWindowMenuCommand(UINT id)
{
    for (CWnd* w = GetParent(); w; w = w->GetParent())
        if (auto* cell = dynamic_cast<CQKSplitViewBase*>(w))
            return cell->RunMenuCommand(static_cast<int>(id)) != FALSE;
    return false;
}

void CViewInfo::SetTabStripItemText(const CString& text)
{
    if (m_pTabs)
        m_pTabs->SetItemTextByData(kInfoTabListItem, text);
}

// --- children ------------------------------------------------------------------

int CViewInfo::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CViewCutPage::OnCreate(lpCreateStruct) == -1)
        return -1;
    CreateChildren();
    return 0;
}

void CViewInfo::OnInitialUpdate()
{
    CViewCutPage::OnInitialUpdate();
    CreateChildren();
    Layout();
}

void CViewInfo::CreateChildren()
{
    // Both OnCreate and OnInitialUpdate come here, so a second call must not make the children
    // again. The test also keeps RemoveItemTabs in force: while m_pText exists, the strip is not
    // rebuilt.
    if (m_pTabs || m_pText)
        return;
    auto tabs = std::make_unique<CPymCoolTab>(0x88000);
    // The strip becomes m_pTabs only once its window exists. If Create fails, the local pointer
    // frees it and the page goes on without tabs, which is why its users test m_pTabs.
    if (tabs->Create(this, WS_CHILD | WS_VISIBLE, kItemTabsId)) {
        tabs->BuildMarketTabs(kInfoTabListItem);
        CStringArray providers;
        ReadIniSectionKeys(nullptr, providers, SettingsFile(kInfoPathFile));
        if (providers.GetSize() >= 2)
            tabs->InsertFixedItem(kInfoProviderItem, "配置^");
        m_pTabs = std::move(tabs);
    }
    m_strKeyFormat = kInfoKeyCompany;
    auto* text = new CInfoTextCtrl;
    CRect rect;
    GetClientRect(&rect);
    if (text->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, this, kInfoTextCtrlId, nullptr))
        m_pText = text;
}

bool CViewInfo::CreateBrowser()
{
    if (m_pBrowser && ::IsWindow(m_pBrowser->m_hWnd))
        return true;
    m_pBrowser = nullptr;
    m_pBrowserPane = nullptr;
    // The pane's class is looked up by name at run time, so it must be registered in the program;
    // an unknown name gives a null class and the result false. The object must be both a CView and
    // an IBrowserPane.
    CRuntimeClass* cls = CRuntimeClass::FromName(kBrowserPaneClass);
    CObject* object = cls ? cls->CreateObject() : nullptr;
    auto* view = dynamic_cast<CView*>(object);
    auto* pane = dynamic_cast<IBrowserPane*>(object);
    if (!view || !pane) {
        delete object;
        return false;
    }
    CRect rect;
    GetClientRect(&rect);
    // A view deletes itself when its window goes, also when creation fails.
    if (!view->Create(nullptr, nullptr, WS_CHILD, rect, this, kInfoBrowserId, nullptr))
        return false;
    // The view is created by hand, so no frame sends it the initial update; it is called here
    // before the pane is configured.
    view->OnInitialUpdate();
    pane->SetHelpKey("[个股资料]");
    pane->SetDisplayMode(m_nBrowserMode);
    m_pBrowser = view;
    m_pBrowserPane = pane;
    return true;
}

CWnd* CViewInfo::GetBrowserWindow() const
{
    return m_pBrowser && ::IsWindow(m_pBrowser->m_hWnd) ? m_pBrowser : nullptr;
}

// Destroys the tab, text and browser windows and nulls the pointers to them, while the title list
// is only emptied. Each window is tested first, because Windows takes the children down with their
// parent and they may be gone when the destructor gets here. The base class is called only while
// the page's own window exists.
void CViewInfo::CleanUp()
{
    m_items.clear();
    if (m_pTabs && ::IsWindow(m_pTabs->m_hWnd))
        m_pTabs->DestroyWindow();
    m_pTabs.reset();
    if (m_pText && ::IsWindow(m_pText->m_hWnd))
        m_pText->DestroyWindow();
    m_pText = nullptr;
    if (m_pBrowser && ::IsWindow(m_pBrowser->m_hWnd))
        m_pBrowser->DestroyWindow();
    m_pBrowser = nullptr;
    m_pBrowserPane = nullptr;
    if (m_pTitleList && ::IsWindow(m_pTitleList->m_hWnd))
        m_pTitleList->DeleteAllItems();
    m_titleLines.clear();
    if (::IsWindow(m_hWnd))
        CViewCutPage::CleanUp();
}

// --- layout and drawing ----------------------------------------------------------

void CViewInfo::Layout()
{
    if (!::IsWindow(m_hWnd))
        return;
    CRect client;
    GetClientRect(&client);
    const bool listFocused = IsTitleListFocused();
    const bool tabsShown =
        m_pTabs && ::IsWindow(m_pTabs->m_hWnd) && !(m_bHtmlShown && m_nTabMode == 0) && !m_bListMode;
    CRect content = client;
    if (m_pTabs && ::IsWindow(m_pTabs->m_hWnd)) {
        m_pTabs->ShowWindow(tabsShown ? SW_SHOW : SW_HIDE);
        if (tabsShown) {
            // In list mode the strip takes the full height and leaves the content none. Otherwise
            // a 600 pixel client with a 24 pixel strip leaves 24 to 600; the minimum keeps
            // content.top from passing the bottom in a very low window.
            const int height = m_pTabs->IsListMode() ? client.Height() : m_pTabs->GetIdealHeight();
            m_pTabs->MoveWindow(client.left, client.top, client.Width(), height);
            content.top = std::min(client.bottom, client.top + height);
        }
    }
    if (m_pText && ::IsWindow(m_pText->m_hWnd)) {
        // At most one of text, browser and title list is visible: the list when IsTitleListFocused
        // says so, else the browser when m_bHtmlShown is set, else the text. They are moved even
        // while hidden, so they already fit when shown.
        m_pText->ShowWindow(m_bHtmlShown || listFocused ? SW_HIDE : SW_SHOW);
        m_pText->MoveWindow(&content);
    }
    if (CWnd* browser = GetBrowserWindow()) {
        browser->ShowWindow(m_bHtmlShown && !listFocused ? SW_SHOW : SW_HIDE);
        browser->MoveWindow(&content);
    }
    if (m_pTitleList && ::IsWindow(m_pTitleList->m_hWnd)) {
        m_pTitleList->MoveWindow(&content);
        m_pTitleList->SetColumnWidth(0, std::max(20, client.Width() - 20));
        m_pTitleList->ShowWindow(listFocused ? SW_SHOW : SW_HIDE);
    }
}

void CViewInfo::OnSize(UINT nType, int cx, int cy)
{
    CViewCutPage::OnSize(nType, cx, cy);
    Layout();
}

void CViewInfo::OnDraw(CDC*) {}

BOOL CViewInfo::OnEraseBkgnd(CDC*) { return TRUE; }

CString CViewInfo::GetPageTitleText()
{
    if (HasViewStyle(0x20000))
        return "基本面分析";
    if (PageKind() == kPageBrowser && m_nTabMode == 0)
        return "浏览器";
    return m_strPageTitle.IsEmpty() ? CString("信息浏览") : m_strPageTitle;
}

// --- stock and context -------------------------------------------------------------

void CViewInfo::SetContextBlock(const PageStockRecord* record)
{
    CViewCutPage::SetContextBlock(record);
    if (record && record->m_nParam == kPageSpecialInfo && m_pTabs)
        m_pTabs->SetListMode(TRUE);
    // Titles of the earlier stock must go at once, since BuildRequest would otherwise take a
    // selected one as the item to ask for.
    ClearItems();
}

int CViewInfo::ChangeStock(const PageStockRecord* record, int, int, int, int)
{
    if (!record)
        return 0;
    SetContextBlock(record);
    if (record->m_nParam == kPageBrowser) {
        if (!CreateBrowser())
            return 1;
        SetBrowserMode(HasViewStyle(2) ? 0 : 1);
    }
    // 0x20006 contains the 0x20000 bit that gives the page its fixed title in GetPageTitleText.
    // The empty text with mode 0 then switches the content back to an empty text control.
    if (record->m_nPageKind == 80 && record->m_nParam == kPageEmbedded) {
        if (CreateBrowser())
            AddViewStyle(0x20006, TRUE);
        SetBrowserMode(0);
        CString empty;
        ShowContent(empty, 0, nullptr);
    }
    return 1;
}

CStockInfo* CViewInfo::PageStock()
{
    if (m_context.m_code.m_wMarket == 0 && m_context.m_code.GetCode().IsEmpty())
        return nullptr;
    return FindStockByCode(&m_context.m_code, FALSE);
}

void CViewInfo::SetTabMode(int mode)
{
    m_nTabMode = mode;
    if (mode != 0 && m_bListMode) {
        m_bListMode = false;
        Layout();
    }
}

void CViewInfo::RemoveItemTabs()
{
    if (m_pTabs && ::IsWindow(m_pTabs->m_hWnd))
        m_pTabs->DestroyWindow();
    m_pTabs.reset();
    Layout();
}

void CViewInfo::SetBrowserMode(int mode)
{
    m_nBrowserMode = mode;
    if (m_pBrowserPane && GetBrowserWindow())
        m_pBrowserPane->SetDisplayMode(mode);
    Layout();
}

// --- requests ----------------------------------------------------------------------

std::vector<uint8_t> CViewInfo::BuildRequest(uint8_t serial)
{
    // Returns the packet to send, or an empty vector when nothing is to be sent, which is not
    // always a failure: for web pages the method sets up the browser itself. GatherRequests,
    // RequestData and OpenSelectedItem all rely on this. A nonzero tab mode forces the stock
    // branch for every page kind.
    const int kind = PageKind();
    if (kind == kPageStockInfo || kind == kPageSpecialInfo || m_nTabMode != 0) {
        const InfoTitleRecord* item = nullptr;
        if (m_pTabs && ::IsWindow(m_pTabs->m_hWnd)) {
            const int selected = m_pTabs->GetCurSel();
            if (selected >= 0 && selected < m_pTabs->GetItemCount())
                item = reinterpret_cast<const InfoTitleRecord*>(m_pTabs->GetItemData(selected));
        }
        CStockInfo* stock = PageStock();
        if (!stock)
            return {};
        m_strPageTitle = stock->GetName();
        Layout();
        // A selected title record goes along with type 0x0503; without one, as after ClearItems,
        // the type is 0x0502.
        const uint16_t type = item ? 0x0503 : 0x0502;
        CString key;
        // m_strKeyFormat is used as a format string here, so it must take exactly one string
        // argument, the market's class name.
        key.Format(m_strKeyFormat, GetInfoClassName(stock->m_code.m_wMarket).GetString());
        CString value;
        ReadIniString(GetCurrentInfoProvider(), key, value, SettingsFile(kInfoPathFile));
        CString lower = value;
        lower.MakeLower();
        CString code = stock->m_code.GetCode();
        code.Trim();
        // The lower-case copy serves only the test; the code is put into the original value, so
        // the address keeps its case. A part "id=%s" becomes "id=600000" for code 600000.
        if (lower.Find("http:") >= 0 && lower.Find("%s") >= 0) {
            // A web address template: the page shows it instead of asking.
            CString address = value;
            address.Replace("%s", code);
            m_strCurrentAddress = address;
            ShowInfoText(address, m_nBrowserMode);
            // SendMessage returns only after the control has handled the title, so the pointer
            // into m_strPageTitle stays valid; a posted message would not ensure that.
            if (m_pText)
                m_pText->SendMessage(WM_INFO_TEXT_CONTROL, 0, reinterpret_cast<LPARAM>(m_strPageTitle.GetString()));
            return {};
        }
        if (m_pText) {
            m_pText->SendMessage(WM_INFO_TEXT_CONTROL, 0, reinterpret_cast<LPARAM>(m_strPageTitle.GetString()));
            m_pText->SendMessage(WM_INFO_TEXT_CONTROL, kInfoTextTabInts, reinterpret_cast<LPARAM>(&m_context.m_code));
        }
        // The path value is only looked at for a web template: as a key
        // format it would name no entry (and leave an empty one behind).
        return BuildInfoFileRequest(&stock->m_code, serial, type, m_strKeyFormat, m_ownerKey, item, "", "",
                                    kInfoPathFile);
    }
    if (kind == kPageEmbedded)
        return {};
    if (kind == kPageBrowser) {
        m_bHtmlShown = 1;
        CreateBrowser();
        Layout();
        return {};
    }
    if (kind >= kFirstUserPage && kind <= kLastUserPage && m_nTabMode == 0) {
        const auto entries = ReadIniSectionPairs("用户自定义", SettingsFile("userdefinfo.ini"));
        // Page 28514 is the section's first entry and 28515 its second; 28513 gives -1 and so no
        // request.
        const int index = kind - 28514;
        if (index < 0 || index >= static_cast<int>(entries.size()) || entries[static_cast<size_t>(index)].second.IsEmpty())
            return {};
        m_strPageTitle = entries[static_cast<size_t>(index)].first;
        const CString value = entries[static_cast<size_t>(index)].second;
        CStringArray parts;
        SplitString(value, ",", parts);
        CString file = value;
        // A value is either a plain file name or "flag,name". Flag 1 opens the second part in the
        // browser and needs no request; other flags leave the second part as the file to ask for.
        if (parts.GetSize() >= 2) {
            if (parts[0] == "1") {
                m_bHtmlShown = 1;
                if (CreateBrowser())
                    m_pBrowserPane->NavigateTo(parts[1]);
                Layout();
                return {};
            }
            file = parts[1];
        }
        m_bHtmlShown = 0;
        InfoTitleRecord title{};
        title.SetTitle(m_strPageTitle);
        return BuildInfoFileRequest(nullptr, serial, 0x0504, file, m_ownerKey, &title, "", "", kInfoPathFile);
    }
    return {};
}

int CViewInfo::GatherRequests(CStockInfo**, BYTE serial, short* count, int, CPtrArray*, CPtrArray* requests,
                              CWordArray* lengths)
{
    // Set before the early exits, so the caller reads 0 whenever no packet was added.
    if (count)
        *count = 0;
    if (!GetPageFrame() || !requests || !lengths)
        return 0;
    const std::vector<uint8_t> request = BuildRequest(serial);
    if (request.empty()) {
        // A split page gathers its cells' requests and never sends for one
        // cell, so the browser's empty show (its home page when it has no
        // page yet) happens here; otherwise the cell's browser has no tab.
        if (m_nTabMode == 0 && PageKind() == kPageBrowser)
            ShowInfoText("", m_nBrowserMode);
        return 0;
    }
    if (!AddRequestPacket(request, requests, lengths))
        return 0;
    if (count)
        *count = 1;
    return 1;
}

void CViewInfo::RequestData()
{
    CQKChildFrame* frame = GetPageFrame();
    const std::vector<uint8_t> request = frame ? BuildRequest(NextRequestSerial(1)) : std::vector<uint8_t>{};
    if (!request.empty()) {
        frame->SendAuto(request.data(), static_cast<int>(request.size()), 1, 0);
        return;
    }
    const int kind = PageKind();
    if (m_nTabMode == 0 && (kind == kPageBrowser || (kind == kPageEmbedded && !m_pText)))
        ShowInfoText("", kind == kPageBrowser ? m_nBrowserMode : 0);
}

// --- answers ----------------------------------------------------------------------

LRESULT CViewInfo::OnCommData(WPARAM, LPARAM lParam)
{
    // The page does not read the answer itself. The text control gets it with wParam 0, and the
    // result is -2 whether or not a control took it.
    if (m_pText && ::IsWindow(m_pText->m_hWnd))
        m_pText->SendMessage(RWM_PYM_COMM_DATA, 0, lParam);
    return -2;
}

LRESULT CViewInfo::OnInfoModuleOperate(WPARAM, LPARAM lParam)
{
    // The frame asks for the view that shows a title's content.
    const auto* record = reinterpret_cast<const InfoModuleOperateRecord*>(lParam);
    if (record && record->request == 8 && record->operation == 30996)
        return reinterpret_cast<LRESULT>(static_cast<CWnd*>(this));
    return 0;
}

void CViewInfo::ClearItems()
{
    // The tabs hold raw pointers to the records in m_items, so they must go before the records do.
    if (m_pTabs && ::IsWindow(m_pTabs->m_hWnd))
        m_pTabs->DeleteAllItems();
    m_items.clear();
}

void CViewInfo::OnItemListAnswer(int viewKind, const CommEvent* answer)
{
    std::vector<std::unique_ptr<InfoTitleRecord>> items;
    // Parsed into a local list first: a failed or empty answer leaves the present tabs and records
    // untouched.
    if (!ParseInfoListAnswer(viewKind, answer, &items, nullptr, false) || items.empty()) {
        return;
    }
    ClearItems();
    m_items = std::move(items);
    FillItemTabs();
}

void CViewInfo::FillItemTabs()
{
    if (!m_pTabs || !::IsWindow(m_pTabs->m_hWnd))
        return;
    for (size_t i = 0; i < m_items.size(); ++i)
        m_pTabs->InsertItem(TCIF_TEXT | TCIF_PARAM, static_cast<int>(i), m_items[i]->Title(), -1,
                            reinterpret_cast<LPARAM>(m_items[i].get()));
    const int count = m_pTabs->GetItemCount();
    // m_nLastItem carries the chosen position from stock to stock. With 3 remembered, a list of 5
    // selects 3 again; a list of 2 selects 0 and remembers 0; a list of 1 selects 0 but does not
    // overwrite the 3 here, so a later list of 5 can return to it.
    if (m_nLastItem < 0 || m_nLastItem >= count) {
        m_pTabs->SetCurSel(count > 0 ? 0 : -1);
        if (count >= 2)
            m_nLastItem = 0;
    } else {
        m_pTabs->SetCurSel(m_nLastItem);
    }
    if (!m_pTabs->IsListMode())
        OpenSelectedItem();
    Layout();
}

void CViewInfo::OpenSelectedItem()
{
    if (!m_pTabs || m_pTabs->GetCurSel() < 0)
        return;
    if (m_bHtmlShown) {
        m_bHtmlShown = 0;
        Layout();
    }
    // Mode 2 works once: it becomes 1, the browser stays shown, no tab is selected and nothing is
    // requested. From then on a selected tab is opened as usual.
    if (m_nTabMode == 2) {
        m_nTabMode = 1;
        m_bHtmlShown = 1;
        m_pTabs->SetCurSel(-1);
        Layout();
        return;
    }
    if (!m_pTabs->GetItemData(m_pTabs->GetCurSel()))
        return;
    if (m_pText)
        m_pText->SendMessage(WM_INFO_TEXT_CONTROL, kInfoTextClear, 0);
    CQKChildFrame* frame = GetPageFrame();
    const std::vector<uint8_t> request = frame ? BuildRequest(NextRequestSerial(0)) : std::vector<uint8_t>{};
    if (!request.empty())
        frame->SendAuto(request.data(), static_cast<int>(request.size()), 1, 0);
}

LRESULT CViewInfo::OnStripChange(WPARAM wParam, LPARAM lParam)
{
    const auto* notify = reinterpret_cast<const CoolTabNotify*>(lParam);
    if (!notify || !m_pTabs || notify->strip != m_pTabs.get())
        return 0;
    const int code = notify->code;
    if (code == kCoolTabFixedItem || code == kCoolTabFixedItemRight) {
        const auto* item = reinterpret_cast<const CoolTabItem*>(wParam);
        if (!item)
            return 0;
        if (item->id == kInfoProviderItem) {
            ShowProviderMenu();
        } else if (item->id == kInfoTabListItem) {
            if (const int chosen = m_pTabs->ShowTabListMenu(); chosen > 0) {
                // The menu counts from 1, and only a result above 0 is a choice, so entry 3 is
                // stored as position 2.
                m_nLastItem = chosen - 1;
                OpenSelectedItem();
            }
        }
        return 0;
    }
    if (code == kCoolTabSelect) {
        m_nLastItem = m_pTabs->GetCurSel();
        OpenSelectedItem();
    }
    return 0;
}

void CViewInfo::SetProviderSettingsRunner(ProviderSettingsRunner runner) { ProviderSettings() = std::move(runner); }

void CViewInfo::ShowProviderMenu()
{
    CStringArray providers;
    ReadIniSectionKeys(nullptr, providers, SettingsFile(kInfoPathFile));
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    const CString current = GetCurrentInfoProvider();
    for (INT_PTR i = 0; i < providers.GetSize(); ++i) {
        CString text;
        text.Format("%i、%s", static_cast<int>(i + 1), providers[i].GetString());
        // Ids start at 1 because TrackPopupMenu returns 0 when the user cancels; the third
        // provider has id 3 and is read back as providers[2].
        menu.AppendMenu(MF_STRING | (providers[i] == current ? MF_CHECKED : 0), static_cast<UINT>(i + 1), text);
    }
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kProviderSettingsItem, "设置...");
    CPoint cursor;
    ::GetCursorPos(&cursor);
    const UINT chosen = menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
    menu.DestroyMenu();
    if (chosen == 0)
        return;
    if (chosen == kProviderSettingsItem) {
        // Without a runner, or when it returns false, the page keeps its present titles. Otherwise
        // they are dropped and asked for again, since they came under the earlier settings.
        if (!ProviderSettings() || !ProviderSettings()(this))
            return;
    } else {
        SetCurrentInfoProvider(providers[chosen - 1], true);
    }
    ClearItems();
    RequestData();
}

// --- content ----------------------------------------------------------------------

bool CViewInfo::IsHtmlText(const CString& text)
{
    // Only the length and the first two characters count: "<p>x" passes, as does a longer tag
    // beginning with p, while "<html>" does not and "<p>" alone is too short.
    return text.GetLength() >= 4 && (text.Left(2) == "<P" || text.Left(2) == "<p");
}

bool CViewInfo::IsAddressText(const CString& text)
{
    return text.GetLength() >= 5 && (BeginsNoCase(text, "http") || BeginsNoCase(text, "www"));
}

CString CViewInfo::BuildHtmlPage(const CString& content, const char* title)
{
    const bool itemSelected = m_pTabs && m_pTabs->GetCurSel() >= 0 && m_pTabs->GetItemData(m_pTabs->GetCurSel());
    CString page;
    if (itemSelected) {
        const auto* item = reinterpret_cast<const InfoTitleRecord*>(m_pTabs->GetItemData(m_pTabs->GetCurSel()));
        page += "<HEAD>";
        page += item->IsBig5() ? "<meta http-equiv=Content-Type content=text/html;charset=BIG5>"
                               : "<meta http-equiv=Content-Type content=text/html;charset=gb2312>";
    }
    CPublicData* data = GetPublicData();
    CFontItem* fontItem = data ? data->GetFontItem(2009) : nullptr;
    if (fontItem && fontItem->GetFont()) {
        LOGFONT logFont{};
        fontItem->GetFont()->GetLogFont(&logFont);
        CString baseFont;
        baseFont.Format("<BASEFONT face=%s size=%d >", logFont.lfFaceName, std::abs(logFont.lfHeight) - 12);
        page += baseFont;
    }
    page += "</HEAD>";
    if (title && *title) {
        CString line;
        line.Format("<title>%s</title>", title);
        page += line;
    }
    const COLORREF text = PublicColor(84, RGB(255, 255, 0));
    const COLORREF back = PublicColor(83, RGB(0, 0, 0));
    CString body;
    body.Format("<BODY text=RGB(%i,%i,%i) bgColor=RGB(%i,%i,%i) ></body>", GetRValue(text), GetGValue(text),
                GetBValue(text), GetRValue(back), GetGValue(back), GetBValue(back));
    page += body;
    page += content;
    return page;
}

void CViewInfo::ShowContent(CString& text, int mode, const char* title)
{
    CString fileName = "content.htm";
    // Parameter 96 gives "96.htm", so pages with the same parameter write to the same file. The
    // path is fixed before ShowInfoText is called, which may change m_nParam.
    if (m_context.m_nParam > 0)
        fileName.Format("%d.htm", m_context.m_nParam);
    const CString path = GetFolderPath(FOLDER_HTML) + fileName;
    const bool address = IsAddressText(text);
    // An address makes the page HTML by itself only when it is a single line under 256 characters;
    // longer text that merely begins with www is left to mode.
    const bool html = IsHtmlText(text) || (address && text.GetLength() < 256 && text.Find('\n') < 0);
    // Mode -1 means text unless the content was recognised as HTML; another value is taken as the
    // flag itself.
    m_bHtmlShown = html ? 1 : (mode == -1 ? 0 : mode);
    if (m_bHtmlShown && address) {
        ShowInfoText(text, 0);
        return;
    }
    if (m_bHtmlShown) {
        const CString page = BuildHtmlPage(text, title);
        // The bytes must match the charset that BuildHtmlPage names, so a gb2312 page is converted
        // to GBK; others are written as UTF-8 with a byte order mark. The search covers the
        // content too.
        const bool gbk = page.Find("charset=gb2312") >= 0;
        const std::string bytes = gbk ? Utf8ToGbk(page.GetString()) : "\xEF\xBB\xBF" + std::string(page.GetString());
        if (!ReplaceFileContent(path.GetString(), bytes.data(), bytes.size()))
            return;
        ShowInfoText(path, 0);
        return;
    }
    if (!m_pText)
        return;
    Layout();
    m_pText->SetText(text);
}

int CViewInfo::ShowInfoText(const char* text, int displayMode)
{
    m_nBrowserMode = displayMode;
    if (m_context.m_nParam != kPageEmbedded)
        m_context.m_nParam = kPageBrowser;
    m_bHtmlShown = 1;
    if (!CreateBrowser()) {
        // Taken back when no browser can be made, so that Layout shows the text again.
        m_bHtmlShown = 0;
        Layout();
        return 0;
    }
    m_pBrowserPane->SetDisplayMode(displayMode);
    m_pBrowserPane->NavigateTo(text);
    Layout();
    return 1;
}

void CViewInfo::GetContentText(CString& out)
{
    if (!m_bHtmlShown) {
        out = m_pText ? m_pText->GetText() : CString();
        return;
    }
    CFile file;
    // Emptied before opening, so a file that cannot be opened gives an empty text and not the
    // caller's old one. Below, the copy ends at the first zero byte.
    out.Empty();
    if (!file.Open(SettingsFile("temp.htm"), CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return;
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    out = bytes.c_str();
}

void CViewInfo::SerializeLayout(CArchive& ar)
{
    CViewCutPage::SerializeLayout(ar);
    if (ar.IsStoring()) {
        // The low byte is the HTML flag and the second byte the tab mode: HTML shown with mode 2
        // is stored as 0x0201.
        const uint32_t word = static_cast<uint32_t>(m_bHtmlShown ? 1 : 0) | (static_cast<uint32_t>(m_nTabMode & 0xFF) << 8);
        ar << word;
        // When HTML is shown, the browser's own data must follow the word. Without a browser
        // window three empty strings take its place, and loading without a browser reads three
        // strings, which keeps the archive in step for what comes after.
        if (m_bHtmlShown) {
            CWnd* browser = GetBrowserWindow();
            if (browser)
                browser->Serialize(ar);
            else
                ar << CString() << CString() << CString();
        }
        return;
    }
    uint32_t word = 0;
    ar >> word;
    m_bHtmlShown = (word & 0xFF) != 0 ? 1 : 0;
    m_nTabMode = static_cast<int>((word >> 8) & 0xFF);
    if (m_bHtmlShown) {
        if (CreateBrowser())
            m_pBrowser->Serialize(ar);
        else {
            CString location, name, association;
            ar >> location >> name >> association;
            m_bHtmlShown = 0;
        }
    }
    Layout();
}

// --- keys and commands ---------------------------------------------------------------

int CViewInfo::HandleKeyDown(UINT key, UINT repeat, UINT flags)
{
    // The result is 1 when the page has used the key and 0 when it leaves it alone. Return is
    // taken here only in list mode; elsewhere the base class gets it.
    if (key == VK_RETURN) {
        if (!m_bListMode)
            return CViewCutPage::HandleKeyDown(key, repeat, flags);
        ToggleListPart();
        return 1;
    }
    if (!m_pText || !::IsWindow(m_pText->m_hWnd))
        return 0;
    if (key == VK_ESCAPE) {
        if (m_bListMode && m_bContentFocused) {
            ToggleListPart();
            return 1;
        }
        return CViewCutPage::HandleKeyDown(key, repeat, flags);
    }
    // Keys of the shown list stay with it.
    if (IsTitleListFocused())
        return 0;
    // The remaining keys move the focus to the text control and are sent on to it.
    m_pText->SetFocus();
    m_pText->SendMessage(WM_KEYDOWN, key, MAKELPARAM(repeat, flags));
    // True only for repeat 4096 with flags 0; SetTabMode(1) then also ends a list mode.
    if (MAKELPARAM(repeat, flags) == 4096)
        SetTabMode(1);
    return 1;
}

BOOL CViewInfo::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id >= 28464 && id <= 28489) {
        if (m_pText)
            m_pText->SendMessage(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    // These ids are reported as handled without any action, which keeps the base class from
    // running them.
    if ((id >= 16130 && id <= 16133) || id == 33161 || id == 33162 || id == 33165 || id == 33166)
        return TRUE;
    return CViewCutPage::OnCommand(wParam, lParam);
}
