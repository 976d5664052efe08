/*
 * Shows the buy and sell queues in which a broker's seats stand. A seat chosen by typing, by
 * picking from the list or by another window sets m_seat and m_broker, and SendBrokerRequest then
 * asks the server for one seat or for all of them. The answer returns later through OnCommData, is
 * kept in m_answer and is split by ReadBrokerQueues into the two lists. One modeless window, held
 * in g_brokerList, serves the whole program.
 */
#include "settings/tools/DlgBrokerList.h"

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "core/BrokerTable.h"
#include "core/StockInfo.h"
#include "core/MarketTable.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/OwnerKeys.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/DataWindowList.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinApp.h"
#include "pages/PageFrameBase.h"

namespace {

constexpr uint16_t kIgnoredType = 0x0A05;
constexpr size_t kGroupsAt = ANSWER_HEADER_SIZE;
constexpr size_t kItemSize = 12;
constexpr UINT kSendFlags = 2;
constexpr int kHongKongChannel = 5;

CDlgBrokerList* g_brokerList = nullptr;

// Tests the offset before subtracting, so the unsigned difference cannot wrap; memcpy allows
// values at unaligned offsets.
template <typename T>
bool ReadAt(const std::vector<uint8_t>& bytes, size_t at, T* value)
{
    if (at > bytes.size() || bytes.size() - at < sizeof(T))
        return false;
    std::memcpy(value, bytes.data() + at, sizeof(T));
    return true;
}

// The signed bytes are promoted to int in the call, so they print as numbers and not as
// characters. A code without a stock record gets an empty name.
void AddQueueRow(CListCtrl& list, const StockCode& code, int8_t levels, int8_t entries)
{
    const int row = list.InsertItem(list.GetItemCount(), CString(code.GetCode()).TrimRight());
    CStockInfo* stock = FindStockByCode(&code, TRUE);
    list.SetItemText(row, 1, stock ? stock->GetName() : CString());
    CString text;
    text.Format("%d", levels);
    list.SetItemText(row, 2, text);
    text.Format("%d", entries);
    list.SetItemText(row, 3, text);
}

}  // namespace

// A four-character seat fills the array without a NUL, hence the bounded length.
CString BrokerSeatToString(const char seat[4]) { return CString(std::string(seat, strnlen(seat, 4))); }

// After the answer header comes a 32-bit group count; each group is a 4-byte seat, a 32-bit item
// count and items of 12 bytes. Broken input ends the reading, and rows gathered before that point
// are still returned.
std::vector<BrokerQueueRow> ReadBrokerQueues(const uint8_t* packet, size_t length, bool allSeats, const char seat[4])
{
    std::vector<BrokerQueueRow> rows;
    if (!packet)
        return rows;
    const std::vector<uint8_t> answer(packet, packet + length);
    int32_t groups = 0;
    if (!ReadAt(answer, kGroupsAt, &groups) || groups <= 0)
        return rows;
    // The counts are the server's: nothing is read past the packet's end.
    size_t at = kGroupsAt + 4;
    for (int32_t g = 0; g < groups; ++g) {
        std::array<char, 4> groupSeat{};
        int32_t items = 0;
        if (!ReadAt(answer, at, &groupSeat) || !ReadAt(answer, at + 4, &items) || items < 0)
            break;
        at += 8;
        // The item count is cut to what the packet holds: 3 items announced with 30 bytes left
        // give 30 / 12 = 2 whole items, and the loop stops after this group.
        const size_t whole = std::min<size_t>(static_cast<size_t>(items), (answer.size() - at) / kItemSize);
        const bool shown = allSeats || std::memcmp(groupSeat.data(), seat, 4) == 0;
        // A group of another seat adds no rows, but its length is still skipped below so that the
        // next group is found.
        for (size_t i = 0; shown && i < whole; ++i) {
            const uint8_t* item = answer.data() + at + kItemSize * i;
            BrokerQueueRow row;
            std::memcpy(&row.code, item, sizeof row.code);
            if (row.code.m_szCode[0] == 0)
                continue;
            row.buy = item[8] != 0;
            row.levels = static_cast<int8_t>(item[9]);
            row.entries = static_cast<int8_t>(item[10]);
            rows.push_back(row);
        }
        if (whole < static_cast<size_t>(items))
            break;
        at += kItemSize * whole;
    }
    return rows;
}

BEGIN_MESSAGE_MAP(CDlgBrokerList, CPymBaseDialog)
    ON_BN_CLICKED(kEnter, OnEnterSeat)
    ON_LBN_SELCHANGE(kSeatList, OnSeatPicked)
    ON_WM_SIZE()
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
END_MESSAGE_MAP()

CDlgBrokerList::CDlgBrokerList(CWnd* parent, CDlgBrokerList** instance) : CPymBaseDialog(IDD, parent)
{
    SetOwnerLink(instance);
    // The key goes into each request, so it is registered before the window exists and can send
    // one.
    m_ownerKey = RegisterOwnerKey(this);
    RegisterDataWindow(this);
    // The window is created within the constructor, so the caller has to test m_hWnd to learn
    // whether that worked.
    Create(IDD, parent);
}

CDlgBrokerList::~CDlgBrokerList() { UnregisterDataWindow(this); }

void CDlgBrokerList::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kBuyList, m_buyList);
    DDX_Control(pDX, kSellList, m_sellList);
    DDX_Control(pDX, kSeatList, m_seatList);
}

BOOL CDlgBrokerList::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    for (CListCtrl* list : {&m_buyList, &m_sellList}) {
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
        list->InsertColumn(0, "代码", LVCFMT_LEFT, 60);
        list->InsertColumn(1, "名称", LVCFMT_LEFT, 120);
        list->InsertColumn(2, "档数", LVCFMT_RIGHT, 40);
        list->InsertColumn(3, "个数", LVCFMT_RIGHT, 40);
    }
    Layout();
    return TRUE;
}

void CDlgBrokerList::Layout()
{
    // WM_SIZE can arrive while the dialog is being created, before the lists are attached to their
    // controls.
    if (!::IsWindow(m_seatList.m_hWnd) || !::IsWindow(m_buyList.m_hWnd) || !::IsWindow(m_sellList.m_hWnd))
        return;
    CRect client, seats, buy;
    GetClientRect(&client);
    m_seatList.GetWindowRect(&seats);
    // GetWindowRect gives screen coordinates, while MoveWindow on a child expects those of the
    // parent's client area.
    ScreenToClient(&seats);
    m_buyList.GetWindowRect(&buy);
    ScreenToClient(&buy);
    const int bottom = client.bottom - 10;
    m_seatList.MoveWindow(seats.left, seats.top, seats.Width(), std::max(0, bottom - seats.top));
    const int x0 = seats.right + 15;
    // The two lists share the width right of the seats. With seats.right 157 and a client width of
    // 700, x0 is 172, each list is 250 wide and the sell list starts at 437. The clamp to 0 covers
    // a window too narrow for them.
    const int w = std::max(0, (client.right - x0 - 28) / 2);
    const int height = std::max(0, bottom - buy.top);
    m_buyList.MoveWindow(x0, buy.top, w, height);
    m_sellList.MoveWindow(x0 + w + 15, buy.top, w, height);
    if (CWnd* label = GetDlgItem(kSellLabel)) {
        CRect at;
        label->GetWindowRect(&at);
        ScreenToClient(&at);
        label->MoveWindow(x0 + w + 15, at.top, at.Width(), at.Height());
    }
}

void CDlgBrokerList::OnSize(UINT type, int cx, int cy)
{
    CPymBaseDialog::OnSize(type, cx, cy);
    Layout();
}

// Reads four bytes from seat whatever its text length. True means that the broker was found, not
// that a request went out.
bool CDlgBrokerList::SelectBrokerSeat(const char seat[4], bool showError)
{
    std::memcpy(m_seat.data(), seat, m_seat.size());
    BrokerRecord* broker = FindBroker(BrokerSeatToString(m_seat.data()));
    if (!broker) {
        if (showError)
            MessageBox("无此经纪席位号，请校对后重新输入!", "提示", MB_ICONWARNING);
        return false;
    }
    // For a broker already shown the names and seat list are not rebuilt; just a new request is
    // sent.
    if (broker != m_broker) {
        m_broker = broker;
        ShowBroker(broker);
    }
    SendBrokerRequest();
    return true;
}

// Fills the names and seat list and clears the old queues; a null broker leaves everything blank.
// m_seat must be set beforehand, as it decides which entry is selected.
void CDlgBrokerList::ShowBroker(BrokerRecord* broker)
{
    m_buyList.DeleteAllItems();
    m_sellList.DeleteAllItems();
    SetDlgItemText(kChineseName, broker ? broker->m_strNC : CString());
    SetDlgItemText(kEnglishName, broker ? broker->m_strNE : CString());
    m_seatList.ResetContent();
    if (!broker)
        return;
    m_seatList.AddString("All");
    for (int i = 0; i < broker->GetSeatCount(); ++i)
        m_seatList.AddString(broker->GetSeat(i));
    const CString seat = BrokerSeatToString(m_seat.data());
    // Starts at 1 to pass over "All". A prefix match is enough, so an entry with more text after
    // the seat is found too.
    for (int i = 1; i < m_seatList.GetCount(); ++i) {
        CString text;
        m_seatList.GetText(i, text);
        if (!seat.IsEmpty() && text.Find(seat) == 0) {
            m_seatList.SetCurSel(i);
            break;
        }
    }
}

void CDlgBrokerList::OnEnterSeat()
{
    CString text;
    GetDlgItemText(kSeatEdit, text);
    text.Trim();
    BrokerRecord* broker = FindBroker(text);
    if (!broker) {
        MessageBox("无此经纪席位号，请校对后重新输入!", "提示", MB_ICONWARNING);
        return;
    }
    // The seat first: the broker's list selects the entry that starts with it.
    m_seat.fill(0);
    // At most four bytes go into the cleared array: "12" becomes two characters and two zero
    // bytes. The zeros matter because the answer's seats are compared over all four bytes.
    std::memcpy(m_seat.data(), text.GetString(), std::min<size_t>(4, static_cast<size_t>(text.GetLength())));
    if (broker != m_broker) {
        m_broker = broker;
        ShowBroker(broker);
    }
    SendBrokerRequest();
}

void CDlgBrokerList::OnSeatPicked()
{
    const int index = m_seatList.GetCurSel();
    // Row 0 is "All" and seat i stands in row i + 1, so an index equal to the seat count is still
    // valid.
    if (!m_broker || index < 0 || index > m_broker->GetSeatCount())
        return;
    if (index == 0) {
        m_allSeats = 1;
    } else {
        m_allSeats = 0;
        const CString seat = m_broker->GetSeat(index - 1);
        m_seat.fill(0);
        std::memcpy(m_seat.data(), seat.GetString(), std::min<size_t>(4, static_cast<size_t>(seat.GetLength())));
    }
    // The old rows belong to the previous choice and would otherwise stay until the answer
    // arrives.
    m_buyList.DeleteAllItems();
    m_sellList.DeleteAllItems();
    SendBrokerRequest();
}

// Enter in the seat edit presses the hidden default button; Enter elsewhere
// does not close the window.
void CDlgBrokerList::OnOK() { OnEnterSeat(); }

// The window is modeless, so it is destroyed here; the base version would merely end a modal loop.
void CDlgBrokerList::OnCancel() { DestroyWindow(); }

// Layout: type at 0, serial at 2, owner key at 4, seat count at 16 and the 4-byte seats from 20. A
// broker with three seats under "All" gives 20 + 12 = 32 bytes; a single seat gives 24. Without a
// broker the packet is empty.
std::vector<uint8_t> CDlgBrokerList::BuildBrokerRequest(uint8_t serial) const
{
    if (!m_broker)
        return {};
    const int count = m_allSeats ? m_broker->GetSeatCount() : 1;
    std::vector<uint8_t> packet(20 + 4 * static_cast<size_t>(count), 0);
    const uint16_t type = kRequestType;
    std::memcpy(packet.data(), &type, 2);
    packet[2] = serial;
    std::memcpy(packet.data() + 4, &m_ownerKey, 4);
    const auto n = static_cast<int16_t>(count);
    std::memcpy(packet.data() + 16, &n, 2);
    if (m_allSeats) {
        for (int i = 0; i < count; ++i)
            std::memcpy(packet.data() + 20 + 4 * i, m_broker->m_seats[static_cast<size_t>(i)].data(), 4);
    } else {
        std::memcpy(packet.data() + 20, m_seat.data(), 4);
    }
    return packet;
}

void CDlgBrokerList::SendBrokerRequest()
{
    if (!m_broker)
        return;
    const std::vector<uint8_t> request = BuildBrokerRequest(++m_serial);
    // The page frame is just a condition here; the packet itself goes out through the program-wide
    // request sender.
    if (!GetActivePageFrame())
        return;
    GetProgramRequestSender()->SendAuto(request.data(), static_cast<int>(request.size()), kSendFlags,
                                        kHongKongChannel);
}

// Returns 1 for a packet that is dealt with, including the type that is dropped on purpose, and 0
// for one that is not this window's. Two bytes are the least that can hold a type.
int CDlgBrokerList::OnBrokerAnswer(const uint8_t* packet, int length)
{
    if (!packet || length < 2)
        return 0;
    const uint16_t type = GetPacketType(packet, length);
    if (type == kIgnoredType)
        return 1;
    if (type != kRequestType)
        return 0;
    m_answer.assign(packet, packet + length);
    FillQueueLists();
    return 1;
}

void CDlgBrokerList::FillQueueLists()
{
    m_buyList.DeleteAllItems();
    m_sellList.DeleteAllItems();
    if (m_answer.empty() || !m_broker)
        return;
    // The filter uses the seat chosen now, not the one requested, so with a single seat selected a
    // late answer for another seat adds no rows.
    for (const BrokerQueueRow& row : ReadBrokerQueues(m_answer.data(), m_answer.size(), m_allSeats != 0, m_seat.data()))
        AddQueueRow(row.buy ? m_buyList : m_sellList, row.code, row.levels, row.entries);
}

LRESULT CDlgBrokerList::OnCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    // Events other than a completed transfer are passed over, and a hidden window does not take
    // answers.
    if (!event || event->m_nState != COMM_DATA_COMPLETE || !event->m_pData || !IsWindowVisible())
        return 0;
    return OnBrokerAnswer(event->m_pData, event->m_nTotal);
}

CDlgBrokerList* GetBrokerListWindow() { return g_brokerList; }

namespace {

// Returns the existing window, in which case parent is not used, or makes one. If the creation
// failed, the object is deleted and the pointer reset, so that the next call tries again.
CDlgBrokerList* MakeBrokerList(CWnd* parent)
{
    if (!g_brokerList) {
        g_brokerList = new CDlgBrokerList(parent, &g_brokerList);
        if (!::IsWindow(g_brokerList->m_hWnd)) {
            delete g_brokerList;
            g_brokerList = nullptr;
        }
    }
    return g_brokerList;
}

}  // namespace

void ShowBrokerList(CWnd* parent)
{
    // Noted before MakeBrokerList sets the pointer. Only a new window is centred; one shown again
    // keeps its place.
    const bool made = g_brokerList == nullptr;
    CDlgBrokerList* window = MakeBrokerList(parent);
    if (!window)
        return;
    if (made)
        window->CenterWindow();
    window->AnimatedShowWindow(SW_SHOW);
}

BOOL ShowBrokerListForSeat(CQKChildFrame& frame, const BrokerSeat* seat)
{
    if (!seat)
        return FALSE;
    CDlgBrokerList* window = MakeBrokerList(&frame);
    // The seat is looked up without an error message, and the window is shown only if a broker has
    // it.
    if (!window || !window->SelectBrokerSeat(seat->text, false))
        return FALSE;
    window->CenterWindow();
    window->AnimatedShowWindow(SW_SHOW);
    return TRUE;
}
