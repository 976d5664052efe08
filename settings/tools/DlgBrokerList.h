#pragma once
// CDlgBrokerList: 经纪信息, the stocks in whose Hong Kong buy and sell queues
// a broker seat stands, or every seat of its broker ("All"). The seat is
// typed, picked from the broker's seats or handed over by the Hong Kong
// quote tables; each choice asks the server (0x0805) again. One modeless
// window for the program.

#include <array>
#include <cstdint>
#include <vector>

#include "core/StockCode.h"
#include "platform/base/CString.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/ListCtrl.h"
#include "controls/PymBaseDialog.h"

class CQKChildFrame;
struct BrokerRecord;
struct BrokerSeat;

// A seat number's four characters as text.
CString BrokerSeatToString(const char seat[4]);

// One row of a queue list from a 0x0805 answer.
struct BrokerQueueRow {
    StockCode code;
    bool buy = false;
    int8_t levels = 0;
    int8_t entries = 0;
};
// The rows of the answer's groups for the seat (every group with
// `allSeats`), in the answer's order; items without a code are left out,
// and nothing past the packet's end is read, whatever its counts say.
std::vector<BrokerQueueRow> ReadBrokerQueues(const uint8_t* packet, size_t length, bool allSeats, const char seat[4]);

class CDlgBrokerList : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10162;
    static constexpr int kSeatEdit = 10036, kEnter = 10070, kSeatList = 10317, kBuyList = 10158, kSellList = 16134,
                         kChineseName = 10318, kEnglishName = 10319, kSellLabel = 10186;
    static constexpr uint16_t kRequestType = 0x0805;

    // Made modeless at once, hidden; `instance` is cleared when it goes.
    CDlgBrokerList(CWnd* parent, CDlgBrokerList** instance);
    ~CDlgBrokerList() override;

    // Selects the seat and asks for its queues: false (with the warning
    // when `showError`) when no broker owns it.
    bool SelectBrokerSeat(const char seat[4], bool showError);
    // The request for the selected seat, or every seat of the broker when
    // "All" is picked; empty without a current broker.
    std::vector<uint8_t> BuildBrokerRequest(uint8_t serial) const;
    // Takes a 0x0805 answer: 1 when taken (0x0A05 too, without action), else 0.
    int OnBrokerAnswer(const uint8_t* packet, int length);

    const BrokerRecord* CurrentBroker() const { return m_broker; }
    bool AllSeats() const { return m_allSeats != 0; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnEnterSeat();
    afx_msg void OnSeatPicked();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnCommData(WPARAM, LPARAM event);
    DECLARE_MESSAGE_MAP()

private:
    void ShowBroker(BrokerRecord* broker);
    void SendBrokerRequest();
    void FillQueueLists();
    void Layout();

    uint8_t m_serial = 0;
    std::array<char, 4> m_seat{};
    int m_allSeats = 0;
    BrokerRecord* m_broker = nullptr;
    std::vector<uint8_t> m_answer;
    CListCtrl m_buyList;
    CListCtrl m_sellList;
    CListBox m_seatList;
    uint32_t m_ownerKey = 0;
};

// Command 30201: the one window, shown (made on first use).
void ShowBrokerList(CWnd* parent);
// Selection 4109 from the Hong Kong tables: the seat's four characters.
// The window is made when missing, the seat selected and the window shown;
// FALSE when no broker owns the seat.
BOOL ShowBrokerListForSeat(CQKChildFrame& frame, const BrokerSeat* seat);
// The one window, NULL while none stands.
CDlgBrokerList* GetBrokerListWindow();
