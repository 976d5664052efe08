#pragma once
// TUKBlockPPageT: the block wizard's second page. The stocks of a market
// class and market (filtered by code or name) on the left, the block's
// stocks on the right, moved between them and reordered.

#include <vector>

#include "platform/controls/ComboBox.h"
#include "platform/controls/ListBox.h"
#include "controls/PymBaseDialog.h"

class CStockInfo;

class TUKBlockPPageT : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 30864;
    static constexpr int kClassCombo = 10372;
    static constexpr int kMarketCombo = 10373;
    static constexpr int kFieldCombo = 10374;
    static constexpr int kFilterEdit = 10375;
    static constexpr int kFilterButton = 10376;
    static constexpr int kFoundList = 10004;
    static constexpr int kChosenList = 10008;

    explicit TUKBlockPPageT(CWnd* parent = nullptr);

    // The chosen list becomes the block's stocks.
    void LoadBlock(const CString& block);
    std::vector<CStockInfo*> ChosenStocks() const;
    CListBox& FoundList() { return m_found; }
    CListBox& ChosenList() { return m_chosen; }
    CComboBox& MarketCombo() { return m_markets; }

    void OnAdd();
    void OnAddAll();
    void OnRemove();
    void OnRemoveAll();
    void OnUp();
    void OnDown();
    // The found list for the chosen market (every market of "全部"),
    // filtered by the edit's text when it has one.
    void FillFound();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnClassChange();
    afx_msg void OnMarketChange();
    DECLARE_MESSAGE_MAP()

private:
    void FillMarkets();
    void AppendFound(uint16_t type, bool filter, bool byName, const CString& text);
    // Moves the entry from one list to the other unless an entry beginning
    // with its text is there; the index of the moved or existing entry.
    static int MoveEntry(CListBox& from, int index, CListBox& to);
    static void Swap(CListBox& list, int a, int b);

    uint16_t m_marketClass = 0x1000;
    CComboBox m_classes;
    CComboBox m_markets;
    CComboBox m_fields;
    CListBox m_found;
    CListBox m_chosen;
};
