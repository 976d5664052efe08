#include "core/InfoTreeLoader.h"
#include "platform/base/ShownPath.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/QuoteUtilities.h"
#include "core/RunLog.h"
#include "platform/base/FileSystem.h"
#include "platform/base/KernelObject.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "platform/base/Thread.h"
#include "platform/window/WinUser.h"

namespace {

InfoTreeLinks& Links()
{
    static InfoTreeLinks links;
    return links;
}

CString SettingsFile(const char* name) { return GetFolderPath(FOLDER_SETTING) + name; }

template <class T>
T Get(const uint8_t* bytes, int offset)
{
    T v;
    std::memcpy(&v, bytes + offset, sizeof(T));
    return v;
}

CStringArray Split(const CString& text, char separator)
{
    CStringArray parts;
    int at = 0;
    for (;;) {
        int cut = text.Find(separator, at);
        parts.Add(cut < 0 ? text.Mid(at) : text.Mid(at, cut - at));
        if (cut < 0)
            break;
        at = cut + 1;
    }
    return parts;
}

// The keys of a section of the received text that have a value, with the
// value as the reader gives it (enclosing matching quotes dropped). The
// section is read as one list: a read per key costs system calls per key.
struct Entry {
    CString key;
    CString value;
};
std::vector<Entry> Entries(const char* section, const CString& source)
{
    std::vector<char> list(64 * 1024);
    DWORD length = 0;
    // A list that does not fit comes back cut to size - 2.
    while ((length = GetPrivateProfileSectionA(section, list.data(), static_cast<DWORD>(list.size()), source)) + 2 >=
           list.size())
        list.resize(list.size() * 2);
    std::vector<Entry> out;
    for (size_t at = 0; at < length;) {
        const std::string_view item(list.data() + at);
        at += item.size() + 1;
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view value = item.substr(eq + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (!value.empty())
            out.push_back({CString(item.data(), static_cast<int>(eq)),
                           CString(value.data(), static_cast<int>(value.size()))});
    }
    return out;
}

// Writes the keys that have a value into a section of an existing settings
// file, which the caller emptied; a section without any is not made. The
// section goes in one write: a write per key rewrites the whole file each
// time, and thousands of keys took many seconds.
void CopySection(const char* section, const CString& source, const char* targetSection, const CString& target)
{
    std::string list;
    for (const Entry& e : Entries(section, source)) {
        list += e.key.str();
        list += '=';
        list += e.value.str();
        list += '\0';
    }
    if (!list.empty())
        WritePrivateProfileSectionA(targetSection, list.c_str(), target);
}

std::string FoldedName(const CString& name)
{
    std::string folded = name.str();
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// A settings file made anew from copied sections, written once when all are
// in: a tree of many sections written section by section rewrote the file
// for each. A section or key named again (without regard to ASCII case) adds
// to the first one or replaces its value, as writing key by key through the
// profile functions did; a section without keys is not made.
class NewSettingsFile {
public:
    void Add(CString section, const std::vector<Entry>& entries)
    {
        if (entries.empty())
            return;
        section.Trim();  // as the profile reader sees the name
        const auto [found, added] = byName_.try_emplace(FoldedName(section), sections_.size());
        if (added)
            sections_.push_back(Section{section, {}, {}});
        Section& target = sections_[found->second];
        for (const Entry& e : entries) {
            const auto [key, isNew] = target.keys.try_emplace(FoldedName(e.key), target.entries.size());
            if (isNew)
                target.entries.push_back(e);
            else
                target.entries[key->second].value = e.value;
        }
    }

    // Nothing is written while no section was added.
    void Write(const CString& path) const
    {
        if (sections_.empty())
            return;
        std::string text;
        for (const Section& section : sections_) {
            text += "[" + section.name.str() + "]\r\n";
            for (const Entry& e : section.entries)
                text += e.key.str() + "=" + e.value.str() + "\r\n";
        }
        if (!ReplaceFileContent(path, text.data(), text.size()))
            WriteRunLog("写入资讯配置文件失败: " + ShownPath(path));
    }

private:
    struct Section {
        CString name;
        std::vector<Entry> entries;
        std::unordered_map<std::string, size_t> keys;  // folded key -> index into entries
    };
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> byName_;  // folded name -> index into sections_
};

// The byte after the two-character prefix of a server key, as the key is in GBK.
bool HasDashAfterPrefix(const CString& key)
{
    std::string gbk = Utf8ToGbk(key.str());
    return gbk.size() > 4 && gbk[4] == '-';
}

int ChannelOfKey(const CString& key)
{
    static const char* prefixes[] = {"行情", "期货", "资讯", "外汇", "港股", "外盘"};
    for (int i = 0; i < 6; ++i)
        if (key.Find(prefixes[i]) == 0)
            return i + 1;
    return 0;
}

void WriteServerLists(const char* section, const CString& source)
{
    const InfoTreeLinks& links = Links();
    std::vector<Entry> entries = Entries(section, source);
    for (const Entry& e : entries) {
        if (HasDashAfterPrefix(e.key) && e.key.CompareNoCase("行情-客户端所有地址和服务器同步") == 0) {
            if (links.resetServerLists)
                links.resetServerLists();
            break;
        }
    }
    for (const Entry& e : entries) {
        int channel = ChannelOfKey(e.key);
        if (channel == 0 || !HasDashAfterPrefix(e.key))
            continue;
        CStringArray parts = Split(e.value, ',');
        CStringArray address = Split(parts[0], ':');
        if (address.GetSize() < 2)
            continue;
        if (links.writeServer)
            links.writeServer(channel, e.key, address[0], std::atoi(address[1]),
                              parts.GetSize() > 2 ? parts[2].GetString() : "",
                              parts.GetSize() > 3 ? parts[3].GetString() : "");
        if (parts.GetSize() > 1 && std::atoi(parts[1]) != 0 && links.setCurrentServer)
            links.setCurrentServer(channel, e.key);
    }
}

void WriteUserRights(const CString& source, CStringArray* expressList, CStringArray* groupList, int32_t* classTarget)
{
    ClearFilteredMarketNumbers();
    CString value;
    if (!ReadIniString("用户权限", "限制查看", value, source))
        return;
    CStringArray items = Split(value, '|');
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        CStringArray pair = Split(items[i], '=');
        if (pair.GetSize() < 2 || pair[1].IsEmpty())
            continue;
        CStringArray pieces = Split(pair[1], ';');
        const CString& name = pair[0];
        if (name.CompareNoCase("market") == 0) {
            for (INT_PTR k = 0; k < pieces.GetSize(); ++k)
                AddFilteredMarketNumber(std::atoi(pieces[k].Trim()));
        } else if (name.CompareNoCase("express") == 0 || name.CompareNoCase("group") == 0) {
            CStringArray* list = name.CompareNoCase("express") == 0 ? expressList : groupList;
            for (INT_PTR k = 0; list && k < pieces.GetSize(); ++k)
                list->Add(pieces[k].Trim());
        } else if (name.CompareNoCase("class") == 0) {
            if (classTarget)
                *classTarget = std::atoi(pieces[0]);
        }
    }
}

CString TemporaryName()
{
    static std::mt19937 generator(static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^
        std::hash<std::thread::id>()(std::this_thread::get_id())));
    static std::atomic<unsigned> counter{0};
    CString name;
    name.Format("%u", static_cast<unsigned>(generator() + counter.fetch_add(1)));
    return name;
}

}  // namespace

void SetInfoTreeLinks(const InfoTreeLinks& links) { Links() = links; }
const InfoTreeLinks& GetInfoTreeLinks() { return Links(); }

int DistributeInfoTree(const uint8_t* answer, int length, CString* homePage, CStringArray* expressList,
                       CStringArray* groupList, int32_t* classTarget)
{
    if (!answer || (length > 0 && length < INFO_ANSWER_BODY))
        return 0;
    if (Get<int16_t>(answer, INFO_ANSWER_STATUS) < 0)
        return 0;
    int32_t body = Get<int32_t>(answer, INFO_ANSWER_LENGTH);
    if (body < 1)
        return 1;
    if (length > 0)
        body = std::min(body, length - INFO_ANSWER_BODY);  // never past the answer
    const uint16_t kind = Get<uint16_t>(answer, 0);
    const bool tree = kind == INFO_ANSWER_TREE;
    if (tree && Links().setCurrentInfoProvider)
        Links().setCurrentInfoProvider("", TRUE);

    const CString treeFile = SettingsFile(tree ? "InfoTree.ini" : "baseinfotree.ini");
    const CString pathFile = SettingsFile(tree ? "infopath.ini" : "secrettree.ini");
    // Both go, each on its own: a path file left behind while the tree file
    // was already missing would carry stale sections into the new tree.
    DeleteFileA(treeFile);
    DeleteFileA(pathFile);

    const CString temporary = GetFolderPath(FOLDER_SETTING) + TemporaryName();
    if (!ReplaceFileContent(temporary, answer + INFO_ANSWER_BODY, static_cast<size_t>(body))) {
        WriteRunLog("严重错误,创建临时文件失败,无法完成初始化操作!");
        return 1;
    }
    CString commentary;
    commentary.Format("实时解盘-%d", static_cast<int>(kind));
    const CString profile = SettingsFile("LumoStar.ini");
    const CString serverSettings = SettingsFile("serversetting.ini");

    NewSettingsFile items;
    NewSettingsFile paths;
    CStringArray sections;
    ReadIniSectionKeys(nullptr, sections, temporary);
    for (INT_PTR i = 0; i < sections.GetSize(); ++i) {
        const CString& original = sections[i];
        CString name = original;
        name.TrimLeft(' ');
        if (name == "首页超文本") {
            CString value;
            if (ReadIniString(original, "首页超文本", value, temporary)) {
                WriteIniString("首页超文本", "首页超文本", value, profile);
                if (homePage)
                    *homePage = value;
            }
        } else if (name == "外部超连接设置") {
            WriteIniString(name, nullptr, nullptr, profile);
            CopySection(original, temporary, name, profile);
        } else if (name == "标题按钮" || name == "用户分组" || name == "资讯用户") {
            // Nothing is kept of these (the page frame reads the information
            // user from the login answer itself).
        } else if (name == "行情服务器地址") {
            WriteServerLists(original, temporary);
        } else if (name == "实时解盘") {
            WriteIniString(commentary, nullptr, nullptr, serverSettings);
            CopySection(original, temporary, commentary, serverSettings);
        } else if (name == "用户权限") {
            WriteUserRights(temporary, expressList, groupList, classTarget);
        } else if (name.Find("资讯路径-") == 0) {
            paths.Add(name.Mid(static_cast<int>(std::strlen("资讯路径-"))), Entries(original, temporary));
        } else {
            items.Add(name, Entries(original, temporary));
        }
    }
    items.Write(treeFile);
    paths.Write(pathFile);
    if (DeleteFileA(temporary)) {
        SetFileAttributesA(treeFile, FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesA(pathFile, FILE_ATTRIBUTE_NORMAL);
    }
    return 1;
}

DWORD InfoTreeLoaderThread(void* argument)
{
    auto* params = static_cast<InfoTreeLoadParams*>(argument);
    if (!params)
        return 0;
    auto notify = [params] {
        if (params->m_hNotifyWnd)
            SendMessage(params->m_hNotifyWnd, params->m_nNotifyMessage, params->m_nNotifyMessage + 112,
                        reinterpret_cast<LPARAM>(params));
    };
    const uint8_t* answer = params->m_pAnswer;
    // An answer shorter than its header has no body to read.
    const bool header = answer && (params->m_nAnswerLength <= 0 || params->m_nAnswerLength >= INFO_ANSWER_BODY);
    int32_t body = header ? Get<int32_t>(answer, INFO_ANSWER_LENGTH) : 0;
    if (header && params->m_nAnswerLength > 0)
        body = std::min(body, params->m_nAnswerLength - INFO_ANSWER_BODY);
    if (body <= 0) {
        params->m_nState.store(2);
        notify();
        return 0;
    }
    std::vector<uint8_t> copy(static_cast<size_t>(INFO_ANSWER_BODY) + static_cast<size_t>(body) + 1, 0);
    std::memcpy(copy.data(), answer, INFO_ANSWER_BODY + static_cast<size_t>(body));
    std::memcpy(copy.data() + INFO_ANSWER_LENGTH, &body, 4);
    params->m_pAnswer = copy.data();
    params->m_nState.store(2);  // the starter may let its answer go
    DistributeInfoTree(copy.data(), static_cast<int>(copy.size()) - 1, params->m_pHomePage, params->m_pExpressList,
                       params->m_pGroupList, params->m_pClass);
    params->m_pAnswer = nullptr;
    // The notice hands the record back: its receiver may free it at once, so
    // nothing here touches it afterwards.
    notify();
    return 0;
}

void StartInfoTreeLoader(InfoTreeLoadParams* params)
{
    if (!params)
        return;
    params->m_nState.store(1);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, InfoTreeLoaderThread, params, 0, &id);
    if (!thread)
        return;
    while (params->m_nState.load() == 1)
        Sleep(20);
    CloseHandle(thread);
}

int ListWebStockInfoSections(CStringArray& out)
{
    out.RemoveAll();
    CStringArray sections;
    ReadIniSectionKeys(nullptr, sections, SettingsFile("InfoTree.ini"));
    for (INT_PTR i = 0; i < sections.GetSize(); ++i)
        if (sections[i].Find("网上个股资料") >= 0)
            out.Add(sections[i]);
    return static_cast<int>(out.GetSize());
}

int ReadKeysOfSections(const CStringArray& sections, CStringArray& out)
{
    out.RemoveAll();
    const CString tree = SettingsFile("InfoTree.ini");
    for (INT_PTR i = 0; i < sections.GetSize(); ++i) {
        if (sections[i].IsEmpty())
            continue;
        CStringArray keys;
        if (ReadIniSectionKeys(sections[i], keys, tree))
            out.Append(keys);
    }
    return static_cast<int>(out.GetSize());
}

int HasWebStockInfo()
{
    CStringArray sections;
    if (ListWebStockInfoSections(sections) == 0)
        return 0;
    CStringArray keys;
    return ReadKeysOfSections(sections, keys) > 0 ? 1 : 0;
}
