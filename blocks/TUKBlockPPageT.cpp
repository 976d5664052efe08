/*
 * Lets the user compose a block's stock list from two list boxes, the found stocks and the chosen
 * ones. The class combo decides which sub-markets the market combo offers, and FillFound lists the
 * stocks of the chosen sub-market, or of each in turn, that match the filter text. Each list item
 * carries its stock pointer, and MoveEntry takes text and pointer together from one list to the
 * other. LoadBlock fills the chosen list and ChosenStocks reads it back in its displayed order.
 */
#include "blocks/TUKBlockPPageT.h"

#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/PublicData.h"
#include "frames/StockLists.h"
#include "platform/controls/DataExchange.h"

namespace {

// Code "600000" with the name "ABC" gives "600000 ABC"; without a name the code stands alone.
// LoadBlock and MoveEntry compare these texts to spot a stock already listed.
CString EntryText(const CStockInfo& stock)
{
    const CString name = stock.GetName();
    return name.IsEmpty() ? stock.GetCode() : stock.GetCode() + " " + name;
}

// The item holds the bare pointer, which this page reads back but does not free. The index comes
// from AddString, since the list may place the text elsewhere than at its end.
int AddEntry(CListBox& list, CStockInfo* stock)
{
    const int index = list.AddString(EntryText(*stock));
    list.SetItemDataPtr(index, stock);
    return index;
}

}  // namespace

BEGIN_MESSAGE_MAP(TUKBlockPPageT, CPymBaseDialog)
    ON_CBN_SELCHANGE(TUKBlockPPageT::kClassCombo, OnClassChange)
    ON_CBN_SELCHANGE(TUKBlockPPageT::kMarketCombo, OnMarketChange)
    ON_BN_CLICKED(TUKBlockPPageT::kFilterButton, FillFound)
    ON_EN_CHANGE(TUKBlockPPageT::kFilterEdit, FillFound)
    ON_BN_CLICKED(10009, OnAdd)
    ON_LBN_DBLCLK(TUKBlockPPageT::kFoundList, OnAdd)
    ON_BN_CLICKED(10139, OnAddAll)
    ON_BN_CLICKED(1218, OnRemove)
    ON_LBN_DBLCLK(TUKBlockPPageT::kChosenList, OnRemove)
    ON_BN_CLICKED(1219, OnRemoveAll)
    ON_BN_CLICKED(10010, OnUp)
    ON_BN_CLICKED(10011, OnDown)
END_MESSAGE_MAP()

TUKBlockPPageT::TUKBlockPPageT(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

void TUKBlockPPageT::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kClassCombo, m_classes);
    DDX_Control(pDX, kMarketCombo, m_markets);
    DDX_Control(pDX, kFieldCombo, m_fields);
    DDX_Control(pDX, kFoundList, m_found);
    DDX_Control(pDX, kChosenList, m_chosen);
}

BOOL TUKBlockPPageT::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    static constexpr std::pair<const char*, uint16_t> kClasses[] = {
        {"股票", 0x1000}, {"港股", 0x2000}, {"期货", 0x4000}, {"外盘", 0x5000}, {"外汇", 0x8000}};
    for (const auto& [text, marketClass] : kClasses)
        m_classes.SetItemData(m_classes.AddString(text), marketClass);
    m_classes.SetCurSel(0);
    // FillMarkets and AppendFound both read the class, so it is set before either runs.
    m_marketClass = 0x1000;
    FillMarkets();
    m_fields.SetItemData(m_fields.AddString("代码"), 0);
    m_fields.SetItemData(m_fields.AddString("名称"), 1);
    m_fields.SetCurSel(0);
    // Comes last because FillFound reads the market and the field combo.
    FillFound();
    return TRUE;
}

void TUKBlockPPageT::FillMarkets()
{
    m_markets.ResetContent();
    m_markets.SetItemData(m_markets.AddString("全部"), 0);
    const auto addSubMarket = [this](const CMarketData& market, int s) {
        const SubMarketInfo& sub = market.m_subMarkets[s];
        CString name(market.GetSubMarketDisplayName(s).c_str());
        name.TrimLeft();
        // A sub-market is offered only if it has a name, stocks, a command id and the chosen class
        // in its top four bits: type 0x1101 gives 0x1000 and so belongs to that class.
        if (!name.IsEmpty() && sub.m_nStockCount > 0 && (sub.m_wType & 0xF000) == m_marketClass &&
            market.m_nCommandIds[s] > 0)
            m_markets.SetItemData(m_markets.AddString(name), sub.m_wType);
    };
    CPtrArray markets;
    CollectMarkets(m_marketClass, &markets);
    for (INT_PTR m = 0; m < markets.GetSize(); ++m) {
        const auto* market = static_cast<const CMarketData*>(markets[m]);
        if (!market || market->m_wType == 0x1400 || market->m_wType == 0xF000)
            continue;
        for (int s = 0; s < market->m_nSubMarkets && s < MAX_SUB_MARKETS; ++s)
            addSubMarket(*market, s);
    }
    // The extra classifications of the Shanghai and Shenzhen markets.
    if (const CMarketData* extra = GetMarketInfoByType(0x1140); extra && extra->m_nSubMarkets > 0)
        for (int s = 30; s <= 35 && s < MAX_SUB_MARKETS; ++s)
            addSubMarket(*extra, s);
    m_markets.SetCurSel(0);
}

void TUKBlockPPageT::AppendFound(uint16_t type, bool filter, bool byName, const CString& text)
{
    PageStockRecord record;
    record.m_nParam = 0x8100;  // the market list of the type
    // Types taken from the market combo already carry the class, so this changes nothing for them:
    // 0x1101 | 0x1000 is 0x1101.
    record.m_code.m_wMarket = static_cast<uint16_t>(type | m_marketClass);
    CPtrArray stocks;
    int count = 0;
    FindStocks(&record, &count, &stocks, nullptr);
    for (INT_PTR i = 0; i < stocks.GetSize(); ++i) {
        auto* stock = static_cast<CStockInfo*>(stocks[i]);
        if (!stock)
            continue;
        // The text may stand anywhere, so "00" finds "600000". By name, the whole entry is
        // searched, and a piece of the code matches there as well.
        if (filter && (byName ? EntryText(*stock) : stock->GetCode()).Find(text) < 0)
            continue;
        AddEntry(m_found, stock);
    }
}

void TUKBlockPPageT::FillFound()
{
    // Nothing can be filled until DoDataExchange has attached the list.
    if (!::IsWindow(m_found.m_hWnd))
        return;
    m_found.ResetContent();
    CString text;
    GetDlgItemText(kFilterEdit, text);
    const bool filter = !text.IsEmpty();
    const bool byName = m_fields.GetCurSel() == 1;
    const int market = m_markets.GetCurSel();
    if (market > 0) {
        AppendFound(static_cast<uint16_t>(m_markets.GetItemData(market)), filter, byName, text);
        return;
    }
    // Row 0 is "全部" itself, so the walk starts at 1. AppendFound does not look for entries already
    // listed.
    for (int k = 1; k < m_markets.GetCount(); ++k)
        AppendFound(static_cast<uint16_t>(m_markets.GetItemData(k)), filter, byName, text);
}

void TUKBlockPPageT::OnClassChange()
{
    const int chosen = m_classes.GetCurSel();
    m_marketClass = chosen >= 0 ? static_cast<uint16_t>(m_classes.GetItemData(chosen)) : 0x1000;
    FillMarkets();
    OnMarketChange();
}

void TUKBlockPPageT::OnMarketChange()
{
    // The filter is emptied before the fill, so a newly chosen market starts with all its stocks.
    SetDlgItemText(kFilterEdit, "");
    FillFound();
}

void TUKBlockPPageT::LoadBlock(const CString& block)
{
    // The old entries go first, along with any changes made to them; a stock the file holds twice
    // is then added once.
    m_chosen.ResetContent();
    CPtrArray stocks;
    GetPublicData()->LoadUserBlockFile(&stocks, block, FALSE, nullptr, nullptr, nullptr);
    for (INT_PTR i = 0; i < stocks.GetSize(); ++i)
        if (auto* stock = static_cast<CStockInfo*>(stocks[i]); stock && m_chosen.FindString(-1, EntryText(*stock)) < 0)
            AddEntry(m_chosen, stock);
}

std::vector<CStockInfo*> TUKBlockPPageT::ChosenStocks() const
{
    std::vector<CStockInfo*> stocks;
    for (int k = 0; k < m_chosen.GetCount(); ++k)
        if (auto* stock = static_cast<CStockInfo*>(m_chosen.GetItemDataPtr(k)))
            stocks.push_back(stock);
    return stocks;
}

// The entry leaves the source list even when the target already has it. The result is -1 if the
// entry had no stock and no match was found.
int TUKBlockPPageT::MoveEntry(CListBox& from, int index, CListBox& to)
{
    auto* stock = static_cast<CStockInfo*>(from.GetItemDataPtr(index));
    CString text;
    // Text and pointer must be fetched before DeleteString, which discards both.
    from.GetText(index, text);
    from.DeleteString(static_cast<UINT>(index));
    const int there = to.FindString(-1, text);
    if (there >= 0 || !stock)
        return there;
    return AddEntry(to, stock);
}

void TUKBlockPPageT::OnAdd()
{
    const int index = m_found.GetCurSel();
    if (index < 0)
        return;
    const int moved = MoveEntry(m_found, index, m_chosen);
    // The same index now holds the following entry. After removing the last of three, min(2, 1)
    // selects row 1; an emptied list gives -1, which means no selection.
    m_found.SetCurSel(std::min(index, m_found.GetCount() - 1));
    m_chosen.SetCurSel(moved);
}

void TUKBlockPPageT::OnAddAll()
{
    // MoveEntry deletes row 0 in each pass, duplicates included, so the loop comes to an end.
    while (m_found.GetCount() > 0)
        MoveEntry(m_found, 0, m_chosen);
    m_chosen.SetCurSel(0);
}

void TUKBlockPPageT::OnRemove()
{
    const int index = m_chosen.GetCurSel();
    if (index < 0)
        return;
    // The stock joins the found list whatever market or filter is set; the next FillFound drops it
    // again if it does not belong there.
    const int moved = MoveEntry(m_chosen, index, m_found);
    m_chosen.SetCurSel(std::min(index, m_chosen.GetCount() - 1));
    m_found.SetCurSel(moved);
}

void TUKBlockPPageT::OnRemoveAll()
{
    while (m_chosen.GetCount() > 0)
        MoveEntry(m_chosen, 0, m_found);
    m_found.SetCurSel(0);
}

// Each delete is followed by an insert at the same index, so the other index stays valid whichever
// is larger. Swapping 2 and 1 in A, B, C gives A, B, B and then A, C, B. InsertString keeps the
// given position even in a sorted list.
void TUKBlockPPageT::Swap(CListBox& list, int a, int b)
{
    CString textA, textB;
    list.GetText(a, textA);
    list.GetText(b, textB);
    void* dataA = list.GetItemDataPtr(a);
    void* dataB = list.GetItemDataPtr(b);
    list.DeleteString(static_cast<UINT>(a));
    list.InsertString(a, textB);
    list.SetItemDataPtr(a, dataB);
    list.DeleteString(static_cast<UINT>(b));
    list.InsertString(b, textA);
    list.SetItemDataPtr(b, dataA);
}

void TUKBlockPPageT::OnUp()
{
    const int index = m_chosen.GetCurSel();
    // Covers both no selection (-1) and the first entry, which cannot go higher.
    if (index <= 0)
        return;
    Swap(m_chosen, index, index - 1);
    m_chosen.SetCurSel(index - 1);
}

void TUKBlockPPageT::OnDown()
{
    const int index = m_chosen.GetCurSel();
    if (index < 0 || index >= m_chosen.GetCount() - 1)
        return;
    Swap(m_chosen, index, index + 1);
    m_chosen.SetCurSel(index + 1);
}
