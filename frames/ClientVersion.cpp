/*
 * Decides which program and settings files are older than the server's list and starts the update
 * with them. CheckClientVersion reads the list, gathers the local versions, lets
 * SelectFilesToUpdate compare them and fills one UpdatePlan, which is set before the update thread
 * starts. Version texts are compared as lists of numbers, so differing lengths and leading zeros
 * do not matter.
 */
#include "frames/ClientVersion.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>

#include "comm/tools/DlgAutoUpdatePrompt.h"
#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKChildFrame.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/controls/WinDialogs.h"
#include "controls/ModuleInfo.h"

namespace {

// The numbers of a version text's parts.
std::vector<uint64_t> VersionParts(const CString& text)
{
    // Starting with one zero part means an empty text reads as version 0 and parts.back() is valid
    // from the first digit; "4.1a.0" gives 4, 1, 0. Digits that could overflow a part are dropped.
    std::vector<uint64_t> parts{0};
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c == '.')
            parts.push_back(0);
        else if (std::isdigit(static_cast<unsigned char>(c)) && parts.back() < UINT64_MAX / 10)
            parts.back() = parts.back() * 10 + static_cast<uint64_t>(c - '0');
    }
    return parts;
}

CString SettingsPath(const char* name)
{
    CString path = GetFolderPath(FOLDER_SETTING);
    // The separator is added only when the folder lacks one; an empty folder leaves the bare name.
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\' && path[path.GetLength() - 1] != '/')
        path += "\\";
    return path + name;
}

std::vector<VersionEntry> ReadSection(const CString& ini, const char* section)
{
    // With a NULL key the profile call returns all key names of the section, each ended by a zero
    // byte and the list by one more.
    std::vector<char> keys(32 * 1024);
    const DWORD length =
        ::GetPrivateProfileStringA(section, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), ini);
    std::vector<VersionEntry> entries;
    for (DWORD at = 0; at < length && keys[at];) {
        VersionEntry entry;
        entry.name = keys.data() + at;
        ::GetPrivateProfileStringA(section, entry.name, "", entry.version, sizeof entry.version, ini);
        // Steps over the name and its zero byte: "a.exe" moves on by 6.
        at += static_cast<DWORD>(entry.name.GetLength()) + 1;
        entries.push_back(entry);
    }
    return entries;
}

// The program files' versions ("*.exe" and "*.dll" of the program folder).
std::vector<VersionEntry> ProgramFileVersions()
{
    std::vector<VersionEntry> versions;
    for (const char* pattern : {"*.exe", "*.dll", "*.so"}) {
        CPtrArray modules;
        ReadFileVersions(GetProgramFolder() + pattern, &modules);
        for (INT_PTR i = 0; i < modules.GetSize(); ++i) {
            // The array holds plain pointers to objects this loop must delete; the fields are
            // copied out first.
            auto* module = static_cast<tidemark::ui::ModuleVersion*>(modules[i]);
            VersionEntry entry;
            entry.name = module->fileName;
            std::memcpy(entry.version, module->version, sizeof entry.version);
            // The copy takes the whole buffer, so the end is forced in case the source filled it.
            entry.version[sizeof entry.version - 1] = '\0';
            versions.push_back(entry);
            delete module;
        }
    }
    return versions;
}

}  // namespace

UpdateFile PlannedFile(const CString& ini, const CString& name)
{
    UpdateFile file{name, 0, 0};
    char text[64] = {};
    ::GetPrivateProfileStringA(UPDATE_CHECK_SECTION, name, "", text, sizeof text, ini);
    // A file without an entry passes silently; only an entry that cannot be parsed is logged.
    if (!text[0])
        return file;
    if (const std::optional<UpdateFileCheck> check = ParseUpdateFileCheck(text)) {
        file.size = check->size;
        file.crc32 = check->crc32;
    } else {
        WriteRunLog(CString("clientversion.ini: unreadable size and checksum of ") + name + " \"" + text +
                    "\"; the file is fetched unchecked");
    }
    return file;
}

namespace {

void Tell(CQKChildFrame& frame, uint32_t flags, const char* text, const char* caption)
{
    if (flags & VERSION_CHECK_BY_USER)
        ShowFrameMessageBox(frame.m_hWnd, text, caption, MB_OK | MB_ICONINFORMATION);
}

}  // namespace

int CompareVersionTexts(const CString& a, const CString& b)
{
    std::vector<uint64_t> left = VersionParts(a);
    std::vector<uint64_t> right = VersionParts(b);
    const size_t n = std::max(left.size(), right.size());
    left.resize(n, 0);
    right.resize(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

std::vector<CString> SelectFilesToUpdate(const std::vector<VersionEntry>& server,
                                         const std::function<CString(const CString& name)>& localVersion)
{
    std::vector<CString> files;
    for (const VersionEntry& entry : server) {
        const CString local = localVersion ? localVersion(entry.name) : CString();
        // Equal or newer local files stay; without a lookup function every listed file is chosen.
        if (local.IsEmpty() || CompareVersionTexts(entry.version, local) > 0)
            files.push_back(entry.name);
    }
    return files;
}

void CheckClientVersion(CQKChildFrame& frame, uint32_t flags)
{
    const CString ini = SettingsPath("clientversion.ini");
    const std::vector<VersionEntry> server = ReadSection(ini, "version");
    if (!std::filesystem::exists(ToNativePath(static_cast<const char*>(ini))) || server.empty()) {
        Tell(frame, flags, "所连接的服务器目前不支持自动升级或网络传输失败！", "自动升级失败");
        return;
    }
    const std::vector<VersionEntry> program = ProgramFileVersions();
    // Program files are asked first, then a settings file of that name; an empty result means
    // there is none and the file gets fetched.
    auto localVersion = [&program](const CString& name) -> CString {
        const CString found = FindPlanVersion(program, name);
        if (!found.IsEmpty())
            return found;
        const CString path = SettingsPath(name);
        if (!std::filesystem::exists(ToNativePath(static_cast<const char*>(path))))
            return CString();
        char version[64] = {};
        ::GetPrivateProfileStringA("站点公共信息", "当前版本号", "4.00.00.00", version, sizeof version, path);
        return version;
    };
    const std::vector<CString> files = SelectFilesToUpdate(server, localVersion);
    if (files.empty()) {
        Tell(frame, flags, "您的程序已经是最新版本，无需升级！", "自动升级提示");
        return;
    }
    UpdatePlan plan;
    for (const CString& name : files)
        plan.files.push_back(PlannedFile(ini, name));
    // These files are added without a version comparison, but only reached when at least one
    // listed file is due.
    for (const VersionEntry& extra : ReadSection(ini, "EXTRA"))
        plan.files.push_back(PlannedFile(ini, extra.name));
    plan.current = program;
    plan.fresh = server;
    plan.lowest = ReadSection(ini, "最低版本");
    // The thread is started without arguments, so the plan has to be in place first.
    SetUpdatePlan(plan);
    StartUpdateThread();
}
