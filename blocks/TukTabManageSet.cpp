/*
 * Runs the dialog that edits a list of report tabs, each a name with a semicolon-separated
 * definition. A tree of markets and blocks is the source: a chosen node becomes a definition
 * string, which is held in an entry that its list line points to. In mode 0 the list belongs to
 * one category and is loaded from and saved to the user's ini file, with the system file supplying
 * defaults. In mode 1 the lines come from the caller and go back to it as "name=definition" text.
 * Nothing is stored or handed back before OnOK. InstallTabManager connects the dialog and a block
 * picker to the tab control.
 */
#include "blocks/TukTabManageSet.h"

#include <cstdlib>

#include "blocks/TUKBlockWIZDlg.h"
#include "blocks/TukTabPropertySet.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/SplitString.h"
#include "draw/base/PublicData.h"
#include "platform/base/Profile.h"
#include "platform/controls/DataExchange.h"
#include "pages/PymCoolTab.h"
#include "pages/ReportTabRecord.h"

namespace {

// One market class. The type has just its top hexadecimal digit set, so it can be compared with
// any sub-market type masked by 0xF000. The market text carries its own trailing semicolon and the
// suffix its leading one, so that definitions are built by plain concatenation.
struct ClassName {
    uint16_t type;
    const char* name;
    const char* market;  // MK
    const char* suffix;  // SUF
};
constexpr ClassName kClasses[] = {
    {0x1000, "股票", "1101;", ";1"}, {0x2000, "港股", "2300;", ";2"}, {0x4000, "期货", "4100;", ";4"},
    {0x5000, "外盘", "5100;", ";8"}, {0x8000, "外汇", "8100;", ";10"},
};
constexpr const char* kStyleSection = "股票风格";

// The market class the category stands for: the first class name inside
// its text, else its text read as a hexadecimal type.
const ClassName* ClassOfCategory(const CString& category)
{
    // The name is tried first because a category is normally a caption that merely contains the
    // class name; the first match in table order wins.
    for (const ClassName& c : kClasses)
        if (category.Find(c.name) >= 0)
            return &c;
    // Only the top digit counts: "2300" parses to 0x2300, is masked to 0x2000 and finds 港股. Text
    // without leading hexadecimal digits parses to 0, which matches no class, so the result is
    // null and callers must cope with that.
    const auto type = static_cast<uint16_t>(std::strtoul(category.GetString(), nullptr, 16) & 0xF000);
    for (const ClassName& c : kClasses)
        if (c.type == type)
            return &c;
    return nullptr;
}

// The last four lowercase hexadecimal digits of a (sign-extended) type.
CString MarketField(int32_t type)
{
    CString text;
    // The mask drops the sign extension: 0x8100 held as the negative 0xFFFF8100 prints as "8100",
    // not as eight digits.
    text.Format("%04x", static_cast<unsigned>(type) & 0xFFFF);
    return text;
}

// "市场名" tabs are listed under the display name of the sub-market their
// market field names.
CString DisplayName(const CString& name, const CString& value)
{
    if (name.Find("市场名") < 0)
        return name;
    const std::vector<CString> fields = SplitFields(value, ';');
    // A definition without a market field, or with a comma-separated list of markets, names no
    // single sub-market, so the stored name is kept.
    if (fields.size() < 3 || fields[2].Find(',') >= 0)
        return name;
    const auto type = static_cast<uint16_t>(std::strtoul(fields[2].GetString(), nullptr, 16));
    // The low hexadecimal digit is the sub-market's index and the rest names the market: 0x1102
    // looks up market 0x1100 and takes sub-market 2. An unknown market or an index past its count
    // falls back to the stored name.
    const CMarketData* market = GetMarketInfo(type & ~0xF);
    const int sub = type & 0xF;
    if (!market || sub >= market->m_nSubMarkets)
        return name;
    CString display(market->GetSubMarketDisplayName(sub).c_str());
    display.Trim();
    return display.IsEmpty() ? name : display;
}

}  // namespace

// Reports the sub-markets that can serve as tabs, market by market and then the extra
// classifications. Class 0 lets all classes through; otherwise the top digit of the sub-market's
// type must equal the class.
void ForEachTabSubMarket(uint16_t marketClass, const std::function<void(const CString& name, int32_t type)>& add)
{
    const auto visit = [&](const CMarketData& market, int s) {
        const SubMarketInfo& sub = market.m_subMarkets[s];
        CString name(market.GetSubMarketDisplayName(s).c_str());
        name.Trim();
        // A sub-market is offered when it has a name, holds stocks and has a positive command id;
        // the class test comes on top of these.
        if (!name.IsEmpty() && sub.m_nStockCount > 0 && market.m_nCommandIds[s] > 0 &&
            (marketClass == 0 || (sub.m_wType & 0xF000) == marketClass))
            add(name, static_cast<int32_t>(static_cast<int16_t>(sub.m_wType)));
    };
    // The whole market map in its order: a collection by class 0 alone
    // would hold no market.
    CPtrArray markets;
    // This loop variable hides the parameter of the same name. The filter in visit captured the
    // parameter, so walking all sixteen classes here does not widen what is reported.
    for (unsigned marketClass = 0; marketClass <= 0xF; ++marketClass)
        CollectMarkets(static_cast<uint16_t>(marketClass << 12), &markets);
    for (INT_PTR m = 0; m < markets.GetSize(); ++m) {
        const auto* market = static_cast<const CMarketData*>(markets[m]);
        if (!market || market->m_wType == 0x1400 || market->m_wType == 0xF000)
            continue;
        // Both limits are needed: the market's own count ends the valid entries, and
        // MAX_SUB_MARKETS bounds the index whatever that count says.
        for (int s = 0; s < market->m_nSubMarkets && s < MAX_SUB_MARKETS; ++s)
            visit(*market, s);
    }
    // The extra classifications of the Shanghai and Shenzhen markets.
    if (const CMarketData* extra = GetMarketInfoByType(0x1140); extra && extra->m_nSubMarkets > 0)
        for (int s = 30; s <= 35 && s < MAX_SUB_MARKETS; ++s)
            visit(*extra, s);
}

// Turns a tree node into a tab's code and definition. With category 港股, the node 全部 gives
// "82;8100;2300;港股;2", a block X gives "82;200;2300;X", and a sub-market 0x2301 gives
// "82;8100;2301;港股". A category without a class uses market 1101 with no class name or suffix.
TabEntry TabEntryOfNode(const CString& text, int32_t data, const CString& category)
{
    const ClassName* c = ClassOfCategory(category);
    const CString market = c ? c->market : "1101;";
    const CString name = c ? c->name : "";
    const CString suffix = c ? c->suffix : "";
    // The fixed names must be tested before the data, because their nodes carry -1 just as
    // ordinary blocks do and would otherwise be taken for a block of that name.
    if (text == "全部")
        return {data, "82;8100;" + market + name + suffix};
    if (text == FAVORITE_BLOCK)
        return {-1, "82;300;;40"};
    if (text == "系统板块")
        return {-1, "82;200;" + market + name + ";20"};
    if (data == -1)
        return {-1, "82;200;" + market + text};
    return {data, "82;8100;" + MarketField(data) + ";" + name};
}

// Rebuilds an entry from a stored definition, since the code itself is not saved. Fewer than three
// fields returns false and leaves the entry untouched, which makes the readers below skip that
// tab.
bool TabEntryOfValue(const CString& value, TabEntry* entry)
{
    const std::vector<CString> fields = SplitFields(value, ';');
    if (fields.size() < 3)
        return false;
    const int kind = std::atoi(fields[1].GetString());
    entry->value = value;
    // Kinds 200 and 300 get -1, as the block nodes do; a comma list of markets gets 0. Otherwise
    // the field is read as hexadecimal and sign-extended through 16 bits, so "8100" becomes
    // -32512, the same form ForEachTabSubMarket reports.
    if (kind == 200 || kind == 300)
        entry->code = -1;
    else if (fields[2].Find(',') >= 0)
        entry->code = 0;
    else
        entry->code = static_cast<int16_t>(std::strtoul(fields[2].GetString(), nullptr, 16));
    return true;
}

// Double-clicks are shortcuts: on the tree they add the node, on the list they delete the line.
// The two focus notifications switch the properties button.
BEGIN_MESSAGE_MAP(CTukTabManageSet, CPymBaseDialog)
    ON_BN_CLICKED(CTukTabManageSet::kAdd, OnAdd)
    ON_BN_CLICKED(CTukTabManageSet::kDelete, OnDelete)
    ON_BN_CLICKED(CTukTabManageSet::kDeleteAll, OnDeleteAll)
    ON_BN_CLICKED(CTukTabManageSet::kUp, OnUp)
    ON_BN_CLICKED(CTukTabManageSet::kDown, OnDown)
    ON_BN_CLICKED(CTukTabManageSet::kRestore, OnRestore)
    ON_BN_CLICKED(CTukTabManageSet::kProperties, OnProperties)
    ON_BN_CLICKED(CTukTabManageSet::kNew, OnNewCategory)
    ON_LBN_DBLCLK(CTukTabManageSet::kList, OnDelete)
    ON_LBN_SETFOCUS(CTukTabManageSet::kList, OnListFocus)
    ON_NOTIFY(NM_SETFOCUS, CTukTabManageSet::kTree, OnTreeFocus)
    ON_CBN_SELCHANGE(CTukTabManageSet::kCategories, OnCategoryChange)
    ON_NOTIFY(NM_DBLCLK, CTukTabManageSet::kTree, OnTreeDoubleClick)
END_MESSAGE_MAP()

CTukTabManageSet::CTukTabManageSet(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

void CTukTabManageSet::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kList, m_list);
    DDX_Control(pDX, kCategories, m_categories);
    DDX_Control(pDX, kTree, m_tree);
    // In mode 0 UpdateData(TRUE) copies the combo's text into m_strCategory, which OnAdd and OnOK
    // rely on. In mode 1 the combo is hidden and the category stays out of the exchange.
    if (m_byMode == 0)
        DDX_CBString(pDX, kCategories, m_strCategory);
}

BOOL CTukTabManageSet::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    if (m_byMode == 0) {
        // Must run before LoadList: it may replace m_strCategory by the first category offered,
        // and that string decides which section is loaded.
        FillCategories();
    } else {
        m_categories.ShowWindow(SW_HIDE);
        GetDlgItem(kRestore)->ShowWindow(SW_HIDE);
        GetDlgItem(kNew)->ShowWindow(SW_HIDE);
    }
    BuildTree();
    LoadList();
    GetDlgItem(kProperties)->EnableWindow(FALSE);
    return TRUE;
}

// Offers the sections of the user's file, or those of the system file when the user has none. If
// the wanted category is not among the user's, the whole list is replaced by the system's and
// searched again; if that fails too, the first entry is selected and becomes the category.
void CTukTabManageSet::FillCategories()
{
    m_categories.ResetContent();
    CStringArray sections;
    ReadIniSectionKeys(nullptr, sections, ReportTabUsrPath());
    const bool fromUser = sections.GetSize() > 0;
    if (!fromUser)
        ReadIniSectionKeys(nullptr, sections, ReportTabPath());
    // The item data is the section's index in the names read, counting the skipped style section:
    // with A, 股票风格, B the entry B gets 2. It is set at the index AddString returns, which holds
    // even if the combo sorts.
    const auto fill = [this](const CStringArray& names) {
        m_categories.ResetContent();
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            if (names[i] != kStyleSection)
                m_categories.SetItemData(m_categories.AddString(ReportTabSectionCaption(names[i])),
                                         static_cast<DWORD_PTR>(i));
    };
    fill(sections);
    int found = m_strCategory.IsEmpty() ? -1 : m_categories.FindString(-1, m_strCategory);
    if (found < 0 && fromUser) {
        CStringArray system;
        ReadIniSectionKeys(nullptr, system, ReportTabPath());
        if (system.GetSize() > 0) {
            fill(system);
            found = m_strCategory.IsEmpty() ? -1 : m_categories.FindString(-1, m_strCategory);
        }
    }
    if (found >= 0) {
        m_categories.SetCurSel(found);
    } else if (m_categories.GetCount() > 0) {
        m_categories.SetCurSel(0);
        m_categories.GetLBText(0, m_strCategory);
    }
}

// Fills the tree from the market map, the block definitions and the catalogue "block.def". Node
// data is a sub-market or class type, or -1 where the text alone identifies the node; OnAdd hands
// both to TabEntryOfNode.
void CTukTabManageSet::BuildTree()
{
    m_tree.DeleteAllItems();
    const auto node = [this](const CString& text, int32_t data, HTREEITEM parent) {
        HTREEITEM item = m_tree.InsertItem(text, parent);
        // Widening through intptr_t keeps the sign, so -1 and negative types such as 0x8100 come
        // back unchanged when OnAdd narrows the data to 32 bits.
        m_tree.SetItemData(item, static_cast<DWORD_PTR>(static_cast<intptr_t>(data)));
        return item;
    };
    CStringArray files;
    GetPublicData()->LoadBlockDefinitions(0xF3, &files, nullptr);
    HTREEITEM all = node("全部", -1, TVI_ROOT);
    node(FAVORITE_BLOCK, -1, all);
    node("系统板块", -1, all);
    ForEachTabSubMarket(0, [&](const CString& name, int32_t type) { node(name, type, all); });
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
        node(files[i], -1, all);
    HTREEITEM blocks = node("所有板块", -1, TVI_ROOT);
    node(FAVORITE_BLOCK, -1, blocks);
    node("系统板块", -1, blocks);
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
        node(files[i], -1, blocks);
    HTREEITEM system = node("系统板块", -1, TVI_ROOT);
    const CString catalogue = GetFolderPath(FOLDER_MARKET_BLOCK) + "block.def";
    CStringArray sections;
    ReadIniSectionKeys(nullptr, sections, catalogue);
    for (INT_PTR s = 0; s < sections.GetSize(); ++s) {
        // This group is left out of the catalogue's sections; the blocks loaded below are listed
        // under the FAVORITE_BLOCK root instead.
        if (sections[s] == "自定义板块")
            continue;
        HTREEITEM group = node(sections[s], -1, system);
        CStringArray keys;
        ReadIniSectionKeys(sections[s], keys, catalogue);
        for (INT_PTR k = 0; k < keys.GetSize(); ++k)
            node(keys[k], -1, group);
    }
    HTREEITEM own = node(FAVORITE_BLOCK, -1, TVI_ROOT);
    CStringArray users;
    GetPublicData()->LoadBlockDefinitions(0xF1, &users, nullptr);
    for (INT_PTR i = 0; i < users.GetSize(); ++i)
        node(users[i], -1, own);
    for (const ClassName& c : kClasses) {
        HTREEITEM root = node(c.name, c.type, TVI_ROOT);
        ForEachTabSubMarket(c.type, [&](const CString& name, int32_t type) { node(name, type, root); });
    }
}

// The combo shows captions while the ini files are keyed by section names, so the category is
// translated back before each load or save.
CString CTukTabManageSet::Section() const { return ReportTabCaptionSection(m_strCategory); }

// m_entries owns the entry and the line keeps a bare pointer to it. Holding entries by unique_ptr
// keeps their addresses fixed while the vector grows. Removing a line leaves its entry in
// m_entries, so pointers carried by other lines are unaffected.
void CTukTabManageSet::AddLine(const CString& name, const TabEntry& entry)
{
    m_entries.push_back(std::make_unique<TabEntry>(entry));
    const int line = m_list.AddString(DisplayName(name, entry.value));
    m_list.SetItemDataPtr(line, m_entries.back().get());
}

const TabEntry* CTukTabManageSet::EntryAt(int line)
{
    void* data = m_list.GetItemDataPtr(line);
    // The list box reports an invalid line as -1, which must not be taken for a pointer; a line
    // without data yields null as well.
    return data == reinterpret_cast<void*>(-1) ? nullptr : static_cast<const TabEntry*>(data);
}

std::vector<std::pair<CString, TabEntry>> ReadTabSection(const CString& section, const CString& file)
{
    CStringArray keys;
    ReadIniSectionKeys(section, keys, file);
    std::vector<std::pair<CString, TabEntry>> entries;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
        TabEntry entry;
        if (TabEntryOfValue(ReadIniStringOr(section, keys[i], "", file), &entry))
            entries.emplace_back(keys[i], std::move(entry));
    }
    return entries;
}

// Splits at the first equals sign, so a definition may contain further ones. Lines without the
// sign or with too few fields are dropped. OnOK writes this same form in mode 1.
std::vector<std::pair<CString, TabEntry>> TabEntriesOfLines(const CStringArray& lines)
{
    std::vector<std::pair<CString, TabEntry>> entries;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        const CString& line = lines[i];
        const int equals = line.Find('=');
        TabEntry entry;
        if (equals >= 0 && TabEntryOfValue(line.Mid(equals + 1), &entry))
            entries.emplace_back(line.Left(equals), std::move(entry));
    }
    return entries;
}

// Appends the section's tabs to the list without clearing it first, so callers do that. Keys that
// exist but hold unusable definitions leave the list empty instead of bringing the defaults,
// whereas a section saved without lines loads them the next time.
void CTukTabManageSet::LoadSection(const CString& section, const CString& file, bool fallBack)
{
    auto entries = ReadTabSection(section, file);
    if (entries.empty() && fallBack) {
        CStringArray keys;
        ReadIniSectionKeys(section, keys, file);
        // Only a section without keys falls back to the defaults.
        if (keys.GetSize() == 0)
            entries = ReadTabSection(section, ReportTabPath());
    }
    for (const auto& [name, entry] : entries)
        AddLine(name, entry);
}

void CTukTabManageSet::LoadList()
{
    m_list.ResetContent();
    if (m_byMode == 0) {
        LoadSection(Section(), ReportTabUsrPath(), true);
        return;
    }
    for (const auto& [name, entry] : TabEntriesOfLines(m_arrDefinitions))
        AddLine(name, entry);
}

void CTukTabManageSet::OnTreeDoubleClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    OnAdd();
}

void CTukTabManageSet::OnAdd()
{
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item)
        return;
    const CString text = m_tree.GetItemText(item);
    // Class roots are headings and add nothing. The parent test limits this to top-level nodes, so
    // a sub-market sharing a class name can still be added.
    const bool classRoot = !m_tree.GetParentItem(item) && [&] {
        for (const ClassName& c : kClasses)
            if (text.CompareNoCase(c.name) == 0)
                return true;
        return false;
    }();
    if (classRoot || text == "所有板块" || text == "板块分类")
        return;
    // The search comes before an entry is created, so a hit just moves the selection and leaves
    // m_entries as it was.
    if (const int found = m_list.FindString(-1, text); found >= 0) {
        m_list.SetCurSel(found);
        return;
    }
    // Brings m_strCategory up to date with the combo, because the category decides the market
    // class written into the new definition.
    UpdateData(TRUE);
    const auto data = static_cast<int32_t>(static_cast<intptr_t>(m_tree.GetItemData(item)));
    AddLine(text, TabEntryOfNode(text, data, m_byMode == 0 ? m_strCategory : CString()));
    m_list.SetCurSel(m_list.GetCount() - 1);
}

void CTukTabManageSet::OnDelete()
{
    const int line = m_list.GetCurSel();
    if (line < 0)
        return;
    m_list.DeleteString(static_cast<UINT>(line));
    const int left = m_list.GetCount();
    if (left > 0)
        m_list.SetCurSel(line + 1 < left ? line + 1 : (line < left ? line : left - 1));
}

void CTukTabManageSet::OnDeleteAll()
{
    if (m_list.GetCount() > 0)
        m_list.ResetContent();
}

// Swaps the selected line with its neighbour, step being -1 or 1. The test for no selection is
// needed on its own: -1 plus a step of 1 gives 0, which would pass the range check.
void CTukTabManageSet::Move(int step)
{
    const int line = m_list.GetCurSel();
    const int other = line + step;
    if (line < 0 || other < 0 || other >= m_list.GetCount())
        return;
    CString text, otherText;
    m_list.GetText(line, text);
    m_list.GetText(other, otherText);
    // Deleting a string discards its item data, so both texts and pointers are read before the
    // first deletion and attached again after each insertion. Moving B down in A B C gives A C, A
    // C C, A C and finally A C B; each deletion is refilled at once, so the indexes stay valid in
    // both directions.
    void* data = m_list.GetItemDataPtr(line);
    void* otherData = m_list.GetItemDataPtr(other);
    m_list.DeleteString(static_cast<UINT>(line));
    m_list.InsertString(line, otherText);
    m_list.SetItemDataPtr(line, otherData);
    m_list.DeleteString(static_cast<UINT>(other));
    m_list.InsertString(other, text);
    m_list.SetItemDataPtr(other, data);
    m_list.SetCurSel(other);
}

void CTukTabManageSet::OnUp() { Move(-1); }

void CTukTabManageSet::OnDown() { Move(1); }

void CTukTabManageSet::OnCategoryChange()
{
    const int chosen = m_categories.GetCurSel();
    if (chosen < 0)
        return;
    // The category has to be set before LoadList, which derives the section from it. The list is
    // then rebuilt, and lines not yet saved for the previous category are gone.
    m_categories.GetLBText(chosen, m_strCategory);
    LoadList();
}

// Puts the system file's tabs into the list. The user's file keeps its own until OnOK writes the
// section.
void CTukTabManageSet::OnRestore()
{
    if (m_byMode != 0 || m_categories.GetCurSel() < 0)
        return;
    m_list.ResetContent();
    LoadSection(Section(), ReportTabPath(), false);
}

// TAB属性 serves a line of the list: it is offered while the list has the
// focus, and not while the tree has it.
void CTukTabManageSet::OnListFocus() { GetDlgItem(kProperties)->EnableWindow(TRUE); }

void CTukTabManageSet::OnTreeFocus(NMHDR*, LRESULT* result)
{
    *result = 0;
    GetDlgItem(kProperties)->EnableWindow(FALSE);
}

void CTukTabManageSet::OnProperties()
{
    const int line = m_list.GetCurSel();
    // The cast is sound because the entry is a non-const object owned by m_entries. Its address
    // also stays valid while the modal dialog runs.
    auto* entry = line < 0 ? nullptr : const_cast<TabEntry*>(EntryAt(line));
    if (!entry) {
        MessageBox("请选择要设置的Tab");
        return;
    }
    TukTabPropertySet properties(this);
    m_list.GetText(line, properties.m_strTabName);
    properties.m_strDefinition = entry->value;
    // The new definition goes straight into the entry the line points to, so OnOK picks it up
    // without the list being touched.
    if (properties.DoModal() == IDOK)
        entry->value = properties.m_strDefinition;
}

// Selects the named category, adding it to the combo if none is found. No section is created here;
// it appears in the user's file when OnOK saves.
void CTukTabManageSet::OnNewCategory()
{
    if (m_byMode != 0)
        return;
    CNewTabDlg name(this);
    if (name.DoModal() != IDOK || name.m_strName.IsEmpty())
        return;
    int found = m_categories.FindString(-1, name.m_strName);
    if (found < 0)
        found = m_categories.AddString(name.m_strName);
    m_categories.SetCurSel(found);
    m_categories.GetLBText(found, m_strCategory);
    LoadList();
}

// Mode 1 rebuilds m_arrDefinitions for the caller and writes no file. Mode 0 saves the one
// category now in the combo, with the line texts as keys and the entries' definitions as values.
void CTukTabManageSet::OnOK()
{
    UpdateData(TRUE);
    if (m_byMode == 1) {
        m_arrDefinitions.RemoveAll();
        for (int line = 0; line < m_list.GetCount(); ++line) {
            if (const TabEntry* entry = EntryAt(line)) {
                CString text;
                m_list.GetText(line, text);
                m_arrDefinitions.Add(text + "=" + entry->value);
            }
        }
        EndDialog(IDOK);
        return;
    }
    const CString section = Section();
    const CString file = ReportTabUsrPath();
    // Emptied first, so the file's key order is the list's.
    ::WritePrivateProfileSectionA(section, "", file);
    for (int line = 0; line < m_list.GetCount(); ++line) {
        const TabEntry* entry = EntryAt(line);
        // Lines without an entry or with an empty definition are not written, since they could not
        // be read back as a tab.
        if (!entry || entry->value.IsEmpty())
            continue;
        CString text;
        m_list.GetText(line, text);
        ::WritePrivateProfileStringA(section, text, entry->value, file);
    }
    EndDialog(IDOK);
}

// Registers two callbacks with CPymCoolTab. In page mode the editor works on a copy of the lines
// and copies them back on OK, so cancelling leaves the caller's array unchanged; otherwise the
// caption chooses the category and the result goes to the user's file.
void InstallTabManager()
{
    CPymCoolTab::SetTabDefinitionEditor([](CStringArray& lines, bool pageMode, const CString& caption) -> BOOL {
        CTukTabManageSet dialog(AfxGetMainWnd());
        dialog.m_byMode = pageMode ? 1 : 0;
        if (pageMode)
            dialog.m_arrDefinitions.Copy(lines);
        else
            dialog.m_strCategory = caption;
        if (dialog.DoModal() != IDOK)
            return FALSE;
        if (pageMode)
            lines.Copy(dialog.m_arrDefinitions);
        return TRUE;
    });
    // 设置商品分类 of a page that keeps its tabs: the block wizard names the
    // block the new tab lists.
    CPymCoolTab::SetBlockPicker([](CString* name) -> BOOL {
        // The chosen name is passed on after OK alone; a cancelled wizard returns FALSE and does
        // not write to the caller's string.
        TUKBlockWIZDlg wizard(AfxGetMainWnd());
        if (wizard.DoModal() != IDOK)
            return FALSE;
        *name = wizard.m_strBlockName;
        return TRUE;
    });
}
