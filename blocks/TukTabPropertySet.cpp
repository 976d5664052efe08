/*
 * Edits one tab definition by translating between its semicolon-separated text and three combo
 * boxes. When the dialog opens, ReadDefinition parses m_strDefinition first, because the kind,
 * market name and menu name it finds decide which entries are then selected. A change of tag
 * refills the menu box with the entries that fit the tag. OnOK goes the other way: it takes the
 * item data of the boxes and composes a new m_strDefinition. The second dialog fetches a typed
 * name.
 */
#include "blocks/TukTabPropertySet.h"

#include <cstdlib>

#include "blocks/TukTabManageSet.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/SplitString.h"

namespace {

struct Named {
    int value;
    const char* name;
};
constexpr Named kTagNames[] = {{300, "自选股"}, {200, "板块股"}, {8100, "分类股"}};
// In the popup box's order; the values are written as their decimal digits.
constexpr Named kMenuNames[] = {{10, "外汇"},   {8, "外盘"},   {4, "期货"},  {2, "港股"},         {1, "沪深股票"},
                            {20, "板块"},   {40, "自选股"}, {80, "排名"}, {100, "自定义菜单"}, {200, "市场一级"}};


// Compares whole texts, so an entry that merely starts with the text is not chosen. A fallback of
// -1 leaves the box without a selection.
void SelectByText(CComboBox& box, const CString& text, int fallback)
{
    for (int i = 0; i < box.GetCount(); ++i) {
        CString entry;
        box.GetLBText(i, entry);
        if (entry == text) {
            box.SetCurSel(i);
            return;
        }
    }
    box.SetCurSel(fallback);
}

}  // namespace

// The market is written in unpadded hexadecimal, which ReadDefinition parses back in base 16,
// while tag and menu are decimal. A menu of 0 adds no menu field.
CString ComposeTabDefinition(int tag, uint16_t market, const CString& name, int menu)
{
    CString value;
    value.Format("82;%d;%x;%s;", tag, market, name.GetString());
    if (menu) {
        CString tail;
        tail.Format("%d;", menu);
        value += tail;
    }
    return value;
}

BEGIN_MESSAGE_MAP(TukTabPropertySet, CPymBaseDialog)
    ON_CBN_SELCHANGE(TukTabPropertySet::kTags, OnTagChange)
    ON_CBN_SELCHANGE(TukTabPropertySet::kMenus, OnMenuChange)
END_MESSAGE_MAP()

TukTabPropertySet::TukTabPropertySet(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

// For "82;200;1101;上证A股;20;" the kind becomes 200, 0x1101 splits into market 0x1100 and sub-market
// index 1, and field 4 gives menu 20, "板块". A third field with a comma is not read as a type.
// Whatever cannot be resolved leaves its member unchanged.
void TukTabPropertySet::ReadDefinition()
{
    const std::vector<CString> fields = SplitFields(m_strDefinition, ';');
    if (fields.size() >= 3) {
        m_nKind = std::atoi(fields[1].GetString());
        if (fields[2].Find(',') < 0) {
            const auto type = static_cast<uint16_t>(std::strtoul(fields[2].GetString(), nullptr, 16));
            const CMarketData* market = GetMarketInfo(type & ~0xF);
            if (market && (type & 0xF) < market->m_nSubMarkets) {
                m_strMarketName = market->GetSubMarketDisplayName(type & 0xF).c_str();
                m_strMarketName.Trim();
            }
        }
    }
    if (fields.size() >= 5) {
        const int menu = std::atoi(fields[4].GetString());
        for (const Named& m : kMenuNames)
            if (m.value == menu)
                m_strMenuName = m.name;
    }
}

BOOL TukTabPropertySet::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_tags.SubclassDlgItem(kTags, this);
    m_markets.SubclassDlgItem(kMarkets, this);
    m_menus.SubclassDlgItem(kMenus, this);
    ReadDefinition();
    // The type passes through uint16_t before it is widened, so a negative value is not
    // sign-extended in the item data.
    ForEachTabSubMarket(0, [this](const CString& name, int32_t type) {
        if (m_markets.FindString(-1, name) < 0)
            m_markets.SetItemData(m_markets.AddString(name), static_cast<DWORD_PTR>(static_cast<uint16_t>(type)));
    });
    SelectByText(m_markets, m_strMarketName, m_markets.GetCount() > 0 ? 0 : -1);
    int tag = 0;
    for (const Named& t : kTagNames) {
        const int item = m_tags.AddString(t.name);
        m_tags.SetItemData(item, static_cast<DWORD_PTR>(t.value));
        if (t.value == m_nKind)
            tag = item;
    }
    m_tags.SetCurSel(tag);
    FillMenus(m_nKind);
    SetWindowText(m_strTabName + "属性设置");
    return TRUE;
}

// Tag 200 is offered menu 20, tag 300 menu 40, and other tags the remaining eight. The blank entry
// comes first with data 0 and is selected when the wanted name is not offered.
void TukTabPropertySet::FillMenus(int tag)
{
    m_menus.ResetContent();
    m_menus.SetItemData(m_menus.AddString(""), 0);
    for (const Named& m : kMenuNames) {
        const bool blockMenu = m.value == 20;
        const bool ownMenu = m.value == 40;
        const bool offered = tag == 200 ? blockMenu : tag == 300 ? ownMenu : !blockMenu && !ownMenu;
        if (offered)
            m_menus.SetItemData(m_menus.AddString(m.name), static_cast<DWORD_PTR>(m.value));
    }
    SelectByText(m_menus, m_strMenuName, 0);
}

// m_strMenuName keeps the name read at opening, so returning to the first tag selects that menu
// again.
void TukTabPropertySet::OnTagChange()
{
    const int chosen = m_tags.GetCurSel();
    if (chosen >= 0)
        FillMenus(static_cast<int>(m_tags.GetItemData(chosen)));
}

void TukTabPropertySet::OnMenuChange()
{
    if (m_markets.GetCount() > 0 && m_markets.GetCurSel() < 0)
        MessageBox("请选择市场类别!");
}

// Both refusals return before EndDialog, so the dialog stays open and m_strDefinition is
// untouched. Menu index 0 is the blank entry and becomes "no menu".
void TukTabPropertySet::OnOK()
{
    const int tag = m_tags.GetCurSel();
    if (m_tags.GetCount() == 0 || tag < 0) {
        MessageBox("请选择页面标志!");
        return;
    }
    const int market = m_markets.GetCurSel();
    if (m_markets.GetCount() == 0 || market < 0)
        return;
    const int menu = m_menus.GetCurSel();
    m_strDefinition = ComposeTabDefinition(static_cast<int>(m_tags.GetItemData(tag)),
                                           static_cast<uint16_t>(m_markets.GetItemData(market)), m_strTabName,
                                           m_menus.GetCount() > 0 && menu > 0 ? static_cast<int>(m_menus.GetItemData(menu)) : 0);
    EndDialog(IDOK);
}

CNewTabDlg::CNewTabDlg(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

BOOL CNewTabDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    if (CWnd* edit = GetDlgItem(kName)) {
        edit->SetWindowText("");
        edit->SetFocus();
        edit->SendMessage(EM_SETSEL, 0, -1);
    }
    // FALSE tells the dialog manager that the focus was set here, so it does not move it.
    return FALSE;
}

void CNewTabDlg::OnOK()
{
    GetDlgItemText(kName, m_strName);
    EndDialog(IDOK);
}
