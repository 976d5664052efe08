/*
 * Shows stock screening conditions by category, has the server run the selected one and lists the
 * matching stocks with live prices. Selecting a tab fills the condition list and selects its first
 * row, which sends a request; the answer comes back through OnCommData and fills the result list,
 * which in turn asks for quotes. Quotes and later pushes both end in SetRowPrices. Owner key and
 * serials tie answers to this window, and m_arrRows must mirror the result rows, since a position
 * in it serves as the row number.
 */
#include "blocks/TukDlgSrvCondition.h"

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/HostLinks.h"
#include "draw/base/NumberFormat.h"
#include "draw/base/OwnerKeys.h"
#include "draw/base/RequestGrouping.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/BlockMenuCommands.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"
#include "frames/DataWindowList.h"
#include "frames/FrameTools.h"
#include "frames/QKChildFrame.h"
#include "pages/PageFrameBase.h"
#include "pages/QKMultiDocTemplate.h"

namespace {

constexpr uint16_t kScreeningType = 0x0408;
constexpr uint16_t kQuoteType = 0x0201;
constexpr uint16_t kPushType = 0x0A02;
// A quote item's open and last prices (its market part, from 192).
constexpr size_t kOpenAt = 192;
constexpr size_t kLastAt = 204;
// A push item: 32 bytes from 20, the current price at 8.
constexpr size_t kPushItemsAt = 20;
constexpr size_t kPushItemSize = 32;
constexpr size_t kPushPriceAt = 8;
// These indexes follow the order in which OnInitDialog inserts the columns.
constexpr int kPriceColumn = 2;
constexpr int kOpenColumn = 3;
constexpr int kChangeColumn = 4;
constexpr int kRequestLength = 64;
// The answer states a length here that includes four bytes besides the codes, and the codes
// themselves start at 56 with 8 bytes each.
constexpr size_t kCountAt = 48;
constexpr size_t kCodesAt = 56;
constexpr int kNameField = 32;
constexpr const char* kNotes = "说明";
constexpr UINT kTrendCommand = 30223;

// Registering the same text yields the same message number everywhere in the session, so the
// sender and this window need to share only the string.
const UINT g_commData = RegisterWindowMessageA("PYM Comm Data");

CString ConditionFile() { return GetFolderPath(FOLDER_SETTING) + "condition.ini"; }

// Shows the stock in the active page frame, as a stock typed in would.
bool ShowStockInFrame(CWnd* frame, const CStockInfo& stock)
{
    // The false result tells OnTrend not to send its command to a frame that is missing or already
    // destroyed.
    if (!frame || !::IsWindow(frame->m_hWnd))
        return false;
    DragDataRecord record{};
    record.Reset();
    record.SetStock(&stock.m_code);
    tidemark::window::SendPayload<drag::SelectStock>(frame->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
    return true;
}

}  // namespace

// Type, serial and owner key go to bytes 0, 2 and 4, where OnCommData looks for them in an answer.
// The packet's own length stands at 16 and the condition name at 24 to 55; the rest keeps the
// zeros the vector was created with.
std::vector<uint8_t> BuildScreeningRequest(const CString& condition, uint8_t serial, uint32_t owner)
{
    std::vector<uint8_t> packet(kRequestLength, 0);
    std::memcpy(packet.data(), &kScreeningType, 2);
    packet[2] = serial;
    std::memcpy(packet.data() + 4, &owner, 4);
    const int16_t length = kRequestLength;
    std::memcpy(packet.data() + 16, &length, 2);
    // GBK, at most 32 bytes: a long name keeps no terminator, as the server reads it.
    CopyToGbkField(reinterpret_cast<char*>(packet.data() + 24), kNameField, condition.GetString(), false);
    return packet;
}

std::vector<StockCode> ReadScreeningAnswer(const uint8_t* packet, size_t length)
{
    std::vector<StockCode> codes;
    // A packet shorter than 56 bytes is refused, which also keeps the unsigned subtraction of
    // kCodesAt below from wrapping around.
    if (!packet || length < kCodesAt)
        return codes;
    int32_t stated = 0;
    std::memcpy(&stated, packet + kCountAt, 4);
    // Below 4 the subtraction would turn negative and become a huge count once cast. A stated 28
    // means (28 - 4) / 8 = 3 codes, but a packet of 72 bytes has room for (72 - 56) / 8 = 2, so
    // two are read.
    if (stated < 4)
        return codes;
    // The count the answer states, but no further than its bytes reach.
    const size_t count = std::min(static_cast<size_t>(stated - 4) / 8, (length - kCodesAt) / 8);
    // The count assumes 8 bytes for each code, so the copy depends on StockCode having just that
    // size and the packet's layout.
    codes.resize(count);
    if (count)
        std::memcpy(codes.data(), packet + kCodesAt, count * sizeof(StockCode));
    return codes;
}

BEGIN_MESSAGE_MAP(TukDlgSrvCondition, CPymBaseDialog)
    ON_NOTIFY(TCN_SELCHANGE, TukDlgSrvCondition::kTabs, OnTabChange)
    ON_NOTIFY(LVN_ITEMCHANGED, TukDlgSrvCondition::kConditions, OnConditionChanged)
    ON_BN_CLICKED(TukDlgSrvCondition::kToggleDescription, OnToggleDescription)
    ON_BN_CLICKED(TukDlgSrvCondition::kTrend, OnTrend)
    ON_BN_CLICKED(TukDlgSrvCondition::kTechnical, OnTechnical)
    ON_MESSAGE(CPymListCtrlBase::kListMessage, OnListMessage)
    ON_REGISTERED_MESSAGE(g_commData, OnCommData)
    ON_WM_SIZE()
END_MESSAGE_MAP()

TukDlgSrvCondition::TukDlgSrvCondition(CWnd* parent, TukDlgSrvCondition** instance) : CPymBaseDialog(IDD, parent)
{
    // The key is needed before Create: OnInitDialog selects the first condition, and its request
    // already carries the key.
    m_ownerKey = RegisterOwnerKey(this);
    // Without an instance slot the window is not created here, and that is left to the caller.
    if (!instance)
        return;
    SetOwnerLink(instance);
    *instance = this;
    if (Create(IDD, parent))
        AnimatedShowWindow(SW_SHOW);
}

TukDlgSrvCondition::~TukDlgSrvCondition()
{
    // Both registrations refer to this object, so they must not outlive it.
    UnregisterDataWindow(this);
    ReleaseOwnerKey(m_ownerKey);
}

BOOL TukDlgSrvCondition::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    RegisterDataWindow(this);
    m_tabs.SubclassDlgItem(kTabs, this);
    m_conditions.SubclassDlgItem(kConditions, this);
    m_conditions.InsertColumn(0, "", LVCFMT_LEFT, 140);
    m_conditions.SetExtendedStyle(m_conditions.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_result.SubclassDlgItem(kResult, this);
    // OnListMessage recognises the result list by this same 2.
    m_result.SetStyleKind(2);
    m_result.SetExtendedStyle(m_result.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    const char* columns[] = {"代码", "名称", "现价", "开盘", "涨幅"};
    for (int i = 0; i < 5; ++i)
        m_result.InsertColumn(i, columns[i], LVCFMT_RIGHT, 60);
    CStringArray categories;
    ReadIniSectionKeys(nullptr, categories, ConditionFile());
    // Each section of the file becomes a tab, except the notes section, which holds no conditions.
    for (INT_PTR i = 0; i < categories.GetSize(); ++i)
        if (categories[i] != kNotes)
            m_tabs.InsertItem(m_tabs.GetItemCount(), categories[i]);
    // Setting the tab from code sends no change notice, so ShowCategory is called directly.
    m_tabs.SetCurSel(0);
    ShowCategory();
    LayOut();
    return TRUE;
}

CString TukDlgSrvCondition::SelectedTab() const
{
    const int tab = m_tabs.GetCurSel();
    if (tab < 0)
        return CString();
    // The caption is copied into this buffer, so it can take 127 bytes and a terminator.
    char text[128] = {};
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    m_tabs.GetItem(tab, &item);
    return text;
}

void TukDlgSrvCondition::OnTabChange(NMHDR*, LRESULT* result)
{
    *result = 0;
    ShowCategory();
}

// Selecting the first row at the end raises OnConditionChanged, so showing a category also runs
// its first condition. m_filling has to be cleared before that, or the notice would be ignored;
// during the refill it holds back notices about rows coming and going.
void TukDlgSrvCondition::ShowCategory()
{
    m_filling = true;
    m_conditions.DeleteAllItems();
    CStringArray names;
    const CString category = SelectedTab();
    if (!category.IsEmpty())
        ReadIniSectionKeys(category, names, ConditionFile());
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        m_conditions.InsertItem(m_conditions.GetItemCount(), names[i]);
    m_filling = false;
    if (m_conditions.GetItemCount() > 0)
        m_conditions.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void TukDlgSrvCondition::OnConditionChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    const UINT now = LVIS_SELECTED | LVIS_FOCUSED;
    // Acts only when a row has just become both selected and focused. A notice that a row lost
    // either state, or that it had both already, would otherwise send a request again.
    if (m_filling || (change->uNewState & now) != now || (change->uOldState & now) == now)
        return;
    ChooseCondition(change->iItem);
}

void TukDlgSrvCondition::ChooseCondition(int line)
{
    // The old stocks are removed at once, so they do not stand under the new condition while its
    // answer is awaited.
    m_result.DeleteAllItems();
    const CString name = m_conditions.GetItemText(line, 0);
    const CString category = SelectedTab();
    m_strDescription = category + "-" + name;
    if (!::PathFileExists(ConditionFile())) {
        ShowDescription();
        return;
    }
    const CString value = ReadIniStringOr(category, name, "", ConditionFile());
    // A condition without a description is not the server's to run.
    if (value.IsEmpty())
        return;
    m_strDescription = value;
    // The request travels through the active page frame; if there is none of this class, only the
    // description changes.
    if (auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame())) {
        const std::vector<uint8_t> request = BuildScreeningRequest(name, NextRequestSerial(1), m_ownerKey);
        frame->Send(request.data(), static_cast<int>(request.size()), 1, 1);
    }
    ShowDescription();
}

void TukDlgSrvCondition::ShowDescription() { SetDlgItemText(kDescription, m_strDescription); }

LRESULT TukDlgSrvCondition::OnCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    // The minimum of 16 bytes covers the type, serial and owner key read below.
    if (!event || event->m_nState != 4 || !event->m_pData || event->m_nTotal < 16)
        return 0;
    uint16_t type = 0;
    uint32_t owner = 0;
    std::memcpy(&type, event->m_pData, 2);
    std::memcpy(&owner, event->m_pData + 4, 4);
    // The quotes are told by owner key and their own serial: the boards'
    // requests move the program-wide serial on before they come back.
    const bool ownQuotes = type == kQuoteType && owner == m_ownerKey && event->m_pData[2] == m_nQuoteSerial;
    if (!ownQuotes && !IsAnswerForCurrentRequest(event->m_pData, event->m_nTotal))
        return 0;
    // Pushes are handled before the owner check, because they need not bear this window's key.
    if (type == kPushType) {
        ShowPushes(event->m_pData, event->m_nTotal);
        return 0;  // the pushes are everybody's
    }
    if (owner != m_ownerKey)
        return 0;
    if (type == kScreeningType) {
        ShowAnswer(ReadScreeningAnswer(event->m_pData, static_cast<size_t>(event->m_nTotal)));
        return 1;
    }
    if (type == kQuoteType) {
        ShowQuotes(event->m_pData, event->m_nTotal);
        return 1;
    }
    return 0;
}

void TukDlgSrvCondition::ShowAnswer(const std::vector<StockCode>& codes)
{
    m_result.DeleteAllItems();
    for (const StockCode& code : codes) {
        // A code for which no stock is found gets no row, so the list can be shorter than the
        // answer.
        CStockInfo* stock = FindStockOrDefault(&code, FALSE);
        if (!stock)
            continue;
        const int row = m_result.InsertItem(m_result.GetItemCount(), stock->GetCode());
        m_result.SetItemText(row, 1, stock->GetName());
        // The row carries its stock pointer, from which RequestQuotes and SelectedStock work.
        // Prices stay blank until ShowQuotes.
        m_result.SetItemData(row, reinterpret_cast<DWORD_PTR>(stock));
    }
    RequestQuotes();
}

void TukDlgSrvCondition::RequestQuotes()
{
    const int rows = m_result.GetItemCount();
    if (rows <= 0 || !GetActivePageFrame())
        return;
    // Kept so that OnCommData can recognise the quotes even after the program-wide serial has
    // moved on.
    m_nQuoteSerial = NextRequestSerial(1);
    // Rebuilt row by row from the list, which keeps position i in the vector equal to row i for
    // SetRowPrices.
    m_arrRows.clear();
    for (int row = 0; row < rows; ++row)
        m_arrRows.push_back(reinterpret_cast<CStockInfo*>(m_result.GetItemData(row)));
    const int length = static_cast<int>(REQUEST_HEADER_SIZE + m_arrRows.size() * sizeof(StockCode));
    uint8_t* packet = AllocRequestPacket(length);
    if (!packet)
        return;
    WriteRequestHeader(packet, kQuoteType, static_cast<uint8_t>(m_nQuoteSerial), m_ownerKey, StockCode{},
                       static_cast<int16_t>(m_arrRows.size()));
    // ShowAnswer adds no row without a stock, so each pointer is followed without a null check.
    for (size_t i = 0; i < m_arrRows.size(); ++i)
        std::memcpy(packet + REQUEST_HEADER_SIZE + i * sizeof(StockCode), &m_arrRows[i]->m_code, sizeof(StockCode));
    CPtrArray packets;
    CWordArray lengths;
    packets.Add(packet);
    lengths.Add(static_cast<WORD>(length));
    // Sent at once: a request parked for its 150 ms would give way to the
    // boards' next set.
    SendDataRequests(m_nQuoteSerial, &packets, &lengths, nullptr, REQUEST_NOW | REQUEST_NO_REGISTER | 1);
}

void TukDlgSrvCondition::ShowQuotes(const uint8_t* packet, int length)
{
    const AnswerBytes answer(packet, length);
    int16_t count = 0;
    if (!answer.Read(16, &count))
        return;
    const char* fault = WalkQuoteItems(answer, count, [&](size_t at, const StockCode& code) {
        int32_t open = 0;
        int32_t last = 0;
        // Both offsets count from the start of the item. If either price cannot be read, the row
        // is left as it was.
        if (answer.Read(at + kOpenAt, &open) && answer.Read(at + kLastAt, &last))
            SetRowPrices(code, last, open);
        return true;
    });
    // Rows set before the fault was met keep their new prices.
    if (fault)
        LogDroppedAnswer("TukDlgSrvCondition::ShowQuotes", answer, fault);
}

void TukDlgSrvCondition::ShowPushes(const uint8_t* packet, int length)
{
    const AnswerBytes answer(packet, length);
    // The count is read as four bytes here, unlike the two bytes of a quote answer.
    int32_t count = 0;
    if (m_arrRows.empty() || !answer.Read(16, &count) || count <= 0)
        return;
    // No further than the packet's bytes reach, whatever the count says.
    for (size_t k = 0; k < static_cast<size_t>(count); ++k) {
        // Item 2 starts at 20 + 2 * 32 = 84 and has its price at 92.
        const size_t at = kPushItemsAt + k * kPushItemSize;
        StockCode code;
        int32_t last = 0;
        // The whole item must lie inside the packet. Once one does not, none after it can, so the
        // loop ends.
        if (!answer.Read(at, &code) || !answer.Read(at + kPushPriceAt, &last) ||
            !answer.Has(at, kPushItemSize))
            break;
        // A push gives no opening price; the 0 makes SetRowPrices leave that column alone.
        SetRowPrices(code, last, 0);
    }
}

void TukDlgSrvCondition::SetRowPrices(const StockCode& code, int32_t last, int32_t open)
{
    const auto found = std::find_if(m_arrRows.begin(), m_arrRows.end(),
                                    [&](const CStockInfo* stock) { return stock && stock->m_code == code; });
    if (found == m_arrRows.end())
        return;
    const int row = static_cast<int>(found - m_arrRows.begin());
    // The result list may have been cleared for another condition since m_arrRows was filled.
    if (row >= m_result.GetItemCount())
        return;
    const CStockInfo& stock = **found;
    const int32_t unit = GetStockPriceUnit(&stock.m_code);
    const int16_t decimals = GetPriceDecimals(&stock.m_code);
    const int32_t reference = stock.m_nRefPrice;
    char text[64] = {};
    FormatNumberText(last, reference, unit, decimals, text, 0);
    m_result.SetItemText(row, kPriceColumn, text);
    if (open != 0) {
        FormatNumberText(open, reference, unit, decimals, text, 0);
        m_result.SetItemText(row, kOpenColumn, text);
    }
    // A last price of 1050 against a reference of 1000 gives 50 * 10000 / 1000 = 500, shown as
    // 5.00. The product is formed in 64 bits because a large price difference would overflow 32,
    // and the test also keeps a zero reference out of the division.
    if (last > 0 && reference > 0) {
        // Hundredths of a percent, shown with two decimals.
        const auto change = static_cast<int32_t>((static_cast<int64_t>(last) - reference) * 10000 / reference);
        FormatNumberText(change, 0, 100, 2, text, 0);
    } else {
        // Without a last or a reference price the change is shown as zero, formatted like a price.
        FormatNumberText(0, reference, unit, decimals, text, 0);
    }
    m_result.SetItemText(row, kChangeColumn, text);
}

CStockInfo* TukDlgSrvCondition::SelectedStock()
{
    const int row = m_result.GetNextItem(-1, LVNI_SELECTED);
    return row < 0 ? nullptr : reinterpret_cast<CStockInfo*>(m_result.GetItemData(row));
}

void TukDlgSrvCondition::OpenStockPage()
{
    CStockInfo* stock = SelectedStock();
    if (!stock)
        return;
    CPageFrameBase* page = OpenPageByTemplateId(-1, TRUE);
    // A page that did not open is tried once more; if that also yields null, ShowStockInFrame
    // returns without doing anything.
    if (!page)
        page = OpenPageByTemplateId(-1, TRUE);
    ShowStockInFrame(page, *stock);
}

LRESULT TukDlgSrvCondition::OnListMessage(WPARAM wParam, LPARAM)
{
    if (LOWORD(wParam) == 2)
        OpenStockPage();
    return 0;
}

void TukDlgSrvCondition::OnTrend()
{
    CStockInfo* stock = SelectedStock();
    CPageFrameBase* frame = GetActivePageFrame();
    // The stock is delivered first so that the command finds it in the frame. A true result also
    // proves that the frame pointer is not null.
    if (stock && ShowStockInFrame(frame, *stock))
        frame->SendMessage(WM_COMMAND, kTrendCommand, 0);
}

void TukDlgSrvCondition::OnTechnical()
{
    if (CStockInfo* stock = SelectedStock())
        ShowStockInFrame(GetActivePageFrame(), *stock);
}

// LayOut gives the description and the result list the same rectangle, so one is hidden whenever
// the other is shown.
void TukDlgSrvCondition::OnToggleDescription()
{
    m_bShowDescription = !m_bShowDescription;
    GetDlgItem(kDescription)->ShowWindow(m_bShowDescription ? SW_SHOW : SW_HIDE);
    m_result.ShowWindow(m_bShowDescription ? SW_HIDE : SW_SHOW);
}

void TukDlgSrvCondition::OnSize(UINT type, int cx, int cy)
{
    CPymBaseDialog::OnSize(type, cx, cy);
    LayOut();
}

void TukDlgSrvCondition::LayOut()
{
    // A size message can arrive while the dialog is being created, before the controls are
    // attached; OnInitDialog therefore calls LayOut itself at its end.
    if (!::IsWindow(m_tabs.m_hWnd) || !::IsWindow(m_result.m_hWnd))
        return;
    // The button and list sizes of the first layout hold for the program's life.
    static int buttonHeight = 0;
    static int listWidth = 0;
    CWnd* close = GetDlgItem(IDCANCEL);
    // The sizes are measured before the first MoveWindow below, while the controls still have
    // those of the dialog template.
    if (!buttonHeight && close) {
        CRect button, list;
        close->GetWindowRect(&button);
        m_conditions.GetWindowRect(&list);
        buttonHeight = button.Height();
        listWidth = list.Width();
    }
    CRect client;
    GetClientRect(&client);
    const int tabHeight = buttonHeight - 3;
    m_tabs.MoveWindow(4, 2, client.Width() - 4, tabHeight);
    const int top = 2 + tabHeight + 2;
    // With a button height of 23 and a client height of 300, the tabs are 20 high, the lists start
    // at 24 and are 300 - 20 - 23 - 16 = 241 high, which leaves 35 pixels below them.
    const int height = client.Height() - tabHeight - buttonHeight - 16;
    m_conditions.MoveWindow(6, top, listWidth, height);
    const int x = listWidth + 10;
    // For a list 140 wide in a client width of 600, the right part starts at 150 and is 444 wide,
    // ending 6 pixels from the edge.
    const int width = client.Width() - listWidth - 16;
    m_result.MoveWindow(x, top, width, height);
    if (CWnd* description = GetDlgItem(kDescription))
        description->MoveWindow(x, top, width, height);
}

void InstallServerScreening()
{
    // The present hooks are copied and put back with one changed, so those set by others stay in
    // force.
    BlockMenuHooks hooks = GetBlockMenuHooks();
    hooks.serverScreening = [](CQKChildFrame& frame) {
        static TukDlgSrvCondition* instance = nullptr;
        // Owned by the program's window, so it stands above it and not
        // behind it as a window of the page frame would.
        CWnd* main = AfxGetMainWnd();
        // The constructor stores the new object in the static pointer, so the result of new is not
        // kept here. While the pointer is set, the command opens no second window.
        if (!instance)
            new TukDlgSrvCondition(main ? main : &frame, &instance);
    };
    SetBlockMenuHooks(std::move(hooks));
}
