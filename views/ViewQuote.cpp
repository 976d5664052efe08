/*
 * Keeps one tab strip per chart page kind at the bottom of a page view and fits the chart into the
 * space above it. A stock change arrives at UpdateTabStrip, which finds or makes the strip for the
 * current kind, refills it if needed, shows it and then lays the page out. Layout measures the
 * strip by its visible style, so showing has to come before laying out. The strip used last and
 * its market class are remembered to decide whether the tabs can stay. Double clicks and stocks
 * offered from elsewhere are turned into key presses for the page.
 */
#include "views/ViewQuote.h"

#include <iterator>
#include <vector>

#include "core/FolderTable.h"
#include "core/StockCode.h"
#include "core/StockInfo.h"
#include "draw/base/QKBase.h"
#include "formula/engine/SharedRecords.h"
#include "pages/PymCoolTab.h"
#include "views/IndicatorTabs.h"

namespace {

bool IsKLineKind(int kind) { return kind == 36 || kind == 105; }
bool IsMinuteKind(int kind) { return kind == 96 || kind == 113 || kind == 115; }
// Kinds 114 and 116 have a strip but are neither K-line nor minute kinds, so FillStrip gives them
// the stock page tabs.
bool HasStrip(int kind) { return IsKLineKind(kind) || IsMinuteKind(kind) || kind == 114 || kind == 116; }

// Command tabs: the text and the command a click sends to the page.
struct CommandTab {
    const char* text;
    int command;
};
constexpr CommandTab kMinuteTabs[] = {{"分时走势", 28403}, {"量比指标", 28404}, {"买卖力道", 28405}};
constexpr CommandTab kStockPageTabs[] = {{"分时走势", 30223}, {"技术分析", 30222}, {"个股资料", 30224},
                                         {"所属板块...", 30255}, {"备忘录...", 30014}, {"到板块...", 30208}};
// The daily indicator tabs when the settings name none.
constexpr const char* kDailyIndicators[] = {"MACD", "KDJ", "RSI", "DMI", "BOLL", "VOL", "OBV", "WR"};

void AddTab(CPymCoolTab& strip, const char* text, LPARAM data)
{
    // The command travels as the item's data, while the record's id marks the tab as a command
    // tab.
    const int at = strip.InsertItem(TCIF_TEXT | TCIF_PARAM, strip.GetItemCount(), text, -1, data);
    if (CoolTabItem* record = strip.GetItemRecord(at))
        record->id = views::kTabCommand;
}

}  // namespace

IMPLEMENT_DYNCREATE(CViewQuote, CViewCutPage)

BEGIN_MESSAGE_MAP(CViewQuote, CViewCutPage)
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CViewQuote::CViewQuote()
{
    // A new chart page shows daily K-lines.
    m_context.m_nPageKind = 105;
    m_context.m_nParam = 0x30006;
}

CViewQuote::~CViewQuote()
{
    // Windows go before their objects: the companion is reachable only through its strip, so it is
    // destroyed first, and the map is cleared last.
    for (auto& [kind, strip] : m_strips) {
        if (!strip)
            continue;
        if (CPymCoolTab* companion = strip->GetLinkedStrip(); companion && ::IsWindow(companion->m_hWnd))
            companion->DestroyWindow();
        if (::IsWindow(strip->m_hWnd))
            strip->DestroyWindow();
    }
    m_strips.clear();
}

CPymCoolTab* CViewQuote::GetTabCtrl()
{
    auto found = m_strips.find(m_context.m_nPageKind);
    // A kind without a strip returns here with the other strips still showing. Once UpdateTabStrip
    // has stored the new one, the StripHeight call during layout comes back here and hides them.
    if (found == m_strips.end())
        return nullptr;
    for (auto& [kind, strip] : m_strips)
        if (strip.get() != found->second.get() && ::IsWindow(strip->m_hWnd))
            ShowStrip(*strip, false);
    return found->second.get();
}

void CViewQuote::HideAllStrips()
{
    for (auto& [kind, strip] : m_strips)
        if (::IsWindow(strip->m_hWnd))
            ShowStrip(*strip, false);
    RemoveViewStyle(0x10);
}

void CViewQuote::ShowStrip(CPymCoolTab& strip, bool show)
{
    strip.ShowWindow(show ? SW_SHOW : SW_HIDE);
    strip.EnableWindow(show);
    // The companion goes with its strip; an empty one takes no room.
    if (CPymCoolTab* companion = strip.GetLinkedStrip())
        if (strip.IsLinkedStripShown() != (show && companion->GetItemCount() > 0))
            strip.ShowLinkedStrip(show && companion->GetItemCount() > 0, nullptr);
}

int CViewQuote::UpdateTabStrip()
{
    const int kind = m_context.m_nPageKind;
    // An empty rectangle makes LayoutContent use the whole client area, so the chart reclaims the
    // room of the hidden strip.
    if (!m_hWnd || !HasStrip(kind)) {
        HideAllStrips();
        LayoutContent(RECT{}, -1);
        return 0;
    }
    const int marketClass = GetMarketClass(m_context.m_code.m_wMarket);
    CPymCoolTab* strip = GetTabCtrl();
    // Only the last strip is remembered: going from kind 105 to 96 and back to 105 refills the
    // strip each time, though both windows are kept.
    if (strip && strip->GetItemCount() > 0 && marketClass == m_nLastMarketClass && strip == m_pLastStrip) {
        strip->SetCurSel(-1, FALSE);
    } else {
        if (!strip) {
            auto made = std::make_unique<CPymCoolTab>(0x88000);
            if (!made->Create(this, WS_CHILD))
                return 0;
            strip = made.get();
            // A day chart's strip has a companion that empties and shows with it.
            if (IsKLineKind(kind)) {
                auto companion = std::make_unique<CPymCoolTab>(0x88000);
                if (companion->Create(this, WS_CHILD))
                    strip->SetLinkedStrip(companion.release());
            }
            // The map takes ownership here; the raw pointer taken above stays valid because the
            // strip object itself does not move.
            m_strips[kind] = std::move(made);
        }
        m_pLastStrip = strip;
        m_nLastMarketClass = marketClass;
        strip->DeleteAllItems();
        if (CPymCoolTab* companion = strip->GetLinkedStrip())
            companion->DeleteAllItems();
        FillStrip(*strip, kind);
    }
    const bool show = strip->GetItemCount() > 0;
    if (show)
        AddViewStyle(0x10);
    else
        RemoveViewStyle(0x10);
    ShowStrip(*strip, show);
    LayoutContent(RECT{}, -1);
    return 1;
}

void CViewQuote::FillIndicatorTabs(CPymCoolTab& strip)
{
    strip.DeleteAllItems();
    FillStrip(strip, m_context.m_nPageKind);
    strip.Invalidate();
}

void CViewQuote::FillStrip(CPymCoolTab& strip, int kind)
{
    // Chart strips switch between indicators and templates with 指标 and 模板.
    if (IsKLineKind(kind) || IsMinuteKind(kind))
        strip.BuildMarketTabs(0x6000000);
    if (IsKLineKind(kind)) {
        views::FillDailyTabs(strip, GetAdvanceFilePath(), std::vector<CString>(std::begin(kDailyIndicators),
                                                                               std::end(kDailyIndicators)));
    } else if (IsMinuteKind(kind)) {
        for (const CommandTab& tab : kMinuteTabs)
            AddTab(strip, tab.text, tab.command);
    } else {
        for (const CommandTab& tab : kStockPageTabs)
            AddTab(strip, tab.text, tab.command);
    }
}

int CViewQuote::StripHeight()
{
    CPymCoolTab* strip = GetTabCtrl();
    // Tests the strip's own style bit, which stays set even while a parent window is hidden.
    if (!strip || !::IsWindow(strip->m_hWnd) || !(strip->GetStyle() & WS_VISIBLE))
        return 0;
    return strip->GetIdealHeight();
}

void CViewQuote::LayoutContent(RECT rect, int flags)
{
    CRect client;
    GetClientRect(&client);
    const int height = StripHeight();
    // The strip is placed in device units. With a client 600 high and a strip of 20, it covers 580
    // to 600 and the chart gets 0 to 580, converted to logical units below.
    if (height > 0)
        GetTabCtrl()->MoveWindow(client.left, client.bottom - height, client.Width(), height);
    CRect area(rect);
    if (area.IsRectEmpty()) {
        // The chart takes what the strip leaves.
        area = client;
        area.bottom -= height;
        DeviceToLogicalRect(&area);
    }
    CViewCutPage::LayoutContent(area, flags);
}

void CViewQuote::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    CPoint logical = point;
    DeviceToLogicalPoint(&logical);
    // The panes get the click first, in logical coordinates; one that handles it stops the switch.
    if (CQKDrawObj* root = GetRootPane(); root && root->OnLButtonDblClk(nFlags, logical.x, logical.y, nullptr))
        return;
    const int kind = m_context.m_nPageKind;
    if (kind == 80 || kind == 114 || kind == 115 || kind == 116)
        return;
    // A double click on a chart switches it as F5 does.
    if (!HasViewStyle(2))
        SendMessage(WM_KEYDOWN, VK_F5, 1);
}

int CViewQuote::OfferSelection(int code, const DragDataRecord* record)
{
    if (code != 4096 || !record || record->code == 4097)
        return 0;
    if (GetMarketClass(record->stock.m_wMarket) != GetMarketClass(m_context.m_code.m_wMarket))
        return 4096;
    // The code must be in the shortcut text before the Enter, which acts on that text.
    ShortcutCodeText() = record->stock.GetCode();
    return HandleKeyDown(VK_RETURN, 4096, 0);
}
