#pragma once
// CDlgFloatProfitCalc: 浮动盈亏计算器, a small book of the user's own trades.
// One holding per stock keeps its buys and sells with their take-backs,
// the average prices, the realised profit after the per-mille tax and the
// floating profit at the latest quote, which it asks the quote server for.
// The whole book saves to and loads from a calculation history file (.ykh).

#include <cstdint>
#include <vector>

#include "core/StockCode.h"
#include "platform/base/CString.h"
#include "platform/controls/ListCtrl.h"
#include "platform/controls/ComboBox.h"
#include "controls/PymBaseDialog.h"

class CArchive;
class CStockInfo;
struct CommEvent;

// One entered trade: price in yuan, quantity in shares.
struct TradeLot {
    float price = 0;
    int32_t quantity = 0;
    bool operator==(const TradeLot&) const = default;
};

struct HoldingRecord {
    StockCode code;
    CString codeText;
    CString name;
    std::vector<TradeLot> buys, buyReductions, sells, sellReductions;
    float averageBuy = 0;
    int32_t netBuy = 0;
    float averageSell = 0;
    int32_t netSell = 0;
    float realized = 0;
    float floating = 0;
    CString date;  // "%d/%d/%d", the local date the holding was made
    bool operator==(const HoldingRecord&) const = default;
};

// What a calculation history file holds.
struct ProfitBook {
    double totalCapital = 0;
    double remainingCapital = 0;
    float taxRate = 10;  // per mille, buy and sell together
    std::vector<HoldingRecord> holdings;
};

// The .ykh form. Reading throws CArchiveException (or CFileException) on a
// cut or malformed file; the book is then left as read so far.
void WriteProfitHistory(CArchive& ar, const ProfitBook& book);
void ReadProfitHistory(CArchive& ar, ProfitBook& book);

// The tax rate dialog (税率).
class CTaxDlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 129;
    static constexpr int kRate = 1008;
    explicit CTaxDlg(CWnd* parent = nullptr) : CPymBaseDialog(IDD, parent) {}
    float m_rate = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CDlgFloatProfitCalc : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 30860;
    static constexpr int kChoose = 10003, kStock = 1020, kAdd = 10009, kReduce = 1017, kCalc = 1012,
                         kClear = 1018, kAppend = 1004, kTax = 10349, kLoad = 1000, kSave = 1001, kSaveAs = 1002,
                         kQuit = 10081, kList = 10158;
    static constexpr int kCapitalText = 1003, kTotal = 1031, kRemaining = 1032, kPrice = 1027, kQuantity = 1034,
                         kBuy = 1028, kSell = 10324, kTaxText = 1033, kTotals = 1036;
    static constexpr uint8_t kQuoteSerial = 103;

    CDlgFloatProfitCalc();
    ~CDlgFloatProfitCalc() override;

    const ProfitBook& Book() const { return m_book; }
    const CString& FileName() const { return m_fileName; }

    // Adds the stock to the combo (once) and selects it, as the keyboard
    // wizard's choice does.
    void AddStock(CStockInfo* stock, const StockCode& code);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;
    afx_msg void OnChoose();
    afx_msg void OnStockChange();
    afx_msg void OnAdd();
    afx_msg void OnReduce();
    afx_msg void OnCalc();
    afx_msg void OnClear();
    afx_msg void OnAppend();
    afx_msg void OnTax();
    afx_msg void OnLoad();
    afx_msg void OnSave();
    afx_msg void OnSaveAs();
    afx_msg void OnQuit();
    afx_msg void OnDestroy();
    afx_msg void OnListClick(NMHDR* header, LRESULT* result);
    afx_msg void OnListKey(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnCommData(WPARAM, LPARAM event);
    afx_msg LRESULT OnCompileDragData(WPARAM, LPARAM record);
    DECLARE_MESSAGE_MAP()

private:
    enum Mode { kModeAdd, kModeReduce };
    void RecalcHolding(Mode mode, bool reprice, int index);
    bool Validate();
    int FindHolding(const StockCode& code) const;
    void SendQuoteRequest(const std::vector<StockCode>& codes);
    void ShowTotals();
    void ShowCapital();
    void RebuildList();
    void SetRow(const HoldingRecord& holding, int row);
    void SelectHoldingStock(int row);
    void SetCaptionFor(const CString& itemText);
    void Save(bool askName);
    void TakeQuotes(const uint8_t* packet, int length);

    ProfitBook m_book;
    std::vector<CStockInfo*> m_comboStocks;
    std::vector<StockCode> m_comboCodes;
    CComboBox m_stock;
    CListCtrl m_list;
    CString m_capitalText;
    float m_price = 0;
    int m_quantity = 0;
    int m_side = 0;  // 0 buy, 1 sell
    CString m_fileName;
    StockCode m_pending;
    HICON m_icon = nullptr;
};
