// The chart page's tab strip: a click on a tab switches the indicator of the
// lower figure, applies an indicator template or runs a command; the 指标 and
// 模板 group items switch the strip between indicators and templates; the
// last template tab saves the page's indicators as a new template, and a
// template's right-button menu deletes it.

#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "draw/panes/CutTechAnalysis.h"
#include "platform/base/Profile.h"
#include "platform/controls/Menu.h"
#include "controls/DlgPublicInput.h"
#include "pages/PymCoolTab.h"
#include "views/IndicatorTabs.h"
#include "views/ViewCutPage.h"

namespace {

bool IsKLineKind(int kind) { return kind == 36 || kind == 105; }
bool IsMinuteKind(int kind) { return kind == 96 || kind == 113 || kind == 115; }

constexpr UINT kDeleteTemplateCommand = 1;

}  // namespace

CString IndicatorTemplateFile() { return GetFolderPath(FOLDER_SETTING) + "TabTemplate.ini"; }

const char* IndicatorTemplateSection(int kind)
{
    if (IsKLineKind(kind))
        return "技术-Tab公式分组";
    if (IsMinuteKind(kind))
        return "分时-Tab公式分组";
    return nullptr;
}

BOOL CViewCutPage::FillTemplateTabs(const CString& section, CPymCoolTab* strip, BOOL clear)
{
    if (clear && strip)
        strip->DeleteAllItems();
    CStringArray keys;
    ReadIniSectionKeys(section, keys, IndicatorTemplateFile());
    std::vector<CString> names;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i)
        names.push_back(keys[i]);
    if (strip) {
        views::AddTabs(*strip, views::TemplateTabs(names));
        strip->Invalidate();
    }
    return names.empty() ? FALSE : TRUE;
}

void CViewCutPage::FillIndicatorTabs(CPymCoolTab& strip) { strip.DeleteAllItems(); }

int CViewCutPage::OnFormulaTab(WPARAM item, const CoolTabNotify* notify)
{
    CPymCoolTab* strip = GetTabCtrl();
    if (!strip || !notify)
        return 0;
    const int code = notify->code;
    if (code == kCoolTabHover || code == kCoolTabFixedItemRight || code == kCoolTabDoubleClick)
        return 0;
    const int kind = m_context.m_nPageKind;
    if (code == kCoolTabFixedItem) {
        const auto* group = reinterpret_cast<const CoolTabItem*>(item);
        if (!group || !(IsKLineKind(kind) || IsMinuteKind(kind)))
            return 0;
        if (group->id == 0x2000000)
            FillIndicatorTabs(*strip);
        else if (group->id == 0x4000000)
            FillTemplateTabs(IndicatorTemplateSection(kind), strip, TRUE);
        strip->Invalidate();
        return 1;
    }
    const CoolTabItem* tab = strip->GetItemRecord(static_cast<int>(item));
    if (!tab)
        return 0;
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this);
    switch (tab->id) {
    case views::kTabSaveTemplate:
        return SaveIndicatorTemplate(strip);
    case views::kTabTemplate: {
        const char* section = IndicatorTemplateSection(kind);
        if (!section)
            return 0;
        IndicatorSetRecord set{ReadIniStringOr(section, tab->text, "", IndicatorTemplateFile())};
        if (set.text.IsEmpty())
            return 0;
        OnCompileDragData(static_cast<int>(indicator_set::ToPage::code), &set);
        return 1;
    }
    case views::kTabFormula: {
        // Looked up when chosen: the formula table may have been loaded (or
        // edited) after the strip was filled. A name it does not hold sends nothing.
        if (CExpression* formula = GetPublicData()->FindFormula(tab->text, 1))
            return OnCompileDragData(4098, formula);
        // The chart's indicators are known by name too, when the formula
        // library has given the table none of its formulas.
        auto* chart = dynamic_cast<CCutTechAnalysis*>(GetRootPane());
        if (!chart)
            return 0;
        chart->PutFormula(tab->text.GetString(), false);
        Invalidate(FALSE);
        return 1;
    }
    case views::kTabCommand:
        SendMessage(WM_COMMAND, static_cast<WPARAM>(tab->data), 0);
        return 1;
    default:
        return 0;
    }
}

int CViewCutPage::SaveIndicatorTemplate(CPymCoolTab* strip)
{
    const char* section = IndicatorTemplateSection(m_context.m_nPageKind);
    if (!section)
        return 0;
    CDlgInputName dialog(this);
    if (dialog.DoModal() != IDOK)
        return 0;
    // A blank name would be a key no tab can show.
    dialog.m_strName.Trim();
    if (dialog.m_strName.IsEmpty())
        return 0;
    IndicatorSetRecord set;
    if (!OnCompileDragData(static_cast<int>(indicator_set::FromChart::code), &set) || set.text.IsEmpty())
        return 0;
    ::WritePrivateProfileStringA(section, dialog.m_strName, set.text, IndicatorTemplateFile());
    FillTemplateTabs(section, strip, TRUE);
    return 1;
}

int CViewCutPage::ShowTemplateMenu(int item, const CoolTabNotify* notify)
{
    CPymCoolTab* strip = GetTabCtrl();
    if (!strip || !notify || item < 0 || notify->code == kCoolTabEmptyArea)
        return 0;
    const CoolTabItem* tab = strip->GetItemRecord(item);
    const char* section = IndicatorTemplateSection(m_context.m_nPageKind);
    if (!tab || tab->id != views::kTabTemplate || !section)
        return 0;
    const CString name = tab->text;
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return 0;
    CString text;
    text.Format("删除 \"%s\" 模板", name.GetString());
    menu.AppendMenu(MF_STRING, kDeleteTemplateCommand, text);
    CRect stripRect;
    strip->GetWindowRect(&stripRect);
    const int x = stripRect.left + tab->rect.left;
    const int y = (strip->GetStripStyle() & 0x20000) ? stripRect.bottom : stripRect.top + 2 * tab->rect.Height();
    const UINT chosen = static_cast<UINT>(
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, x, y, this));
    if (chosen != kDeleteTemplateCommand)
        return 0;
    ::WritePrivateProfileStringA(section, name, nullptr, IndicatorTemplateFile());
    FillTemplateTabs(section, strip, TRUE);
    return 1;
}

LRESULT CViewCutPage::OnFormulaTabMessage(WPARAM wParam, LPARAM lParam)
{
    const auto* notify = reinterpret_cast<const CoolTabNotify*>(lParam);
    // Strips of the page's hosted windows report to them, not here.
    if (!notify || notify->strip != GetTabCtrl())
        return 0;
    return OnFormulaTab(wParam, notify);
}

LRESULT CViewCutPage::OnTemplateMenuMessage(WPARAM wParam, LPARAM lParam)
{
    const auto* notify = reinterpret_cast<const CoolTabNotify*>(lParam);
    if (!notify || notify->strip != GetTabCtrl())
        return 0;
    return ShowTemplateMenu(static_cast<int>(static_cast<INT_PTR>(wParam)), notify);
}
