/*
 * Holds what a login leaves for the program, passes prompt texts to an installed handler, applies
 * a settings file that a server sent, and finds the last channel switched on. A settings answer is
 * checked first, then either replaces the local file as a whole or is merged into it section by
 * section, with the values read straight from the received buffer. The last-channel questions read
 * the site record anew on each call, so they keep no state of their own.
 */
#include "frames/ServerSession.h"

#include <cstring>
#include <vector>

#include "comm/CommDataManager.h"
#include "comm/CommSiteConfig.h"
#include "comm/PacketTypes.h"
#include "core/FolderTable.h"
#include "comm/local/InfoServiceParts.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/FileSystem.h"
#include "draw/base/PacketFields.h"

namespace {

int g_hkQuoteDelay = 0;

std::function<void(const CString&)>& PromptHandler()
{
    static std::function<void(const CString&)> handler;
    return handler;
}

// The text of an ini buffer's section key; empty when absent.
CString IniValue(const char* section, const char* key, const char* text, int length)
{
    CString value;
    ReadIniTextValue(section, key, &value, nullptr, text, length);
    return value;
}

// A negative length is passed on as 0, because the cast to size_t would turn it into a huge size.
bool WriteWhole(const CString& path, const char* data, int length)
{
    return ReplaceFileContent(path.GetString(), data, length > 0 ? static_cast<size_t>(length) : 0) != FALSE;
}

// The first read, without a key, lists the section's keys; each value is then looked up and
// written singly. Keys that only the file has are left alone.
void MergeSection(const char* section, const char* text, int length, const CString& path)
{
    CStringArray keys;
    ReadIniTextValue(section, nullptr, nullptr, &keys, text, length);
    for (INT_PTR i = 0; i < keys.GetSize(); ++i)
        WriteIniString(section, keys[i], IniValue(section, keys[i], text, length), path);
}

}  // namespace

int GetHkQuoteDelay() { return g_hkQuoteDelay; }
void SetHkQuoteDelay(int delay) { g_hkQuoteDelay = delay; }

CStringArray& GetExpressNames()
{
    static CStringArray names;
    return names;
}

void SetFramePromptHandler(std::function<void(const CString&)> handler) { PromptHandler() = std::move(handler); }

void ShowFramePrompt(const CString& text)
{
    if (PromptHandler())
        PromptHandler()(text);
    else
        WriteErrorLog(MODULE_PROGRAM, "ServerSession", __LINE__, text);
}

void HideFramePrompt()
{
    if (PromptHandler())
        PromptHandler()(CString());
}

int ApplyServerSettingsFile(const uint8_t* answer, int length)
{
    if (!answer || length < SETTINGS_FILE_DATA)
        return -1;
    const char* nameField = reinterpret_cast<const char*>(answer + SETTINGS_FILE_NAME);
    // The name field spans offsets 20 to 276, so at most 256 bytes are read even when no zero byte
    // ends the name.
    const CString name(nameField, static_cast<int>(strnlen(nameField, SETTINGS_FILE_LENGTH - SETTINGS_FILE_NAME)));
    const int32_t dataLength = ReadI32(answer + SETTINGS_FILE_LENGTH);
    // The stated length is held against what arrived: an answer of 300 bytes has room for 20 data
    // bytes, so 21 is refused. The name is checked before it is joined to the settings folder.
    if (!IsConfinedRelativePath(name) || dataLength < 0 || dataLength > length - SETTINGS_FILE_DATA) {
        CString line;
        line.Format("服务器配置文件被拒绝: \"%s\", 长度 %d", name.GetString(), dataLength);
        WriteErrorLog(MODULE_PROGRAM, "ServerSession", __LINE__, line);
        return -1;
    }
    const CString path = GetFolderPath(FOLDER_SETTING) + name;
    const char* data = reinterpret_cast<const char*>(answer + SETTINGS_FILE_DATA);
    const char* common = "站点公共信息";
    const CString version = IniValue(common, "当前版本号", data, dataLength);
    const CString force = IniValue(common, "强制使用服务器配置", data, dataLength);

    if (!force.IsEmpty() && std::atoi(force) != 0) {
        // The new text goes beside the file first; only a complete copy
        // takes the file's place, and the old one stays as the backup.
        const CString fresh = path + "New";
        if (!WriteWhole(fresh, data, dataLength))
            return 0;
        // An earlier backup is overwritten. The result is not checked: when there is no old file
        // yet, nothing can be copied and the move below can still go ahead.
        CopyFileA(path, path + "Bak", FALSE);
        if (!MoveFileExA(fresh, path, MOVEFILE_REPLACE_EXISTING)) {
            DeleteFileA(fresh);
            return 0;
        }
        return 1;
    }

    WriteIniString(common, "当前版本号", version, path);
    CStringArray remaining;
    ReadIniTextValue(nullptr, nullptr, nullptr, &remaining, data, dataLength);
    CStringArray local;
    ReadIniSectionKeys(nullptr, local, path);
    for (INT_PTR i = 0; i < local.GetSize(); ++i) {
        if (local[i] == common)
            continue;
        for (INT_PTR j = 0; j < remaining.GetSize(); ++j) {
            if (remaining[j] == local[i]) {
                MergeSection(local[i], data, dataLength, path);
                // RemoveAt shifts the later entries down, so the search stops here; the names
                // still in the array go through the last loop.
                remaining.RemoveAt(j);
                break;
            }
        }
    }
    for (INT_PTR j = 0; j < remaining.GetSize(); ++j)
        MergeSection(remaining[j], data, dataLength, path);
    return 0;
}

int LastEnabledChannelNumber(bool skipInformation)
{
    CCommSiteConfig config;
    CommonSiteInfo info{};
    if (!config.ReadCommonInfo(&info))
        return -1;
    // The switches name which channels are on; the last one on is the one
    // with the highest number (their count is no channel number).
    int last = 0;
    // Channel numbers are the array index plus 1. With channels 1, 3 and 5 on the answer is 5;
    // with 1 and 3 on and skipInformation set it is 1.
    for (int i = 0; i < MAX_CHANNEL; ++i) {
        if (info.m_byChannelEnable[i] && !(skipInformation && i + 1 == 3))
            last = i + 1;
    }
    return last;
}

bool IsLastEnabledChannel(int kind, int channelNumber)
{
    const int last = LastEnabledChannelNumber(false);
    if (last < 0)
        return true;
    // A channel number of -1 means none was given, and the kind decides.
    if (channelNumber != -1)
        return channelNumber == last;
    return last != 0 && ConnectKindOfChannel(last) == kind;
}

CString GetChannelSiteName(int kind)
{
    const int number = ChannelOfConnectKind(kind);
    // Number 0 means the kind has no channel, so the manager is not asked.
    CCommChannel* channel = number ? GetCommDataManager()->GetChannel(number) : nullptr;
    if (!channel)
        return "未知";
    return channel->GetSite().GetSiteName();
}
