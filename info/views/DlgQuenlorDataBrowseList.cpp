// Filling and sorting the information-mine browser's title list, and its
// read marks.

#include <algorithm>
#include <cstring>
#include <string>

#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "frames/QKChildFrame.h"
#include "info/InfoPaths.h"
#include "info/InfoServiceUser.h"
#include "info/views/DlgQuenlorDataBrowse.h"
#include "info/views/TukPrompList.h"
#include "info/views/ViewInfo.h"
#include "platform/base/TextEncoding.h"
#include "platform/base/Time.h"
#include "platform/gdi/DC.h"
#include "controls/ToolBarEx2.h"

namespace {

constexpr int kFavouriteImage = 1;
constexpr int kServiceColumnWidth = 96;
constexpr const char* kRecentFavorites = "最近收藏.fav";

// The date as one number, so 5 March 2024 gives 2024 * 10000 + 3 * 100 + 5 = 20240305. This is the
// form of the records' date field, which lets SortAndFillList compare the two as plain integers.
int Today()
{
    const CTime now = CTime::GetCurrentTime();
    return now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay();
}

// Compares every byte of the record, including whatever follows a text's terminator. Two records
// match only if one is a whole copy of the other, so the fills copy title records by assignment
// and never field by field.
bool SameTitle(const InfoTitleRecord& a, const InfoTitleRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A favourite's list text: its date and time, a blank and the title; the
// title alone when the record carries neither.
CString FavouriteLine(const InfoTitleRecord& title)
{
    CString when;
    if (title.date > 19710101)
        when.Format("%04d年%02d月%02d日", title.date / 10000, title.date / 100 % 100, title.date % 100);
    // A key of 0 is midnight and is shown as 00:00:00; only a negative key leaves the time out. A
    // key of 93005 splits into 9, 30 and 5 and gives "09:30:05".
    if (title.secondKey >= 0) {
        CString time;
        time.Format("%02d:%02d:%02d", title.secondKey / 10000, title.secondKey / 100 % 100, title.secondKey % 100);
        when += time;
    }
    return when.IsEmpty() ? title.Title() : when + " " + title.Title();
}

// A sort key: the GBK bytes of the text, at most 63 of them.
std::string SortKey(const CString& text)
{
    // Texts that agree in their first 63 bytes get equal keys, and the stable sort then keeps them
    // in record order. The cut may split a two-byte character, which does no harm because the key
    // is only compared and not shown.
    std::string key = Utf8ToGbk(text.GetString());
    if (key.size() > 63)
        key.resize(63);
    return key;
}

CQKChildFrame* ActiveFrame() { return dynamic_cast<CQKChildFrame*>(GetActivePageFrame()); }

void LogFill(int line, const char* text) { WriteErrorLog(MODULE_PROGRAM, "DlgQuenlorDataBrowse", line, text); }

}  // namespace

// The path comes from the texts LoadItems stored last. LoadItems must therefore assign m_texts
// before it asks for the path to set the tool buttons; in focus mode 2 the earlier path stays in
// force.
CString CDlgQuenlorDataBrowse::FavoritesPath() const { return m_texts[1]; }

bool CDlgQuenlorDataBrowse::IsServiceList() const
{
    // The first record speaks for the whole list. m_records keeps the order in which it was
    // filled, since sorting only rearranges pointers, so the answer does not change when the user
    // sorts another way.
    return !m_records.empty() && !m_records.front()->favourite &&
           InfoItem::Byte(m_records.front()->Title(), InfoItem::kKind) == InfoItem::kServiceItem;
}

void CDlgQuenlorDataBrowse::EnableTool(UINT id, bool enable)
{
    if (m_toolBar && ::IsWindow(m_toolBar->m_hWnd))
        m_toolBar->GetToolBarCtrl().EnableButton(static_cast<int>(id), enable ? TRUE : FALSE);
}

// The rows carry raw pointers to the records as item data, and m_recordIndex uses the same
// pointers as keys. The rows are therefore deleted before m_records frees the records.
// m_pPreselect is left alone, because LoadItems decides separately whether to replace it.
void CDlgQuenlorDataBrowse::ClearList()
{
    ShowUpgradePage(0);
    m_pCurrentItem = nullptr;
    m_attachments.clear();
    if (::IsWindow(m_list.m_hWnd))
        m_list.DeleteAllItems();
    m_records.clear();
    m_recordIndex.clear();
    if (m_pContent) {
        CString empty;
        m_pContent->ShowContent(empty, -1, nullptr);
    }
    m_titleText.Empty();
    if (::IsWindow(m_title.m_hWnd))
        m_title.SetWindowText("");
}

void CDlgQuenlorDataBrowse::SetUpColumns(bool serviceList)
{
    const CString caption = CString("标题列表") + m_titleSuffix;
    const DWORD noHeader = LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER;
    if (serviceList)
        m_list.ModifyStyle(noHeader, 0);
    else
        m_list.ModifyStyle(0, noHeader);
    // The columns are created on the first call only; later calls change the caption and may
    // remove columns. With a client width of 600 and an "A" 8 pixels wide, the title column gets
    // 600 - 192 - 30 = 378 pixels, and it never starts narrower than 60.
    if (m_columns == 0) {
        CRect client;
        GetClientRect(&client);
        CClientDC dc(&m_list);
        const int a = dc.GetTextExtent("A", 1).cx;
        m_list.InsertColumn(0, caption, LVCFMT_LEFT, std::max(60, client.Width() - 24 * a - 30));
        m_columns = 1;
        if (serviceList) {
            m_list.InsertColumn(1, "作者", LVCFMT_LEFT, kServiceColumnWidth);
            m_list.InsertColumn(2, "来源", LVCFMT_LEFT, kServiceColumnWidth);
            m_columns = 3;
        }
    } else {
        LVCOLUMN column{};
        column.mask = LVCF_TEXT;
        column.pszText = const_cast<char*>(caption.GetString());
        m_list.SetColumn(0, &column);
        if (!serviceList) {
            // Deletes from the right, so the decremented count is always the index of the last
            // column. From 4 columns this removes 3, 2 and 1, and the title column stays.
            while (m_columns > 1)
                m_list.DeleteColumn(--m_columns);
        }
    }
}

// Clears the list, takes over the source's settings, then fills from favourites, items and groups
// in that order. Focus mode 2 refills the list but keeps the earlier texts, preselected title and
// columns. Modes 1 and 2 both move the focus to the list.
void CDlgQuenlorDataBrowse::LoadItems(const InfoMineSource& source, char focusMode)
{
    ClearList();
    if (focusMode == 1 || focusMode == 2)
        m_list.SetFocus();
    bool dropSelection = false;
    const bool specialList = source.texts[0] == kInfoKeySpecial;
    if (focusMode != 2) {
        m_texts = source.texts;
        if (source.current) {
            m_preselectCopy = *source.current;
            m_pPreselect = &m_preselectCopy;
        }
        // Looks at the source rather than calling IsServiceList, which reads m_records, and
        // ClearList has just emptied that.
        const bool serviceList = source.items && !source.items->empty() && source.items->front() &&
                                 InfoItem::Byte(*source.items->front(), InfoItem::kKind) == InfoItem::kServiceItem;
        SetUpColumns(serviceList);
    }
    m_pStock = nullptr;
    m_stockCode = source.stock ? *source.stock : StockCode{};
    if (source.stock && ActiveFrame()) {
        // A stock that cannot be found ends the load here, with the list empty and the caption and
        // tool buttons as they were.
        m_pStock = FindStockByCode(source.stock, FALSE);
        if (!m_pStock)
            return;
    }
    if (!source.caption.IsEmpty())
        SetWindowText(source.caption);
    else if (m_pStock)
        SetWindowText(CString(m_pStock->GetName()) + "-信息地雷");

    const bool favourites = source.favourites && source.count > 0;
    EnableTool(ID_INFO_MINE_FAVORITE, !favourites || FavoritesPath().Find(kRecentFavorites) < 0);
    EnableTool(ID_INFO_MINE_CLEAR, favourites);

    // The order matters: FillItems ends in SortAndFillList, which deletes all rows and rebuilds
    // them from m_records, favourites included. Groups come last, so their rows are appended below
    // and keep their own date order.
    if (favourites)
        FillFavourites(source.favourites, source.count);
    if (source.items && !source.items->empty())
        FillItems(*source.items, specialList, &dropSelection);
    if (source.groups && !source.groups->empty())
        FillGroups(*source.groups);
    if (SelectedIndex() < 0 && m_list.GetItemCount() > 0)
        SelectItem(0);
    RecalcLayout();
}

void CDlgQuenlorDataBrowse::FillFavourites(const InfoRecord* favourites, int count)
{
    for (int i = 0; i < count; ++i) {
        auto listed = std::make_unique<InfoMineRecord>();
        listed->record = favourites[i];
        listed->favourite = true;
        const int at = m_list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, m_list.GetItemCount(),
                                         FavouriteLine(listed->Title()), 0, 0, kFavouriteImage,
                                         reinterpret_cast<LPARAM>(listed.get()));
        // The record is still owned by the local pointer here, so returning frees it while no row
        // refers to it. The rows already inserted stay.
        if (at < 0) {
            LogFill(1293, "插入失败");
            return;
        }
        m_recordIndex[listed.get()] = i;
        const bool preselect = m_pPreselect && SameTitle(*m_pPreselect, listed->Title());
        m_records.push_back(std::move(listed));
        // The pointer is cleared after the first match, so a duplicate further down does not take
        // the selection away.
        if (preselect) {
            SelectItem(at);
            m_pPreselect = nullptr;
        }
    }
}

// Filters the items into m_records without adding rows; the rows come from SortAndFillList at the
// end. The caller must pass a list that is not empty, since front() is read without a check.
void CDlgQuenlorDataBrowse::FillItems(const std::vector<const InfoTitleRecord*>& items, bool specialList,
                                      bool* dropSelection)
{
    // Without a wanted title, a special list is to open at its top row. The flag makes
    // SortAndFillList forget its target, so row 0 after sorting is selected, whichever item that
    // is.
    if (specialList && !m_pPreselect && items.front()) {
        m_preselectCopy = *items.front();
        m_pPreselect = &m_preselectCopy;
        *dropSelection = true;
    }
    // The stars column is dropped and rebuilt for the new items.
    m_starsColumn = 0;
    if (m_columns > 3 && ::IsWindow(m_list.m_hWnd))
        m_list.DeleteColumn(--m_columns);
    const InfoServiceUser& user = GetInfoServiceUser();
    bool firstServiceItem = true;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i])
            continue;
        const InfoTitleRecord& item = *items[i];
        const uint8_t content = InfoItem::Byte(item, InfoItem::kContentKind);
        const int32_t department = InfoItem::Int(item, InfoItem::kDepartment);
        if (user.loggedIn && InfoItem::Byte(item, InfoItem::kKind) == InfoItem::kServiceItem &&
            (content == 0 || content == 2)) {
            // The first such item decides whether the list rates its items.
            if (firstServiceItem && department != -1) {
                // The flag alone does not show stars. SortAndFillList also wants more than 3
                // columns, and the fourth is added only for a user with the star flag on a list
                // that has exactly 3.
                m_starsColumn = 1;
                if (user.starLevelFlag && ::IsWindow(m_list.m_hWnd) && m_columns == 3) {
                    m_list.InsertColumn(3, "星级", LVCFMT_LEFT, kServiceColumnWidth);
                    m_columns = 4;
                }
            }
            // Cleared before the audit test below, so a first item that is then skipped has still
            // decided about the stars.
            firstServiceItem = false;
            // A department's items only once audited, and only for that
            // department or the user they are addressed to.
            if (department != -1 && (InfoItem::Int(item, InfoItem::kStatus) != 1 ||
                                     (department != user.departmentId && department != user.userId)))
                continue;
        }
        auto listed = std::make_unique<InfoMineRecord>();
        listed->record.title = *items[i];
        // Stores the position in the source list, not the row. If item 1 of three is skipped, the
        // two records map to 0 and 2.
        m_recordIndex[listed.get()] = static_cast<int>(i);
        m_records.push_back(std::move(listed));
    }
    // The notice opened last names the item to select, once.
    int32_t& next = InfoIndexToOpenNext();
    // The index counts source items, and resetting it to -1 uses it up even when it is out of
    // range. Clearing the flag lets the notice win over a special list's top row. If the named
    // item was filtered out, no row matches and row 0 is selected.
    if (next >= 0) {
        if (static_cast<size_t>(next) < items.size() && items[static_cast<size_t>(next)]) {
            m_preselectCopy = *items[static_cast<size_t>(next)];
            m_pPreselect = &m_preselectCopy;
            *dropSelection = false;
        }
        next = -1;
    }
    SortAndFillList(0, 1, *dropSelection ? 1 : 0);
}

void CDlgQuenlorDataBrowse::FillGroups(const std::vector<InfoDateGroup>& groups)
{
    std::vector<const InfoDateGroup*> sorted;
    for (const InfoDateGroup& group : groups)
        sorted.push_back(&group);
    // Sorts pointers, so the source groups are neither moved nor copied. Groups of the same date
    // keep their given order, as do the records inside each group.
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->date > b->date; });
    for (const InfoDateGroup* group : sorted) {
        for (const auto& entry : group->records) {
            if (!entry)
                continue;
            auto listed = std::make_unique<InfoMineRecord>();
            listed->record.title = *entry;
            CString line = FormatInfoDateTime(group->date, entry->secondKey) + " " + entry->Title();
            const int at = m_list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, m_list.GetItemCount(), line, 0, 0,
                                             0, reinterpret_cast<LPARAM>(listed.get()));
            // An equal title text is enough here, even if the other fields of the two records
            // differ.
            const bool preselect =
                m_pPreselect && (SameTitle(*m_pPreselect, *entry) ||
                                 std::strncmp(m_pPreselect->title, entry->title, sizeof entry->title) == 0);
            m_records.push_back(std::move(listed));
            if (at >= 0 && preselect) {
                SelectItem(at);
                m_pPreselect = nullptr;
            }
        }
    }
}

// Rebuilds all rows from m_records in the order of one column and tries to keep the selection.
// Negative columns and an empty record list return early, before m_pPreselect is used up.
void CDlgQuenlorDataBrowse::SortAndFillList(int column, int descending, int dropSelection)
{
    if (column < 0 || m_records.empty())
        return;
    const InfoTitleRecord* target = nullptr;
    InfoTitleRecord targetCopy{};
    // A preselected title outranks the marked row. The mark has to be read before the rows are
    // deleted below, and the title is held as a copy to be found again among the new rows.
    if (m_pPreselect) {
        targetCopy = *m_pPreselect;
        target = &targetCopy;
        m_pPreselect = nullptr;
    } else if (const InfoMineRecord* marked = RecordAt(m_list.GetSelectionMark())) {
        targetCopy = marked->Title();
        target = &targetCopy;
    }
    if (dropSelection)
        target = nullptr;

    const bool service = IsServiceList();
    const bool stars = m_starsColumn && m_columns > 3;
    auto starText = [&](const InfoTitleRecord& title) {
        return GetRightsLevelText(static_cast<uint32_t>(InfoItem::Int(title, InfoItem::kStarLevel)),
                                  RightsLevelTable());
    };
    // Each key is built once per record before sorting, so the comparisons do not format or
    // convert text again. The stars are ordered by their shown text, not by their number.
    auto keyOf = [&](const InfoMineRecord& listed) {
        const InfoTitleRecord& title = listed.Title();
        switch (column) {
        case 1: return SortKey(InfoItem::Text(title, InfoItem::kAuthor, 8));
        case 2: return SortKey(InfoItem::Text(title, InfoItem::kSource, 12));
        case 3: return SortKey(starText(title));
        default: return SortKey(listed.favourite ? FavouriteLine(title) : FormatInfoTitleLine(title));
        }
    };
    std::vector<std::pair<std::string, InfoMineRecord*>> entries;
    for (const auto& listed : m_records)
        entries.emplace_back(keyOf(*listed), listed.get());
    // Ties keep the record order in both directions, because the descending case swaps the
    // comparison instead of reversing the result.
    std::stable_sort(entries.begin(), entries.end(), [descending](const auto& a, const auto& b) {
        return descending ? a.first > b.first : a.first < b.first;
    });

    m_list.SetRedraw(FALSE);
    m_list.DeleteAllItems();
    const int today = Today();
    if (service && !m_records.empty())
        LoadReadMarks(m_readMarks, InfoItem::Int(m_records.front()->Title(), InfoItem::kServiceNumber), LoggedInUser());
    int targetIndex = -1;
    for (const auto& [key, listed] : entries) {
        const InfoTitleRecord& title = listed->Title();
        const CString line = listed->favourite ? FavouriteLine(title) : FormatInfoTitleLine(title);
        int image = listed->favourite ? 1 : 0;
        if (service) {
            // Read marks are looked up by the row's full text, so a change to the format of the
            // title line would make stored marks miss.
            const bool read = m_readMarks.count(line) != 0;
            // Images 2 and 3 are for items dated today or later, 4 and 5 for older ones, and the
            // odd one of each pair means read. With today 20240305, an unread item dated 20240304
            // gets image 4.
            image = title.date >= today ? (read ? 3 : 2) : (read ? 5 : 4);
        }
        const int at = m_list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, m_list.GetItemCount(), line, 0, 0, image,
                                         reinterpret_cast<LPARAM>(listed));
        if (at < 0)
            continue;
        if (service && m_columns >= 3) {
            m_list.SetItemText(at, 1, InfoItem::Text(title, InfoItem::kAuthor, 8));
            m_list.SetItemText(at, 2, InfoItem::Text(title, InfoItem::kSource, 12));
            if (stars)
                m_list.SetItemText(at, 3, starText(title));
        }
        if (target && targetIndex < 0 && SameTitle(*target, title))
            targetIndex = at;
    }
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
    // Row 0 is the fallback when the target was dropped or is no longer listed.
    SelectItem(targetIndex >= 0 ? targetIndex : 0);
}
