/*
 * Edits the chart's cost distribution settings in place: the day algorithm and two lists of day
 * counts, one per tab. Handlers write straight into the caller's record through Slots and Used, so
 * there is no copy to roll back on Cancel. After an edit, Changed refreshes the chart and saves
 * the record. List rows carry their slot index, which goes stale as soon as the slots are sorted
 * again, so adding and deleting both refill the list box.
 */
#include "settings/MoveCostDlg.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "draw/base/PublicData.h"
#include "draw/figures/CostDistribution.h"
#include "platform/controls/WinDialogs.h"
#include "controls/DlgPublicInput.h"

namespace {

constexpr UINT kEvenRadio = 1166;
constexpr UINT kTriangularRadio = 1167;
constexpr UINT kTabs = 1100;
constexpr UINT kDayList = 1005;
constexpr UINT kAddButton = 1306;
constexpr UINT kDeleteButton = 1016;
constexpr int32_t kTriangular = 1;
constexpr int32_t kEven = 2;

void SortSlots(std::array<int32_t, CMoveCostDlg::kSlots>& slots)
{
    // Used slots first in ascending order, the empty ones (-1) after.
    std::sort(slots.begin(), slots.end(), [](int32_t a, int32_t b) {
        // When just one of the two is negative, the used one goes first; a plain comparison would
        // put the -1 entries in front.
        if ((a < 0) != (b < 0))
            return b < 0;
        return a < b;
    });
}

}  // namespace

BEGIN_MESSAGE_MAP(CMoveCostDlg, CPymBaseDialog)
    ON_BN_CLICKED(kEvenRadio, OnEven)
    ON_BN_CLICKED(kTriangularRadio, OnTriangular)
    ON_NOTIFY(TCN_SELCHANGE, kTabs, OnTabChange)
    ON_BN_CLICKED(kAddButton, OnAdd)
    ON_BN_CLICKED(kDeleteButton, OnDelete)
END_MESSAGE_MAP()

CMoveCostDlg::CMoveCostDlg(CostDistributionSettings& settings, std::function<void()> save,
                           std::function<void()> refresh, CWnd* parent)
    : CPymBaseDialog(kTemplateId, parent), m_settings(settings), m_save(std::move(save)), m_refresh(std::move(refresh))
{
}

// With 5, 20 and 60 in the slots, adding 10 fills the fourth slot, sorting gives 5, 10, 20, 60,
// and used becomes 4. On refusal neither slots nor used is touched.
bool CMoveCostDlg::AddDayCount(std::array<int32_t, kSlots>& slots, int32_t& used, int32_t days)
{
    if (days <= 0 || std::find(slots.begin(), slots.end(), days) != slots.end())
        return false;
    const auto empty = std::find_if(slots.begin(), slots.end(), [](int32_t slot) { return slot < 0; });
    if (empty == slots.end())
        return false;
    *empty = days;
    SortSlots(slots);
    // Counted afresh instead of raised by one, so used agrees with the slots even if it did not
    // before.
    used = static_cast<int32_t>(std::count_if(slots.begin(), slots.end(), [](int32_t slot) { return slot >= 0; }));
    return true;
}

// An index out of range or an empty slot is ignored. Later slots move up, so indexes taken before
// the call no longer fit.
void CMoveCostDlg::RemoveSlot(std::array<int32_t, kSlots>& slots, int32_t& used, int slot)
{
    if (slot < 0 || slot >= kSlots || slots[static_cast<size_t>(slot)] < 0)
        return;
    slots[static_cast<size_t>(slot)] = -1;
    SortSlots(slots);
    used = static_cast<int32_t>(std::count_if(slots.begin(), slots.end(), [](int32_t value) { return value >= 0; }));
}

// Returns a reference into the settings record. A tab number other than kBeforeTab, including -1
// for no selection, means the within list.
std::array<int32_t, CMoveCostDlg::kSlots>& CMoveCostDlg::Slots(int tab)
{
    return tab == kBeforeTab ? m_settings.listA : m_settings.listB;
}

int32_t& CMoveCostDlg::Used(int tab) { return tab == kBeforeTab ? m_settings.countA : m_settings.countB; }

BOOL CMoveCostDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_tabs.SubclassDlgItem(kTabs, this);
    m_list.SubclassDlgItem(kDayList, this);
    // Inserted at the positions kBeforeTab and kWithinTab, so that GetCurSel can be compared with
    // these constants.
    m_tabs.InsertItem(TCIF_TEXT | TCIF_IMAGE, kBeforeTab, "火焰山", 58, 0);
    m_tabs.InsertItem(TCIF_TEXT | TCIF_IMAGE, kWithinTab, "活跃度", 59, 0);
    // Refreshes the chart without saving, as nothing has been edited yet.
    Changed(false);
    // The list of the display style in force: the before list for the
    // fifths and list A, the within list otherwise.
    const uint32_t options = GetPublicData()->m_dwOptionLow;
    const int tab = (options & (COST_LIST_A | COST_FIFTHS)) ? kBeforeTab : kWithinTab;
    m_tabs.SetCurSel(tab);
    // Needed because SetCurSel does not send TCN_SELCHANGE, so OnTabChange will not fill the list.
    FillCostDayList(tab);
    // A mode other than triangular is shown as even; the record keeps its value until a radio
    // button is clicked.
    m_nEven = m_settings.mode == kTriangular ? 0 : 1;
    CheckRadioButton(kEvenRadio, kTriangularRadio, m_nEven ? kEvenRadio : kTriangularRadio);
    return TRUE;
}

void CMoveCostDlg::FillCostDayList(int tab)
{
    m_list.ResetContent();
    const char* word = tab == kBeforeTab ? "前" : "内";
    const auto& slots = Slots(tab);
    for (int slot = 0; slot < kSlots; ++slot) {
        const int32_t days = slots[static_cast<size_t>(slot)];
        if (days < 0)
            continue;
        CString text;
        // A count of 20 reads 20天前成本分布 on the before tab and 20天内成本分布 on the other.
        text.Format("%i天%s成本分布", days, word);
        const int index = m_list.AddString(text);
        // Stores the slot, not the row, so OnDelete finds the right entry whatever order the list
        // box shows.
        m_list.SetItemData(index, static_cast<DWORD_PTR>(slot));
    }
}

// The chart shows the change at once; keep writes the record.
void CMoveCostDlg::Changed(bool keep)
{
    // The refresh comes first and does not depend on keep; either function may be empty and is
    // then skipped.
    if (m_refresh)
        m_refresh();
    if (keep && m_save)
        m_save();
}

void CMoveCostDlg::OnEven()
{
    m_settings.mode = kEven;
    m_nEven = 1;
    // Kept too, so the choice outlives the program like the day lists.
    Changed(true);
}

void CMoveCostDlg::OnTriangular()
{
    m_settings.mode = kTriangular;
    m_nEven = 0;
    Changed(true);
}

void CMoveCostDlg::OnTabChange(NMHDR*, LRESULT* result)
{
    FillCostDayList(m_tabs.GetCurSel());
    if (result)
        *result = 0;
}

void CMoveCostDlg::OnAdd()
{
    CString text;
    InputTextDialog(&text, "添加成本分布", "输入数值N，表示N天前（后）成本分布：", nullptr, nullptr, 0);
    text.Trim();
    // atol stops at the first character that is no digit, so "12x" counts as 12, while text
    // without a leading number gives 0 and is dropped below without a message.
    const int32_t days = static_cast<int32_t>(std::atol(text.GetString()));
    if (text.IsEmpty() || days <= 0)
        return;
    const int tab = m_tabs.GetCurSel() == kBeforeTab ? kBeforeTab : kWithinTab;
    auto& slots = Slots(tab);
    // Tested ahead of AddDayCount, whose plain false would not tell the user that the list is
    // full. Past this point a false means the count is already there.
    if (std::none_of(slots.begin(), slots.end(), [](int32_t slot) { return slot < 0; })) {
        ::MessageBoxA(m_hWnd, "现在最多只能设置10组数据", "提示", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!AddDayCount(slots, Used(tab), days))
        return;
    FillCostDayList(tab);
    Changed(true);
}

void CMoveCostDlg::OnDelete()
{
    const int selected = m_list.GetCurSel();
    if (selected < 0)
        return;
    const int tab = m_tabs.GetCurSel() == kBeforeTab ? kBeforeTab : kWithinTab;
    RemoveSlot(Slots(tab), Used(tab), static_cast<int>(m_list.GetItemData(selected)));
    FillCostDayList(tab);
    // Selects the row above the deleted one, or the new first row after deleting row 0, so
    // repeated deleting needs no new click.
    if (m_list.GetCount() > 0)
        m_list.SetCurSel(std::max(0, selected - 1));
    Changed(true);
}
