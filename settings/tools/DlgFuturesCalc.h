#pragma once
// CDlgFuturesCalc: 期货计算器, the margins, fee, profit and the break-even,
// minimum-profit and maximum-stop-loss close prices of one futures trade,
// with the rates of the chosen contract kind. The kinds, the two
// percentages and the direction live in "FuturesCalc.ini" in the settings
// folder, read when the calculator opens and written when it closes; the
// fee settings dialog (CDlgFuturesSetting) edits them.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/controls/ComboBox.h"
#include "controls/PymBaseDialog.h"

struct FuturesContract {
    CString name;
    float marginRate = 0;  // percent
    float fee = 0;         // per mille of the amount, or yuan per hand
    float t0Fee = 0;       // kept, used by no calculation
    float unit = 0;        // tons per hand
    uint8_t feeKind = 0;   // 0 per mille, 1 yuan per hand
    uint8_t t0FeeKind = 0;
};

class FuturesSettings {
public:
    // The path given, or the settings folder's "FuturesCalc.ini"; loads it.
    explicit FuturesSettings(CString path = {});
    // Saves.
    ~FuturesSettings();
    FuturesSettings(const FuturesSettings&) = delete;
    FuturesSettings& operator=(const FuturesSettings&) = delete;

    static CString DefaultPath();
    const CString& Path() const { return m_path; }

    int Load();
    // Writes the kinds in table order into an emptied "futures" section, so
    // a deleted kind stays deleted, and the five "system" keys.
    void Save() const;

    int Count() const { return static_cast<int>(m_contracts.size()); }
    FuturesContract* Get(int index);
    int Find(const CString& name) const;
    bool Exists(const CString& name) const { return Find(name) >= 0; }
    int Append(const CString& name);
    void Delete(int index);

    float minProfit = 0;  // percent of the open price
    float maxLoss = 0;    // percent of the open price
    int direction = 0;    // 0 long, 1 short
    int selectedKind = 0;
    int t0 = 0;

private:
    CString m_path;
    std::vector<std::unique_ptr<FuturesContract>> m_contracts;
};

// One trade worked out with a contract's rates.
struct FuturesTrade {
    float openPrice = 0, closePrice = 0, quantity = 0;
};
struct FuturesResult {
    float openMargin = 0, closeMargin = 0, fee = 0, openAmount = 0, closeAmount = 0, netProfit = 0,
          netProfitRate = 0, breakEven = 0, minProfitPrice = 0, maxLossPrice = 0;
};
// False when the trade has no quantity (every figure divides by it).
bool CalculateFutures(const FuturesContract& c, const FuturesTrade& trade, int direction, float minProfit,
                      float maxLoss, FuturesResult& out);

class CDlgFuturesCalc : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10186;
    static constexpr int kOpen = 10342, kClose = 10343, kQuantity = 10344, kKinds = 10340;
    static constexpr int kOpenMargin = 10325, kCloseMargin = 10326, kFee = 10327, kOpenAmount = 10328,
                         kCloseAmount = 10329, kNetProfit = 10330, kNetRate = 10331, kBreakEven = 10332,
                         kMinProfitPrice = 10333, kMaxLossPrice = 10334;
    static constexpr int kLong = 10307, kShort = 10324, kClear = 5, kEdit = 10323, kT0 = 10341;

    // The settings file: the settings folder's by default.
    explicit CDlgFuturesCalc(CString settingsPath = {});

    FuturesSettings& Settings() { return m_settings; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnKindChange();
    afx_msg void OnLong();
    afx_msg void OnShort();
    afx_msg void OnClear();
    afx_msg void OnEditSettings();
    afx_msg void OnT0();
    afx_msg void OnNothing() {}
    DECLARE_MESSAGE_MAP()

private:
    void FillKinds();
    void Calculate();

    FuturesSettings m_settings;
    CComboBox m_kinds;
    FuturesTrade m_trade;
    FuturesResult m_result;
};

class CDlgFuturesSetting : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10188;
    static constexpr int kName = 10042, kMargin = 10036, kFee = 10037, kUnit = 10038, kT0Fee = 10041,
                         kMinProfit = 10039, kMaxLoss = 10040, kPerMille = 10307, kPerHand = 10324,
                         kT0PerMille = 10308, kT0PerHand = 10325, kAdd = 3, kDelete = 4;

    CDlgFuturesSetting(FuturesSettings* settings, int selected, CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnNameChange();
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    DECLARE_MESSAGE_MAP()

private:
    void FillNames();
    void ShowContract();

    FuturesSettings* m_settings;
    int m_current;
    CComboBox m_names;
};
