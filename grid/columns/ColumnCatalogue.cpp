/*
 * Keeps the grid's column descriptions in memory as named groups of records and carries them to
 * and from an INI-style settings file. BuildColumnCatalogue creates the groups from built-in id
 * runs, lays saved values over the defaults and then links the column bands; FreeColumnCatalogue
 * writes the persistent groups back and empties the catalogue. Lookups go from an id to a group
 * name through a fixed range table, then to the group and its record. All functions share one
 * catalogue object, and the record pointers they hand out belong to its groups, so they end with
 * FreeColumnCatalogue.
 */
#include "grid/columns/ColumnCatalogue.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "platform/base/Profile.h"

namespace {

// The groups own the records; whatever is handed out elsewhere, band members included, is a plain
// pointer into them. The catalogue counts as built as soon as the group map is not empty.
struct Catalogue {
    // Ordered by name so that the clean-up saves in a fixed order.
    std::map<CString, std::unique_ptr<ColumnGroup>> groups;
    CString file;  // empty: the settings folder's ColProperty.cfg
    // While the catalogue is being built, the settings file read once, so
    // six hundred records do not parse it six hundred times.
    std::optional<std::map<CString, std::map<CString, CString>>> fileCache;
};

// The function-local static is constructed on the first call, so the catalogue can be used
// regardless of the order in which other static objects are initialised.
Catalogue& Cat()
{
    static Catalogue catalogue;
    return catalogue;
}


// Cuts at ';' and drops empty pieces, so "a;;b" gives two fields, not three. Add counts the
// fields, hence a saved value with an empty caption comes out as six fields and is not applied.
std::vector<CString> SplitFields(const CString& value)
{
    std::vector<CString> fields;
    std::string text = value.GetString();
    size_t start = 0;
    // The test is <= because the last field ends at text.size(), which puts start one past the
    // size and so ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            fields.emplace_back(text.substr(start, end - start).c_str());
        start = end + 1;
    }
    return fields;
}

// Reads a whole section as key and value pairs. Windows returns them as consecutive
// zero-terminated "key=value" strings, ended by an empty string; lines without '=' are skipped and
// a repeated key keeps its last value.
std::map<CString, CString> ReadSection(const CString& file, const CString& section)
{
    std::map<CString, CString> keys;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        DWORD n = GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(buffer.size()), file);
        // A buffer that is too small is reported as size - 2, for example 65534 for 65536 bytes,
        // so exactly that result means truncated: the buffer is doubled and the section read
        // again.
        if (n + 2 < buffer.size())
            break;
        buffer.resize(buffer.size() * 2);
    }
    for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1) {
        std::string line = p;
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            keys[CString(line.substr(0, eq).c_str())] = CString(line.substr(eq + 1).c_str());
    }
    return keys;
}

// Looks up the saved text of one id, with nullopt for an absent key. During the build it answers
// from the cache, reading each section on its first request; a section missing in the file is
// cached as empty and not read again. Outside the build it goes to the file for the single key.
std::optional<CString> ReadValue(const CString& section, uint16_t id)
{
    CString key;
    key.Format("%d", static_cast<int>(id));
    Catalogue& cat = Cat();
    if (cat.fileCache) {
        auto& sections = *cat.fileCache;
        auto s = sections.find(section);
        if (s == sections.end())
            s = sections.emplace(section, ReadSection(GetColumnPropertyFile(), section)).first;
        auto k = s->second.find(key);
        if (k == s->second.end())
            return std::nullopt;
        return k->second;
    }
    char buffer[512] = {};
    // Used as the default of the profile call, so that an absent key can be told from a key with
    // an empty value.
    static const char kMissing[] = "\x01missing";
    GetPrivateProfileStringA(section, key, kMissing, buffer, sizeof(buffer), GetColumnPropertyFile());
    if (std::strcmp(buffer, kMissing) == 0)
        return std::nullopt;
    return CString(buffer);
}

// Expects the caption to still be the decimal id the constructor put there. When no text is found
// for that number, the number stays as the caption.
void LoadCaptionText(ColumnProperty& record)
{
    CString text = LoadColumnCaption(std::atoi(record.Caption.GetString()));
    if (!text.IsEmpty())
        record.Caption = text;
}

// Ids, groups and the records that differ from the built-in defaults.
struct IdRange {
    // Both ends are inclusive.
    int first;
    int last;
    const char* group;
};
// The first matching range wins, and the ranges do not overlap. The names must match the group
// names in BuildColumnCatalogue exactly, because the group is then looked up by this text.
constexpr IdRange kRanges[] = {
    {10000, 10099, "股票行情字段"}, {10203, 10502, "股票扩展行情"}, {10101, 10150, "股票扩展行情"},
    {11000, 11150, "明细表"},       {11151, 11170, "股本数据"},     {11172, 11221, "财务数据"},
    {11223, 11322, "联动分析"},     {11778, 11827, "level2"},       {11829, 11838, "单笔撤单字段"},
    {11840, 11849, "累计撤单字段"}, {11851, 11860, "买卖队列字段"}, {10152, 10201, "期货行情"},
    {11726, 11755, "资讯/EMAIL字段"}, {11324, 11523, "自定义"},     {11525, 11724, "内部使用"},
};

// A run given backwards is appended in falling order: {11768, 11757} yields twelve ids from 11768
// down to 11757. The order matters, since the group records its ids in the order they are added.
void AppendRange(std::vector<int>& ids, int first, int last)
{
    if (first <= last)
        for (int id = first; id <= last; ++id)
            ids.push_back(id);
    else
        for (int id = first; id >= last; --id)
            ids.push_back(id);
}

std::vector<int> Ids(std::initializer_list<std::pair<int, int>> runs)
{
    std::vector<int> ids;
    for (auto [first, last] : runs)
        AppendRange(ids, first, last);
    return ids;
}

bool In(int id, int first, int last) { return id >= first && id <= last; }

// Creates the default record of an id before any saved settings are applied. The tests are
// independent and run in sequence, so an id matching several gets all their changes. Example:
// 11068 ends with cell format 39, header format 0 and width 25, while 11070 differs only in header
// format 2.
std::unique_ptr<ColumnProperty> BuiltInRecord(int id)
{
    auto r = std::make_unique<ColumnProperty>(id);
    if (id == 10047 || id == 10058 || In(id, 10128, 10146) || In(id, 10238, 10249) || In(id, 11779, 11788))
        r->CellFormat = 39;
    if (id == 10075 || id == 10077)
        r->ColorItemId = 2;
    if (In(id, 11082, 11087))
        r->WidthChars = r->SavedWidthChars = 9;
    if (id == 11066 || id == 11067 || id == 11069) {
        r->HeaderFormat = 2;
        r->WidthChars = r->SavedWidthChars = id == 11069 ? 11 : 9;
    }
    if (id == 11068 || id == 11070) {
        r->CellFormat = 39;
        r->HeaderFormat = id == 11068 ? 0 : 2;
        r->WidthChars = r->SavedWidthChars = 25;
    }
    if (In(id, 11324, 11523)) {
        r->ColumnStyle = 373;
        r->HeaderFormat = 38;
    }
    return r;
}

// Writes the seven fields in the order ColumnGroup::Add reads them by index; a change here must be
// made there too, or files already saved are misread.
CString FormatColumnValue(const ColumnProperty& record)
{
    CString value;
    value.Format("%s;%i;%i;%i;%i;%i;%i", record.Caption.GetString(), record.CellMask, record.CellFormat,
                 record.ColumnStyle, record.HeaderFormat, record.ColorItemId, static_cast<int>(record.WidthChars));
    return value;
}

// Plan of one group to build: its name is also the section name in the settings file, and the ids
// are added in the given order.
struct GroupPlan {
    const char* name;
    uint8_t kind;
    uint8_t flags;
    std::vector<int> ids;
};

}  // namespace

// Only the cell mask and cell format treat -1 as "use the default"; the other values are stored as
// given, -1 included. The caption starts as the decimal id, to be replaced by a text later. Widths
// are kept in eight signed bits, so they must not exceed 127.
ColumnProperty::ColumnProperty(int captionId, int32_t cellMask, int32_t cellFormat, int32_t columnStyle,
                               int32_t headerFormat, int32_t colorItemId, int widthChars)
    : CellMask(cellMask == -1 ? kDefaultCellMask : cellMask),
      CellFormat(cellFormat == -1 ? kDefaultCellFormat : cellFormat),
      ColumnStyle(columnStyle),
      HeaderFormat(headerFormat),
      ColorItemId(colorItemId),
      WidthChars(static_cast<int8_t>(widthChars)),
      SavedWidthChars(static_cast<int8_t>(widthChars))
{
    Caption.Format("%i", captionId);
}

// Adds a record after laying the saved value of its id over it. Only persistent groups look for
// one; without a value, or with fewer than seven fields, the built-in formats stay and just the
// caption text is loaded. A null record is stored as it is.
void ColumnGroup::Add(uint16_t id, std::unique_ptr<ColumnProperty> record, const CString& groupName)
{
    if (record) {
        std::optional<CString> value;
        if (m_settingsFlags & Persistent)
            value = ReadValue(groupName, id);
        if (value) {
            std::vector<CString> f = SplitFields(*value);
            if (f.size() >= 7) {
                // With KeepCaption the record's own caption stays, and no caption text is looked
                // up in this branch either.
                if (!(m_settingsFlags & KeepCaption))
                    record->Caption = f[0];
                record->CellMask = std::atoi(f[1].GetString());
                record->CellFormat = std::atoi(f[2].GetString());
                record->ColumnStyle = std::atoi(f[3].GetString());
                record->HeaderFormat = std::atoi(f[4].GetString());
                record->ColorItemId = std::atoi(f[5].GetString());
                record->WidthChars = record->SavedWidthChars = static_cast<int8_t>(std::atoi(f[6].GetString()));
            } else {
                LoadCaptionText(*record);
            }
        } else {
            LoadCaptionText(*record);
        }
    }
    AddFixed(id, std::move(record));
}

// Stores the record unchanged: neither saved settings nor a caption text are applied. The group
// takes ownership.
void ColumnGroup::AddFixed(uint16_t id, std::unique_ptr<ColumnProperty> record)
{
    m_order.push_back(id);
    m_records[id] = std::move(record);
}

ColumnProperty* ColumnGroup::Find(uint16_t id) const
{
    auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : it->second.get();
}

// Hands ownership to the caller; a caller that ignores the result destroys the record, and
// pointers to it end there.
std::unique_ptr<ColumnProperty> ColumnGroup::Remove(uint16_t id)
{
    auto it = m_records.find(id);
    if (it == m_records.end())
        return nullptr;
    auto record = std::move(it->second);
    m_records.erase(it);
    return record;
}

CString GetColumnPropertyFile()
{
    Catalogue& cat = Cat();
    if (cat.file.IsEmpty())
        return GetFolderPath(FOLDER_SETTING) + "ColProperty.cfg";
    return cat.file;
}

// Has to be called before BuildColumnCatalogue to affect what is loaded, and the path in force at
// FreeColumnCatalogue is the one written. An empty path returns to the default file.
void SetColumnPropertyFile(const CString& path) { Cat().file = path; }

bool IsColumnCatalogueBuilt() { return !Cat().groups.empty(); }

// Does nothing when any group exists already, so a group registered by a caller beforehand would
// keep the built-in ones from being created.
void BuildColumnCatalogue()
{
    Catalogue& cat = Cat();
    if (!cat.groups.empty())
        return;
    const std::vector<GroupPlan> plans = {
        {"股票行情字段", 1, 0x01, Ids({{10047, 10047}, {10058, 10058}, {10048, 10057}, {10059, 10083}})},
        {"明细表", 1, 0x01,
         Ids({{11000, 11008}, {11020, 11028}, {11040, 11050}, {11082, 11087}, {11066, 11067}, {11069, 11069},
              {11068, 11068}, {11070, 11070}, {11081, 11080}, {11090, 11094}})},
        {"股票扩展行情", 1, 0x01,
         Ids({{10102, 10125}, {10250, 10250}, {10126, 10146}, {10238, 10249}, {10204, 10236}})},
        {"股本数据", 1, 0x01, Ids({{11151, 11159}})},
        {"DDE决策系统", 1, 0x01, Ids({{11768, 11757}})},
        {"level2", 1, 0x01, Ids({{11779, 11808}})},
        {"财务数据", 1, 0x01, Ids({{11172, 11199}})},
        {"期货行情", 1, 0x01, Ids({{10152, 10161}, {10170, 10191}})},
        {"资讯/EMAIL字段", 4, 0x01, Ids({{11726, 11748}})},
        {"联动分析", 1, 0x01, Ids({{11223, 11271}})},
        {"自定义", 3, 0x01, Ids({{11324, 11523}})},
        {"内部使用", 2, 0x03, {}},
    };
    // Must be in place before the first Add, which reads through it.
    cat.fileCache.emplace();
    for (const GroupPlan& plan : plans) {
        auto group = std::make_unique<ColumnGroup>();
        group->m_kind = plan.kind;
        group->m_settingsFlags = plan.flags;
        // The raw pointer stays valid after the move, since only ownership passes to the catalogue
        // and the group object itself does not move.
        ColumnGroup* g = group.get();
        RegisterColumnGroup(plan.name, std::move(group));
        for (int id : plan.ids) {
            auto record = BuiltInRecord(id);
            // 11081 and 11080 go through AddFixed, so saved settings do not alter them; 11081 is
            // created with the caption number 11080.
            if (id == 11081) {
                record = std::make_unique<ColumnProperty>(11080, 38);
                g->AddFixed(static_cast<uint16_t>(id), std::move(record));
            } else if (id == 11080) {
                record->CellFormat = 36;
                g->AddFixed(static_cast<uint16_t>(id), std::move(record));
            } else {
                g->Add(static_cast<uint16_t>(id), std::move(record), plan.name);
            }
        }
    }
    // Dropped before normal use, because later reads have to see keys that SaveColumnProperty or
    // DeleteColumnProperty changed in the file.
    cat.fileCache.reset();
    // Bands are linked last, as LinkColumnBand finds the head and its members through the finished
    // groups.
    LinkColumnBand("飘红天数", 10129, {10128});
    LinkColumnBand("飘绿天数", 10131, {10130});
    LinkColumnBand("增仓天数", 10134, {10133, 10132});
    LinkColumnBand("减仓天数", 10137, {10136, 10135});
    LinkColumnBand("当日增仓", 10140, {10139, 10138});
    LinkColumnBand("3日增仓", 10143, {10142, 10141});
    LinkColumnBand("5日增仓", 10146, {10145, 10144});
    LinkColumnBand("当日DDE", 10206, {10205, 10204});
    LinkColumnBand("中线DDE", 10208, {10207});
    LinkColumnBand("DDX飘红天数", 10211, {10210});
    LinkColumnBand("主力买卖", 10215, {10214, 10213, 10212});
    LinkColumnBand("沃澜分类持仓及变动分析", 10227,
                   {10226, 10225, 10224, 10223, 10222, 10221, 10220, 10219, 10218, 10217, 10216});
    LinkColumnBand("主力挂单（笔）", 10230, {10229, 10228});
    LinkColumnBand("主力成交（量）", 10233, {10232, 10231});
    LinkColumnBand("主力成交量（金额）", 10236, {10235, 10234});
    LinkColumnBand("实时超大单统计", 10249, {10248, 10247});
    LinkColumnBand("实时大单统计", 10246, {10245, 10244});
    LinkColumnBand("实时中单统计", 10243, {10242, 10241});
    LinkColumnBand("实时小单统计", 10240, {10239, 10238});
}

// Saves and then destroys all groups. Column pointers taken earlier must not be used afterwards;
// with the map empty, the catalogue can be built again.
void FreeColumnCatalogue()
{
    Catalogue& cat = Cat();
    const CString file = GetColumnPropertyFile();
    for (auto& [name, group] : cat.groups) {
        if (!(group->m_settingsFlags & ColumnGroup::Persistent) || group->IsEmpty())
            continue;
        // One section write per group: six hundred single-key writes would
        // rewrite the file six hundred times at shut-down.
        std::string section;
        for (auto& [id, record] : group->Records()) {
            if (!record)
                continue;
            record->SavedWidthChars = record->WidthChars;
            // Each entry is "id=value" closed by a zero, and one more zero after the loop ends the
            // list, as the section call requires. The call replaces the whole section, so keys of
            // records no longer in the group vanish from the file.
            section += std::to_string(id) + "=" + FormatColumnValue(*record).GetString();
            section.push_back('\0');
        }
        section.push_back('\0');
        WritePrivateProfileSectionA(name, section.data(), file);
    }
    cat.groups.clear();
}

// Empty for an id between the ranges, such as 11171; callers take that as "no group".
CString GetColumnGroupName(int id)
{
    for (const IdRange& r : kRanges)
        if (In(id, r.first, r.last))
            return r.group;
    return CString();
}

ColumnGroup* FindColumnGroup(const CString& name)
{
    auto& groups = Cat().groups;
    auto it = groups.find(name);
    return it == groups.end() ? nullptr : it->second.get();
}

// A group of the same name is replaced, which destroys the old group with its records. A null
// group or an empty name is ignored.
void RegisterColumnGroup(const CString& name, std::unique_ptr<ColumnGroup> group)
{
    if (!group || name.IsEmpty())
        return;
    Cat().groups[name] = std::move(group);
}

ColumnGroup* GetColumnGroupOfId(int id)
{
    CString name = GetColumnGroupName(id);
    return name.IsEmpty() ? nullptr : FindColumnGroup(name);
}

// Creates nothing, unlike GetColumnProperty: an id of the internal group counts only once its
// record has been added.
bool IsCatalogueColumn(int id)
{
    ColumnGroup* group = GetColumnGroupOfId(id);
    return group && group->Holds(static_cast<uint16_t>(id));
}

// Returns the record of an id, or null. The internal group starts without columns, so its records
// are made on the first request; for other groups an unknown id stays unknown. A mere lookup can
// therefore add a record, which is saved with its group if that is persistent.
ColumnProperty* GetColumnProperty(int id)
{
    ColumnGroup* group = GetColumnGroupOfId(id);
    if (!group)
        return nullptr;
    // Nothing is lost in the cast: an id that has a group lies within the range table, whose
    // highest value is 11860.
    const auto key = static_cast<uint16_t>(id);
    if (group->Holds(key))
        return group->Find(key);
    if (group->m_kind != ColumnGroup::Internal)
        return nullptr;
    // The first two -1 values select the default mask and format, the other three are stored as
    // -1. The width is 12 unless a saved value replaces it.
    group->Add(key, std::make_unique<ColumnProperty>(id, -1, -1, -1, -1, -1, 12), "内部使用");
    return group->Find(key);
}

CString GetColumnCaption(int id)
{
    ColumnProperty* record = GetColumnProperty(id);
    return record ? record->Caption : CString("无");
}

// Points into the live record, so a write through it changes the catalogue at once and reaches the
// file with the next save.
int32_t* GetColumnStyleWord(int id)
{
    ColumnProperty* record = GetColumnProperty(id);
    return record ? &record->ColumnStyle : nullptr;
}

int32_t* GetHeaderFormatWord(int id)
{
    ColumnProperty* record = GetColumnProperty(id);
    return record ? &record->HeaderFormat : nullptr;
}

// Appends the members to the head's band in the given order, skipping ids without a record. The
// caption is set only when a member is found. Calling it twice for the same head lists the members
// twice.
void LinkColumnBand(const CString& caption, int headId, std::initializer_list<int> memberIds)
{
    ColumnProperty* head = GetColumnProperty(headId);
    if (!head)
        return;
    for (int member : memberIds) {
        // 0 and -1 end the list; ids after them are ignored.
        if (member == -1 || member == 0)
            break;
        if (ColumnProperty* record = GetColumnProperty(member)) {
            head->BandCaption = caption;
            head->BandMembers.push_back(record);
        }
    }
}

// Writes one record immediately, without waiting for FreeColumnCatalogue. A null section means the
// group of the id, a null path the catalogue's own file.
void SaveColumnProperty(int id, ColumnProperty* record, const char* section, const char* path)
{
    if (!record)
        return;
    record->SavedWidthChars = record->WidthChars;
    CString file = path ? CString(path) : GetColumnPropertyFile();
    CString sectionName = section ? CString(section) : GetColumnGroupName(id);
    CString key;
    key.Format("%d", id);
    WritePrivateProfileStringA(sectionName, key, FormatColumnValue(*record), file);
}

// Removes the record from both memory and file, but only in persistent groups; in others the
// record stays.
void DeleteColumnProperty(int id)
{
    CString name = GetColumnGroupName(id);
    ColumnGroup* group = name.IsEmpty() ? nullptr : FindColumnGroup(name);
    if (!group || group->IsEmpty() || !(group->m_settingsFlags & ColumnGroup::Persistent))
        return;
    const auto key = static_cast<uint16_t>(id);
    if (group->Find(key)) {
        CString k;
        k.Format("%d", id);
        // A null value makes the profile call delete the key.
        WritePrivateProfileStringA(name, k, nullptr, GetColumnPropertyFile());
    }
    group->Remove(key);
}

std::vector<CString> ColumnGroupNames()
{
    std::vector<CString> names;
    for (const auto& [name, group] : Cat().groups)
        names.push_back(name);
    return names;
}

namespace {

constexpr const char* kUserGroup = "自定义";
bool IsUserColumnId(int id) { return In(id, 11324, 11523); }

CString IdText(int id)
{
    CString text;
    text.Format("%d", id);
    return text;
}

}  // namespace

// A user column whose caption is empty or equal to its own id, such as "11324" for 11324, counts
// as free.
bool IsUserColumnDefined(int id)
{
    if (!IsUserColumnId(id))
        return false;
    ColumnGroup* group = FindColumnGroup(kUserGroup);
    const ColumnProperty* record = group ? group->Find(static_cast<uint16_t>(id)) : nullptr;
    return record && !record->Caption.IsEmpty() && record->Caption != IdText(id);
}

// Needs the built catalogue, as it does nothing without the user group. An existing record keeps
// its formats and only gets the new caption; the caption is also written to the program profile,
// apart from the full record in the settings file.
void AddUserColumn(int id, const CString& caption)
{
    ColumnGroup* group = FindColumnGroup(kUserGroup);
    if (!IsUserColumnId(id) || !group)
        return;
    ColumnProperty* record = group->Find(static_cast<uint16_t>(id));
    if (!record) {
        group->AddFixed(static_cast<uint16_t>(id), BuiltInRecord(id));
        record = group->Find(static_cast<uint16_t>(id));
    }
    record->Caption = caption;
    SaveColumnProperty(id, record, kUserGroup);
    WritePrivateProfileStringA(kUserGroup, IdText(id), caption, GetProgramProfilePath());
}

// Resetting the caption to the id is what marks the column free. FreeColumnCatalogue may write the
// key again, but with the id as caption, so the column still reads as free after the next build.
void DeleteUserColumn(int id)
{
    ColumnGroup* group = FindColumnGroup(kUserGroup);
    if (!IsUserColumnId(id) || !group)
        return;
    // The id stays in the group, free for the next user column.
    if (ColumnProperty* record = group->Find(static_cast<uint16_t>(id)))
        record->Caption = IdText(id);
    WritePrivateProfileStringA(kUserGroup, IdText(id), nullptr, GetColumnPropertyFile());
    WritePrivateProfileStringA(kUserGroup, IdText(id), nullptr, GetProgramProfilePath());
}
