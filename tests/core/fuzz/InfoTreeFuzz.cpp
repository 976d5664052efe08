// Fuzz entry for the information-tree answer: the input is handed over as a
// whole answer, and its bytes once more as the ini text of a tree answer.
// Nothing is written outside the settings files the loader owns, its
// temporary file goes, and every key of a section copied into the tree file
// reads back with the value the answer gave it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/InfoTreeLoader.h"
#include "core/IniAccess.h"
#include "platform/base/FileSystem.h"
#include "tests/core/fuzz/CoreFuzzRoot.h"
#include "tests/support/FuzzCheck.h"

namespace {

int g_calls = 0;

void InstallRecordingLinks()
{
    InfoTreeLinks links;
    links.setCurrentInfoProvider = [](const char* name, BOOL) { g_calls += name != nullptr; };
    links.resetServerLists = [] { ++g_calls; };
    links.writeServer = [](int channel, const char* name, const char* host, int, const char* part3,
                           const char* part4) {
        FUZZ_CHECK(channel >= 1 && channel <= 6 && name && host && part3 && part4);
        ++g_calls;
    };
    links.setCurrentServer = [](int channel, const char* name) {
        FUZZ_CHECK(channel >= 1 && channel <= 6 && name);
        ++g_calls;
    };
    SetInfoTreeLinks(links);
}

bool IsSpecialSection(const CString& name)
{
    return name == "首页超文本" || name == "外部超连接设置" || name == "标题按钮" || name == "用户分组" ||
           name == "行情服务器地址" || name == "实时解盘" || name == "用户权限" || name.Find("资讯路径-") == 0;
}

std::string LowerAscii(const CString& text)
{
    std::string s = text.str();
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A lone carriage return, which the profile reader keeps inside a line,
// ends a name or value when it is written; a quoted value loses its quotes
// on the next read. Neither is given back as read.
bool HasReturn(const CString& text) { return text.Find('\r') >= 0; }

bool ChangesWhenWritten(const CString& value)
{
    const int n = value.GetLength();
    return HasReturn(value) || (n >= 2 && (value[0] == '"' || value[0] == '\'') && value[n - 1] == value[0]);
}

// The answer's sections that go to the tree file as they are: the last
// source section of each target name (names match without ASCII case).
std::map<std::string, std::pair<CString, CString>> CopiedSections(const CString& source)
{
    std::map<std::string, std::pair<CString, CString>> copied;
    CStringArray sections;
    ReadIniSectionKeys(nullptr, sections, source);
    for (INT_PTR i = 0; i < sections.GetSize(); ++i) {
        CString name = sections[i];
        name.TrimLeft(' ');
        if (!IsSpecialSection(name))
            copied[LowerAscii(name)] = {sections[i], name};
    }
    return copied;
}

void Distribute(const std::vector<uint8_t>& answer, const std::string& root)
{
    const CString settings = GetFolderPath(FOLDER_SETTING);
    const bool tree = answer.size() >= 2 && answer[0] == 0x02 && answer[1] == 0x01;
    int32_t body = 0;
    if (answer.size() >= INFO_ANSWER_BODY)
        std::memcpy(&body, answer.data() + INFO_ANSWER_LENGTH, 4);
    body = std::min<int32_t>(body, static_cast<int32_t>(answer.size()) - INFO_ANSWER_BODY);

    // The answer's text, kept aside to compare with.
    const CString source = GetFolderPath(FOLDER_SELF_TEMP) + "fuzz-source.ini";
    if (body > 0)
        ReplaceFileContent(source, answer.data() + INFO_ANSWER_BODY, static_cast<size_t>(body));
    else
        ReplaceFileContent(source, nullptr, 0);
    const std::set<std::string> before = fuzz_support::FilesBelow(root);

    CString home;
    CStringArray express, groups;
    int32_t cls = 0;
    const int result = DistributeInfoTree(answer.data(), static_cast<int>(answer.size()), &home, &express, &groups, &cls);
    FUZZ_CHECK(result == 0 || result == 1);

    const std::set<std::string> owned = {"InfoTree.ini", "infopath.ini",   "baseinfotree.ini", "secrettree.ini",
                                         "LumoStar.ini", "serversetting.ini", "runlog.dat"};
    for (const std::string& file : fuzz_support::FilesBelow(root)) {
        if (before.count(file))
            continue;
        const size_t cut = file.find('/');
        FUZZ_CHECK(cut != std::string::npos && file.substr(0, cut + 1) == "Setting/" && owned.count(file.substr(cut + 1)));
    }
    if (result == 0 || body < 1)
        return;

    const CString treeFile = settings + (tree ? "InfoTree.ini" : "baseinfotree.ini");
    for (const auto& [lower, names] : CopiedSections(source)) {
        CStringArray keys;
        ReadIniSectionKeys(names.first, keys, source);
        for (INT_PTR k = 0; k < keys.GetSize(); ++k) {
            CString value;
            if (!ReadIniString(names.first, keys[k], value, source) || ChangesWhenWritten(value) ||
                HasReturn(keys[k]) || HasReturn(names.second))
                continue;
            CString copied;
            ReadIniString(names.second, keys[k], copied, treeFile);
            FUZZ_CHECK(copied == value);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string& root = fuzz_support::SetUpCoreFuzzRoot();
    InstallRecordingLinks();
    if (size > 0)  // a length of 0 would trust the answer's own length
        Distribute(std::vector<uint8_t>(data, data + size), root);

    // The same bytes as the text of a tree answer.
    std::vector<uint8_t> answer(INFO_ANSWER_BODY + size, 0);
    const uint16_t kind = INFO_ANSWER_TREE;
    const int32_t length = static_cast<int32_t>(size);
    std::memcpy(answer.data(), &kind, 2);
    std::memcpy(answer.data() + INFO_ANSWER_LENGTH, &length, 4);
    std::memcpy(answer.data() + INFO_ANSWER_BODY, data, size);
    Distribute(answer, root);
    return 0;
}
