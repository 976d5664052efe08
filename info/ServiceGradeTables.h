#pragma once
// The information service's keyed records (grades, departments, service
// columns, categories) as integer-keyed maps of text items, the readers of
// its business action answers (CR LF lines of key=value whose payload is a
// list of name|value tokens), the fillers that turn rank, service and
// department lists into maps and text grids, and the combo and list
// operations the grade wizard and the publishing dialog share.

#include <cstdint>
#include <map>
#include <vector>

#include "core/DataBuffer.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

class CComboBox;
class CListCtrl;
class CWnd;

struct TextItem {
    int32_t index = 0;  // display order
    CString name;
    int32_t value = 0;
    CString detail;
};

// Integer key (grade number, department, service, category) to its item;
// listed by the items' index, never by key order.
class CMapIntToTextItem {
public:
    void SetAt(int32_t key, const TextItem& item) { m_items[key] = item; }
    bool Lookup(int32_t key, TextItem& item) const;
    const TextItem* Find(int32_t key) const;
    TextItem* Find(int32_t key);
    void RemoveAll() { m_items.clear(); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    const std::map<int32_t, TextItem>& Items() const { return m_items; }

private:
    std::map<int32_t, TextItem> m_items;
};

// Rows of texts; row 0 holds the headers.
using TextGrid = std::vector<std::vector<CString>>;

inline constexpr const char* kGradeHeader = "等级";
inline constexpr const char* kServiceNotProvided = "※";
inline constexpr const char* kServiceTitlesOnly = "△";
inline constexpr const char* kServiceFullContent = "●";

// Pieces between any of the separator characters, empty pieces dropped.
int TokenizeText(const CString& text, const char* separators, CStringArray& out);

// The text of a business action answer packet (its length at byte 16, GBK
// text from byte 20) as CR LF lines; false when the packet is short, the
// length runs past it, or the answer has fewer than four lines or reports
// no success ("errorno" not positive).
bool ReadActionAnswer(const uint8_t* packet, int length, CStringArray& lines);
// The payload line "name=tok\x02tok..." of an action answer: the action line
// ("Action=name" CR LF) and each token's head and tail around its first
// "|". 1 when a value was stored; an empty line or payload leaves all as it was.
int ParseActionList(const CString& line, CString& actionLine, CStringArray& names, CStringArray& values);
// The value of the first line "key=value" (key without case); copied with
// its terminator into the block. 1 when found.
int FindActionValue(const char* key, DataBlock* out, const CStringArray& lines);
int GetActionInt(const CStringArray& lines, const char* key);

// Rank lists into the rank map and the 3- and 4-column grids; 0 when the
// lists are empty, differ in length or the first value has fewer than 9 fields.
int FillRankTables(CMapIntToTextItem& ranks, const CStringArray& names, const CStringArray& values, TextGrid& gridA,
                   TextGrid& gridB);
// Service lists into the category, service and service-to-category maps.
int FillServiceTables(CMapIntToTextItem& categories, CMapIntToTextItem& services,
                      std::map<int32_t, int32_t>& serviceCategory, const CStringArray& names,
                      const CStringArray& values);
int FillDepartmentCombo(CMapIntToTextItem& departments, const CStringArray& names, const CStringArray& values,
                        CComboBox* combo, bool descending, const CString& applicableGrades = CString());
// Ascending: items in index order, `selection` selected. Descending: the
// highest index first; the first line of the applicable-grades text, when
// there is one, chooses the selection by name.
int FillComboFromMap(const CMapIntToTextItem& map, CComboBox* combo, int selection, bool descending,
                     const CString& applicableGrades = CString());
void FillListFromGrid(CListCtrl* list, const TextGrid& grid, const int* widths, int selection, bool fullRow);
int FindKeyByIndex(int index, int32_t& key, const CMapIntToTextItem& map);
// Each text read as "%u"; an unreadable one gives all bits set.
int ParseUnsignedArray(const CStringArray& texts, std::vector<uint32_t>* out);
int GetComboItemData(CComboBox* combo, DWORD_PTR& value, int index);
int GetTrimmedItemText(CWnd* dialog, int id, CString& text);
int GetTrimmedWindowText(CWnd* window, CString& text);
// Mode 0 replaces, 1 appends, 2 appends on a new line when there is text.
void SetItemText(CWnd* dialog, int id, const CString& text, int mode);
