/*
 * Turns the answers of the information service into keyed maps, text grids and filled window
 * controls. ReadActionAnswer checks a packet and cuts its text into lines, FindActionValue and
 * GetActionInt read single keys from them, and ParseActionList splits a payload line into two
 * parallel arrays of names and values. The Fill functions take such a pair: names give the integer
 * keys, values hold the fields separated by "|". Each TextItem carries an index that fixes its
 * display place, because the map itself sorts by key; the combo fillers look items up by that
 * index.
 */
#include "info/ServiceGradeTables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "comm/TextTableCodec.h"
#include "core/SplitString.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/ListCtrl.h"
#include "platform/window/Wnd.h"

namespace {

// Cast to int32_t this becomes -1, so that is the map key of a record whose number can't be read.
constexpr uint32_t kUnreadable = 0xFFFFFFFFu;

// Leading blanks are skipped and reading ends at the first character that is no digit: "12ab"
// gives 12, "ab" gives kUnreadable.
uint32_t ReadUnsigned(const CString& text)
{
    unsigned value = 0;
    return std::sscanf(text.GetString(), "%u", &value) == 1 ? value : kUnreadable;
}

// Text without a leading number gives 0 here, so unlike ReadUnsigned the result can't tell "0"
// from an empty field.
int ReadInt(const CString& text) { return static_cast<int>(std::strtol(text.GetString(), nullptr, 10)); }

// A service's agreement travels with 0x03 for its line ends.
CString WithLineEnds(const CString& text)
{
    // Going byte by byte can't split a character: in UTF-8 all bytes of a multi-byte character are
    // 0x80 or above, so 0x03 stands only for itself.
    std::string out;
    for (char c : text.str()) {
        if (c == '\x03')
            out += "\r\n";
        else
            out += c;
    }
    return CString(std::move(out));
}

CString FirstLine(const CString& text)
{
    CStringArray lines;
    SplitString(text, "\r\n", lines);
    return lines.GetSize() > 0 ? lines[0] : CString();
}

}  // namespace

// Copies the item out; when the key is missing, the caller's item keeps its old contents.
bool CMapIntToTextItem::Lookup(int32_t key, TextItem& item) const
{
    const TextItem* found = Find(key);
    if (found)
        item = *found;
    return found != nullptr;
}

// The pointer leads into the map itself. Adding other keys leaves it valid, but RemoveAll ends it,
// and SetAt on the same key changes what it points to.
const TextItem* CMapIntToTextItem::Find(int32_t key) const
{
    auto it = m_items.find(key);
    return it == m_items.end() ? nullptr : &it->second;
}

TextItem* CMapIntToTextItem::Find(int32_t key)
{
    auto it = m_items.find(key);
    return it == m_items.end() ? nullptr : &it->second;
}

// The separators form a set of single characters, not one string. The result is cleared before the
// text is read, so the text must not be an element of that same array.
int TokenizeText(const CString& text, const char* separators, CStringArray& out)
{
    out.RemoveAll();
    const std::string& whole = text.str();
    size_t start = 0;
    // The "<=" allows a last round with start at the very end, which adds nothing: "a=b=" split at
    // "=" gives "a" and "b", and the count 2.
    while (start <= whole.size()) {
        const size_t end = whole.find_first_of(separators, start);
        const size_t stop = end == std::string::npos ? whole.size() : end;
        if (stop > start)
            out.Add(CString(whole.substr(start, stop - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out.GetSize();
}

int ParseActionList(const CString& line, CString& actionLine, CStringArray& names, CStringArray& values)
{
    CString head, tail;
    if (!SplitAtSeparator(line, head, tail, "="))
        return 0;
    // Stored before the payload is looked at, so a line such as "x=" sets the action line while
    // both arrays keep their old contents.
    actionLine = "Action=" + head + "\r\n";
    if (tail.IsEmpty())
        return 0;
    names.RemoveAll();
    values.RemoveAll();
    CStringArray tokens;
    TokenizeText(tail, "\x02", tokens);
    // Each token adds one entry to both arrays, which keeps them parallel: "x=a|1\x02b|2" gives
    // names a, b and values 1, 2.
    for (const CString& token : tokens) {
        CString name, value;
        SplitAtSeparator(token, name, value, "|");
        names.Add(name);
        values.Add(value);
    }
    return values.GetSize() > 0 ? 1 : 0;
}

// The caller owns the block that is filled and has to free it, as GetActionInt does.
int FindActionValue(const char* key, DataBlock* out, const CStringArray& lines)
{
    if (!key || !out)
        return 0;
    for (const CString& line : lines) {
        CStringArray tokens;
        // Empty pieces are dropped, so "key=" yields one token and is passed over, and the search
        // goes on. The value ends at a second "=", if there is one.
        if (TokenizeText(line, "=", tokens) < 2 || tokens[0].CompareNoCase(key) != 0)
            continue;
        const std::string& value = tokens[1].str();
        out->Free();
        if (!out->Alloc(static_cast<int>(value.size()) + 1))
            return 0;
        // The extra byte is the terminator, which lets GetActionInt hand the block straight to
        // strtol.
        std::memcpy(out->data, value.c_str(), value.size() + 1);
        return 1;
    }
    return 0;
}

// Gives 0 for a missing key as well as for a value that is no number, so callers can use "greater
// than 0" as the test for success.
int GetActionInt(const CStringArray& lines, const char* key)
{
    DataBlock block;
    if (!FindActionValue(key, &block, lines))
        return 0;
    const int value = static_cast<int>(std::strtol(reinterpret_cast<const char*>(block.data), nullptr, 10));
    block.Free();
    return value;
}

int FillRankTables(CMapIntToTextItem& ranks, const CStringArray& names, const CStringArray& values, TextGrid& gridA,
                   TextGrid& gridB)
{
    const int n = names.GetSize();
    if (n == 0 || n != values.GetSize())
        return 0;
    CStringArray fields;
    // Checked before anything is cleared: on a refusal the map and both grids still hold the
    // previous list.
    if (SplitString(values[0], "|", fields) < 9)
        return 0;
    ranks.RemoveAll();
    // One row more than there are records, for the headers. Record i belongs in row i + 1 of both
    // grids.
    gridA.assign(static_cast<size_t>(n) + 1, std::vector<CString>(3));
    gridB.assign(static_cast<size_t>(n) + 1, std::vector<CString>(4));
    gridA[0] = {kGradeHeader, "指标类型", "最小值"};
    gridB[0] = {kGradeHeader, "一月", "季度", "半年"};
    for (int i = 0; i < n; ++i) {
        // A record that is too short leaves its grid rows blank instead of closing the gap, so the
        // later rows still line up with the names array.
        if (SplitString(values[i], "|", fields) < 10)
            continue;
        TextItem item;
        item.index = i;
        item.name = fields[0];
        // Without field 7 the value stays 0 and the detail empty; field 9 is read only together
        // with it.
        if (!fields[7].IsEmpty()) {
            item.value = static_cast<int32_t>(ReadUnsigned(fields[7]));
            item.detail = WithLineEnds(fields[9]);
        }
        // When a key occurs twice the later record replaces the earlier one in the map, though
        // both keep their grid rows.
        ranks.SetAt(static_cast<int32_t>(ReadUnsigned(names[i])), item);
        gridA[static_cast<size_t>(i) + 1] = {fields[0], fields[1] + "-" + fields[2], fields[6]};
        // The prices stand in the record from longest to shortest period, so fields 5, 4 and 3 are
        // taken backwards to match the headers.
        gridB[static_cast<size_t>(i) + 1] = {fields[0], fields[5] + "元", fields[4] + "元", fields[3] + "元"};
    }
    return 1;
}

// Adds to the maps without clearing them, so a caller that wants a fresh list must empty them
// first. Lists of unequal length are read up to the shorter one.
int FillServiceTables(CMapIntToTextItem& categories, CMapIntToTextItem& services,
                      std::map<int32_t, int32_t>& serviceCategory, const CStringArray& names,
                      const CStringArray& values)
{
    const int n = std::min(names.GetSize(), values.GetSize());
    for (int i = 0; i < n; ++i) {
        CStringArray fields;
        if (SplitString(values[i], "|", fields) < 4)
            continue;
        const int32_t category = ReadInt(names[i]);
        // The count before the insertion becomes the index, so categories show in order of
        // arrival: keys 7 and then 3 get 0 and 1. The category is entered even if its service is
        // skipped below.
        if (!categories.Find(category))
            categories.SetAt(category, TextItem{categories.GetCount(), fields[0], 0, CString()});
        const int32_t service = ReadInt(fields[1]);
        // The first record of a service wins; a repeat under another category changes neither its
        // item nor its category.
        if (services.Find(service))
            continue;
        // "News,1" is dropped here, while "News,0" goes in under the name "News".
        CString name, flag;
        SplitAtSeparator(fields[2], name, flag, ",");
        // A flag of 1 or more marks a service that is not offered.
        if (name.IsEmpty() || (!flag.IsEmpty() && ReadInt(flag) >= 1))
            continue;
        TextItem item{services.GetCount(), name, 0, CString()};
        if (!fields[3].IsEmpty()) {
            // A value of 1 says that the service has a detail text.
            item.value = 1;
            item.detail = fields[3];
        }
        services.SetAt(service, item);
        serviceCategory[service] = category;
    }
    return 1;
}

// A linear search, since the map is sorted by key and not by index. The key is left untouched when
// no item has the index.
int FindKeyByIndex(int index, int32_t& key, const CMapIntToTextItem& map)
{
    for (const auto& [k, item] : map.Items()) {
        if (item.index == index) {
            key = k;
            return 1;
        }
    }
    return 0;
}

// The combo isn't emptied here, and the selection is worked out as a position from its top, so it
// should be empty on entry. Indexes are tried from 0 to count - 1.
int FillComboFromMap(const CMapIntToTextItem& map, CComboBox* combo, int selection, bool descending,
                     const CString& applicableGrades)
{
    if (!combo || map.IsEmpty())
        return 0;
    const int count = map.GetCount();
    const auto add = [&](int index) {
        int32_t key = 0;
        if (!FindKeyByIndex(index, key, map))
            return;
        const int at = combo->AddString(map.Find(key)->name);
        // The data goes to the place AddString reports. Widening through uint32_t keeps a negative
        // key from filling the upper half of a 64-bit value: -1 is stored as 0xFFFFFFFF.
        if (at >= 0)
            combo->SetItemData(at, static_cast<DWORD_PTR>(static_cast<uint32_t>(key)));
    };
    if (!descending) {
        for (int i = 0; i < count; ++i)
            add(i);
        if (selection >= 0 && selection < count)
            combo->SetCurSel(selection);
        return 1;
    }
    for (int i = count - 1; i >= 0; --i)
        add(i);
    const CString first = FirstLine(applicableGrades);
    // A grades text overrules the selection passed in; if no item has that name, nothing is
    // selected.
    if (!applicableGrades.IsEmpty()) {
        selection = -1;
        for (const auto& [key, item] : map.Items())
            if (item.name.CompareNoCase(first) == 0)
                selection = item.index;
    }
    // Index to position in the reversed list: with 5 items, index 1 sits at 5 - 1 - 1 = 3.
    const int position = count - 1 - selection;
    if (selection >= 0 && position >= 0 && position < count)
        combo->SetCurSel(position);
    return 1;
}

// With no combo the departments are still loaded, but the result is 0, because FillComboFromMap
// refuses a null combo.
int FillDepartmentCombo(CMapIntToTextItem& departments, const CStringArray& names, const CStringArray& values,
                        CComboBox* combo, bool descending, const CString& applicableGrades)
{
    const int n = names.GetSize();
    if (n == 0 || n != values.GetSize())
        return 0;
    if (combo)
        combo->ResetContent();
    departments.RemoveAll();
    std::vector<uint32_t> keys;
    // Yields exactly one key per name, readable or not, so keys[i] exists for each i below.
    ParseUnsignedArray(names, &keys);
    for (int i = 0; i < n; ++i) {
        CString head, tail;
        SplitAtSeparator(values[i], head, tail, "|");
        departments.SetAt(static_cast<int32_t>(keys[static_cast<size_t>(i)]), TextItem{i, head, 0, tail});
    }
    return FillComboFromMap(departments, combo, -1, descending, applicableGrades);
}

void FillListFromGrid(CListCtrl* list, const TextGrid& grid, const int* widths, int selection, bool fullRow)
{
    if (!list || !list->GetSafeHwnd() || grid.empty())
        return;
    list->DeleteAllItems();
    // The remaining columns move left after each deletion, so column 0 is deleted until there is
    // none.
    while (list->DeleteColumn(0)) {
    }
    if (fullRow)
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    const std::vector<CString>& headers = grid.front();
    // A widths array must have an entry for each header; without one, each column is 80 wide.
    for (size_t c = 0; c < headers.size(); ++c)
        list->InsertColumn(static_cast<int>(c), headers[c], LVCFMT_LEFT, widths ? widths[c] : 80);
    for (size_t r = 1; r < grid.size(); ++r) {
        const std::vector<CString>& row = grid[r];
        const int item = list->InsertItem(static_cast<int>(r) - 1, row.empty() ? "" : row[0].GetString());
        list->SetItemData(item, 0);
        for (size_t c = 1; c < row.size(); ++c)
            list->SetItemText(item, static_cast<int>(c), row[c]);
    }
    // The selection counts data rows only: with a grid of 4 rows, 0 to 2 are valid.
    if (selection >= 0 && selection < static_cast<int>(grid.size()) - 1) {
        list->SetItemState(selection, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list->EnsureVisible(selection, FALSE);
    }
}

// Keeps one entry per text, so positions in the output match those in the input. An empty input
// leaves the output as it was.
int ParseUnsignedArray(const CStringArray& texts, std::vector<uint32_t>* out)
{
    if (!out || texts.GetSize() == 0)
        return 0;
    out->clear();
    for (const CString& text : texts)
        out->push_back(ReadUnsigned(text));
    return 1;
}

int GetComboItemData(CComboBox* combo, DWORD_PTR& value, int index)
{
    if (!combo || !::IsWindow(combo->GetSafeHwnd()))
        return 0;
    // A negative index asks for the current selection; if there is none, GetCurSel gives -1, which
    // the next check refuses.
    if (index < 0)
        index = combo->GetCurSel();
    if (index < 0 || index >= combo->GetCount())
        return 0;
    value = combo->GetItemData(index);
    return 1;
}

// 0 can also mean that the window holds only blanks; the text has then been overwritten and is
// empty.
int GetTrimmedWindowText(CWnd* window, CString& text)
{
    if (!window || !window->GetSafeHwnd())
        return 0;
    window->GetWindowText(text);
    text.Trim();
    return text.IsEmpty() ? 0 : 1;
}

int GetTrimmedItemText(CWnd* dialog, int id, CString& text)
{
    return dialog ? GetTrimmedWindowText(dialog->GetDlgItem(id), text) : 0;
}

void SetItemText(CWnd* dialog, int id, const CString& text, int mode)
{
    CWnd* item = dialog ? dialog->GetDlgItem(id) : nullptr;
    if (!item)
        return;
    CString current;
    if (mode != 0)
        item->GetWindowText(current);
    // In mode 2, "a" followed by "b" becomes "a", a line end and "b"; an empty field gets no
    // leading blank line.
    if (mode == 2 && !current.IsEmpty())
        current += "\r\n";
    item->SetWindowText(current + text);
}

bool ReadActionAnswer(const uint8_t* packet, int length, CStringArray& lines)
{
    lines.RemoveAll();
    // This must come before the length comparison: it keeps length - 20 from going negative and
    // turning into a huge unsigned number.
    if (!packet || length < 20)
        return false;
    uint32_t textLength = 0;
    // Copied rather than read through a cast pointer, as the packet needn't be aligned for a
    // 32-bit read.
    std::memcpy(&textLength, packet + 16, sizeof textLength);
    if (textLength > static_cast<uint32_t>(length - 20))
        return false;
    const CString text = GbkToUtf8(std::string(reinterpret_cast<const char*>(packet + 20), textLength)).c_str();
    SplitTextToArray(text, lines, "\r\n");
    // The lines stay filled when the answer reports failure, so a caller can still read other keys
    // from them.
    return lines.GetSize() >= 4 && GetActionInt(lines, "errorno") > 0;
}
