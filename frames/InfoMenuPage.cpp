/*
 * Builds the information menu page, an HTML file made from templates in the settings folder, out
 * of the decoded columns of a service list. BuildInfoMenuPage first finds the groups, then
 * collects each service as a bar-separated line under its group, and BuildInfoMenuGroup splits
 * those lines again to fill the templates. On the way it refills the provider registry and writes
 * the tree's ini entries. The grade text is shared state that selects the page file and its
 * version stamp, so it must be set before a page is built.
 */
#include "frames/InfoMenuPage.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/InfoProviderRegistry.h"
#include "frames/FrameUtilities.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/window/WinApp.h"

namespace {

constexpr const char* kNoGradeText = "您没有申请任何银穗等级，无法浏览资讯内容。";
constexpr const char* kTreeSection = "_系统信息_";

CString& GradeText()
{
    static CString grade;
    return grade;
}

std::function<void()>& TreeReload()
{
    static std::function<void()> reload;
    return reload;
}

// File names are appended directly to this text, so it has to end with a path separator.
CString SettingsFolder() { return GetFolderPath(FOLDER_SETTING); }

// The template's text with one placeholder filled; empty when unreadable.
CString Template(const CString& folder, const char* file, const char* placeholder, const CString& value)
{
    CString text;
    if (!ReadFileReplacing(folder + file, text, placeholder, value))
        return CString();
    return text;
}

// Read-only view of the decoded columns.
class Columns {
public:
    explicit Columns(CMapStringToPtr& map) : m_map(map) {}
    const CStringArray* Get(const char* name) const
    {
        // The map stores untyped pointers, and the cast is right just as long as each value in it
        // is a CStringArray.
        void* column = nullptr;
        return m_map.Lookup(name, column) ? static_cast<const CStringArray*>(column) : nullptr;
    }
    bool Has(const char* name) const { return Get(name) != nullptr; }
    // Row i of the column, when the column has it.
    const CString* Row(const char* name, INT_PTR i) const
    {
        // A missing column and a column that is too short both give NULL, so callers need one test
        // for either case. The pointer refers into the column and lasts until that column changes.
        const CStringArray* column = Get(name);
        return column && i >= 0 && i < column->GetSize() ? &column->GetAt(i) : nullptr;
    }
    // An empty column of that name when there is none; the map's owner
    // frees it with the others.
    void AddEmpty(const char* name)
    {
        if (!Has(name))
            m_map.SetAt(name, new CStringArray);
    }
    int Count() const { return static_cast<int>(m_map.GetCount()); }

private:
    CMapStringToPtr& m_map;
};

CString OrDefault(const CString* value, const char* fallback)
{
    return value && !value->IsEmpty() ? *value : CString(fallback);
}

struct Group {
    CString name;
    CString number;
};

// Registers a service of the list under its name: its number and its
// reservation number (the registry keys entries by name and keeps no link).
void RegisterService(CInfoProviderRegistry& registry, const Columns& columns, INT_PTR i, const CString& name,
                     const CString& number)
{
    InfoProviderEntry entry;
    entry.name = name;
    entry.id = std::atoi(number);
    // Without a reservation cell the entry keeps its default value; text that is not a number
    // gives 0.
    if (const CString* reservation = columns.Row("l_reservation_no", i))
        entry.value = std::atoi(*reservation);
    registry.Add(entry);
    registry.SetText(number, name);
}

}  // namespace

void SetInfoGradeText(const CString& grade) { GradeText() = grade; }

CString GetInfoGradeText() { return GradeText(); }

CString GetInfoMenuPagePath() { return SettingsFolder() + GradeText() + "leftinfo.htm"; }

void SetInfoTreeReload(std::function<void()> reload) { TreeReload() = std::move(reload); }

void ReloadInfoTree()
{
    if (TreeReload())
        TreeReload()();
}

BOOL WriteTextFile(const char* path, const CString& text)
{
    if (!path)
        return FALSE;
    return ReplaceFileContent(path, text.GetString(), static_cast<size_t>(text.GetLength()));
}

// Empty fields in the middle are kept, so positions stay fixed: "a||b" gives "a", "" and "b". An
// empty field at the end is dropped: "a|" gives one field.
void SplitMenuLine(const CString& line, CStringArray& fields)
{
    fields.RemoveAll();
    int start = 0;
    for (int bar = line.Find('|'); bar >= 0; bar = line.Find('|', start)) {
        fields.Add(line.Mid(start, bar - start));
        start = bar + 1;
    }
    if (start < line.GetLength())
        fields.Add(line.Mid(start));
}

// Takes a decimal colour with red in the lowest byte and returns the web form with red first. 255
// formats as "0000FF" and becomes "#FF0000"; 16711680 formats as "FF0000" and becomes "#0000FF".
// The padding to six digits keeps the positions below from going negative.
CString InfoColorText(const CString& decimal)
{
    CString hex;
    hex.Format("%06X", static_cast<unsigned>(std::strtoul(decimal, nullptr, 10)));
    const int n = hex.GetLength();
    return "#" + hex.Mid(n - 2, 2) + hex.Mid(n - 4, 2) + hex.Left(n - 4);
}

// Renders one group. The key, such as "KeyId0" for index 0, is put into both the items and the
// body that holds them, so the index must differ between groups on a page.
CString BuildInfoMenuGroup(const CString& groupName, const CStringArray* lines, const CString& folder, int index)
{
    const CString header = Template(folder, "Item.txt", "@@@Item@@@", groupName);
    CString key;
    key.Format("KeyId%d", index);
    CString items;
    for (INT_PTR i = 0; lines && i < lines->GetSize(); ++i) {
        CStringArray f;
        SplitMenuLine(lines->GetAt(i), f);
        // Seven fields are needed because f[6] is read below. BuildInfoMenuPage fills in a default
        // title, so its lines do not lose their last field when split.
        if (f.GetSize() < 7)
            continue;
        const CString color = f[2].IsEmpty() || f[2] == "0" ? CString("#000000") : f[2];
        const CString view = OrDefault(&f[3], "1");
        const CString reservation = OrDefault(&f[4], "0");
        const CString link = OrDefault(&f[5], "about:blank");
        const CString title = OrDefault(&f[6], "1");
        CString text = Template(folder, "SubItem.txt", "@@@SubItem@@@", f[0]) + "\r\n";
        // The items must resolve their own group and key marks before they join the body.
        // Otherwise the body's replacement of the same "@@@Item@@@" mark would put the whole
        // header template there instead of the plain group name.
        text.Replace("@@@Item@@@", groupName);
        text.Replace("@@@Key@@@", key);
        text.Replace("@@@SubItemID@@@", f[1]);
        text.Replace("@@@FontColor@@@", color);
        text.Replace("@@@ShowType@@@", view);
        text.Replace("@@@Reservation@@@", reservation);
        text.Replace("@@@LinkURL@@@", link);
        text.Replace("@@@ShowTitle@@@", title);
        // Repeats the values used above, defaults included, as one "&"-joined text, so a change to
        // an item's fields has to be made in both places.
        const CString config =
            groupName + "&" + f[0] + "&" + f[1] + "&" + view + "&" + reservation + "&" + link + "&" + title;
        text.Replace("@@@HEX_Herf_Config@@@", ToHexText(config));
        items += text;
    }
    CString body = Template(folder, "Body.txt", "@@@SubItem@@@", items);
    body.Replace("@@@Item@@@", header);
    // The key is filled last, so a key mark brought in by the header template is resolved as well.
    body.Replace("@@@Key@@@", key);
    return body;
}

// Runs in two passes over the rows, since a service may be listed before its group. The caller
// keeps the map and frees it, including the empty columns added here.
void BuildInfoMenuPage(CMapStringToPtr& map, const uint8_t* answer)
{
    if (!answer)
        return;
    const CString folder = SettingsFolder();
    const CString path = GetInfoMenuPagePath();
    // Without a grade the page is just a message: the profile's own text if there is one, else the
    // built-in one.
    if (GradeText().IsEmpty()) {
        CString text = AfxGetApp() ? AfxGetApp()->GetProfileString("KY_ZXINFO_HELP", "NO_ZIXUN_INFO", "") : CString();
        WriteTextFile(path, text.IsEmpty() ? CString(kNoGradeText) : text);
        return;
    }
    Columns columns(map);
    if (columns.Count() < 2) {
        WriteTextFile(path, CString());
        return;
    }
    if (const CString* stamp = columns.Row("l_crc_zx", 0)) {
        // A stamp of "-1" ends the work before anything is touched, so the page on disk, the
        // registry and the stored stamp remain. Any other stamp is saved for the next left-page
        // request.
        if (*stamp == "-1")
            return;
        if (AfxGetApp())
            AfxGetApp()->WriteProfileString("LastUpdated", GradeText() + "leftinfo.htm", *stamp);
    } else {
        columns.AddEmpty("l_crc_zx");
    }
    CInfoProviderRegistry& registry = *GetInfoProviderRegistry();
    registry.Clear();
    for (const char* optional : {"c_view_type", "vc_link", "l_reservation_no"})
        columns.AddEmpty(optional);
    // The second pass and the dereference of the site column below rely on this check. The page
    // file is left as it is when one of these columns is absent.
    for (const char* required : {"l_service_no", "vc_service_name", "l_color", "l_title", "vc_service_site"})
        if (!columns.Has(required))
            return;
    const CStringArray& sites = *columns.Get("vc_service_site");
    if (sites.GetSize() == 0)
        return;

    // Groups by their site character.
    std::map<CString, Group> groups;
    std::map<CString, bool> secondNames;  // names the second name map holds
    for (INT_PTR i = 0; i < sites.GetSize(); ++i) {
        const CString* name = columns.Row("vc_service_name", i);
        const CString* number = columns.Row("l_service_no", i);
        // A one-character site marks a group and a longer one marks a service: "A" opens a group,
        // and "A1" belongs to it through its first character.
        if (sites[i].GetLength() != 1 || !name || name->IsEmpty() || !number)
            continue;
        // The first row for a site character wins; a repeated one does not rename the group.
        groups.try_emplace(sites[i], Group{*name, *number});
        if (!secondNames.count(*name)) {
            InfoProviderEntry entry;
            entry.name = *name;
            registry.Add(entry, TRUE);
            secondNames[*name] = true;
        }
    }

    // Items, their lines collected per group name in first-met order.
    std::vector<CString> order;
    std::map<CString, CStringArray> lines;
    int running = 0;
    const CString tree = folder + "InfoTree.ini";
    for (INT_PTR i = 0; i < sites.GetSize(); ++i) {
        const CString* name = columns.Row("vc_service_name", i);
        const CString* color = columns.Row("l_color", i);
        const CString* number = columns.Row("l_service_no", i);
        if (sites[i].GetLength() < 2 || !name || !color || !number || name->IsEmpty())
            continue;
        auto group = groups.find(sites[i].Left(1));
        if (group == groups.end())
            continue;
        const CString& groupName = group->second.name;
        // This test must come before the Add below, because indexing the map creates the key. The
        // separate list is needed since a map would return the groups sorted by name.
        if (!lines.count(groupName))
            order.push_back(groupName);
        // An empty cell stays empty in the line here; BuildInfoMenuGroup later turns it into "1".
        const CString* viewRow = columns.Row("c_view_type", i);
        const CString view = viewRow ? *viewRow : CString("1");
        const CString reservation = OrDefault(columns.Row("l_reservation_no", i), "0");
        const CString link = OrDefault(columns.Row("vc_link", i), "about:blank");
        const CString title = OrDefault(columns.Row("l_title", i), "1");
        // The order of these seven fields is a contract with BuildInfoMenuGroup, which reads them
        // by position: name, number, colour, view, reservation, link, title.
        lines[groupName].Add(*name + "|" + *number + "|" + InfoColorText(*color) + "|" + view + "|" + reservation +
                             "|" + link + "|" + title);
        // Service number 205 is stored under its name as "205\205;205\%s".
        WriteIniString(kTreeSection, *name, *number + "\\" + *number + ";" + *number + "\\%s", tree);
        // A row past the end of the title column still appears on the page, with title "1", but is
        // not registered.
        if (columns.Row("l_title", i)) {
            RegisterService(registry, columns, i, *name, *number);
            // A service that shares its name with a group is added to the second name map again,
            // now with an id. These ids count 1, 2, 3 over such services alone.
            if (secondNames.count(*name)) {
                InfoProviderEntry entry;
                entry.id = ++running;
                entry.name = *name;
                registry.Add(entry, TRUE);
            }
        }
    }

    CString body;
    int index = 0;
    for (const CString& groupName : order) {
        if (lines[groupName].GetSize() == 0)
            continue;
        body += BuildInfoMenuGroup(groupName, &lines[groupName], folder, index) + "\r\n";
        ++index;
    }
    // The file has to be written before the reload, or the tree would read the previous page.
    WriteTextFile(path, Template(folder, "Main.txt", "@@@Body@@@", body));
    ReloadInfoTree();
}
