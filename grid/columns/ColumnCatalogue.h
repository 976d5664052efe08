#pragma once
// The program-wide report column catalogue: one ColumnProperty per column id
// (caption, display words, colour item, width in characters, band header),
// grouped in named ColumnGroups, with the user's changes kept in
// ColProperty.cfg. Built once by the first grid or page frame; freed (and
// written back) by the orderly clean-up of shut-down. GUI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/CString.h"

// Program defaults of the data cells' item mask and DrawText format.
inline constexpr int32_t kDefaultCellMask = 117;   // 0x75
inline constexpr int32_t kDefaultCellFormat = 38;  // DT_SINGLELINE | DT_VCENTER | DT_RIGHT

struct ColumnProperty {
    // Words given as -1 take the program defaults for the mask and the format;
    // the style and header format stay -1 until the first binding.
    explicit ColumnProperty(int captionId, int32_t cellMask = -1, int32_t cellFormat = -1,
                            int32_t columnStyle = -1, int32_t headerFormat = -1, int32_t colorItemId = -1,
                            int widthChars = 8);

    CString Caption;  // the caption id in decimal until a caption is loaded
    int32_t CellMask;
    int32_t CellFormat;
    int32_t ColumnStyle;
    int32_t HeaderFormat;
    int32_t ColorItemId;
    int8_t WidthChars;
    int8_t SavedWidthChars;
    CString BandCaption;
    std::vector<ColumnProperty*> BandMembers;  // owned by their groups
};

class ColumnGroup {
public:
    enum Kind : uint8_t { Ordinary = 1, Internal = 2, UserDefined = 3, Information = 4 };
    enum Settings : uint8_t { Persistent = 0x01, KeepCaption = 0x02 };

    // Adds the record, applying its line of ColProperty.cfg (section
    // groupName) when the group is persistent. A null record is registered as
    // such.
    void Add(uint16_t id, std::unique_ptr<ColumnProperty> record, const CString& groupName);
    // Adds the record as given: no settings file, no caption loading.
    void AddFixed(uint16_t id, std::unique_ptr<ColumnProperty> record);

    bool Holds(uint16_t id) const { return m_records.count(id) != 0; }
    ColumnProperty* Find(uint16_t id) const;
    // Removes the id's map entry; the id stays in the order list.
    std::unique_ptr<ColumnProperty> Remove(uint16_t id);
    bool IsEmpty() const { return m_records.empty(); }
    const std::vector<uint16_t>& Order() const { return m_order; }
    const std::map<uint16_t, std::unique_ptr<ColumnProperty>>& Records() const { return m_records; }

    uint8_t m_kind = Ordinary;
    uint8_t m_settingsFlags = Persistent;

private:
    std::map<uint16_t, std::unique_ptr<ColumnProperty>> m_records;
    std::vector<uint16_t> m_order;
};

void BuildColumnCatalogue();
// Saves every record of the persistent groups and frees the catalogue.
void FreeColumnCatalogue();
bool IsColumnCatalogueBuilt();

CString GetColumnGroupName(int id);
ColumnGroup* FindColumnGroup(const CString& name);
void RegisterColumnGroup(const CString& name, std::unique_ptr<ColumnGroup> group);
ColumnGroup* GetColumnGroupOfId(int id);
bool IsCatalogueColumn(int id);
// The shared lookup; creates records of the internal group on demand.
ColumnProperty* GetColumnProperty(int id);
// The record's caption, "无" without a record.
CString GetColumnCaption(int id);
int32_t* GetColumnStyleWord(int id);
int32_t* GetHeaderFormatWord(int id);
// The built-in caption of a caption id, empty when the id has none.
CString LoadColumnCaption(int captionId);

// Links the band members (ids, ended by -1 or 0) to the head column.
void LinkColumnBand(const CString& caption, int headId, std::initializer_list<int> memberIds);

// Writes one record; section and path default to the id's group and the
// catalogue's settings file.
void SaveColumnProperty(int id, ColumnProperty* record, const char* section = nullptr, const char* path = nullptr);
// Removes the record from its group and from the settings file.
void DeleteColumnProperty(int id);

// The group names in the catalogue's own order.
std::vector<CString> ColumnGroupNames();

// User-defined columns (ids 11324-11523 of "自定义"): a formula indicator
// shown as a column. One is defined when its record carries a caption of
// its own (an undefined one shows its id). Adding names the column and
// saves it to the settings file and, as taken, to the program profile's
// "自定义"; deleting clears all three.
bool IsUserColumnDefined(int id);
void AddUserColumn(int id, const CString& caption);
void DeleteUserColumn(int id);

// The settings file; by default ColProperty.cfg in the settings folder.
CString GetColumnPropertyFile();
void SetColumnPropertyFile(const CString& path);
