/*
 * Reads the current user's proxy from the registry into the caller's connection settings.
 * ReadIEProxy checks that the proxy is enabled, fetches the server text and passes it to
 * StoreEntry, which picks the entry for the wanted kind and splits it into host and port.
 * UseIEProxySettings only reports the ini switch; ReadIEProxy does not consult it, so callers have
 * to ask first.
 */
#include "core/IEProxySettings.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"
#include "platform/base/Registry.h"

namespace {

constexpr const char* kSettingsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

void LogError(int line, const char* text) { WriteErrorLog(MODULE_TOOLS, "IEProxySettings", line, text); }

// Gives at least one piece, even for empty text, so front() on the result is valid. A trailing
// separator adds an empty last piece.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        pieces.push_back(text.substr(start, at - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

// The server text of "ProxyServer", or nullptr-like failure as false.
bool ReadProxyServer(HKEY key, std::string* server)
{
    DWORD size = 0;
    if (RegQueryValueExA(key, "ProxyServer", nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        LogError(__LINE__, "RegQueryValueEx regedit HKEY_CURRENT_USER - ProxyServer error");
        return false;
    }
    // The first query only obtained the size. The extra zero byte ends the text even when the
    // stored value has no terminator of its own.
    std::vector<char> bytes(size + 1, 0);
    if (RegQueryValueExA(key, "ProxyServer", nullptr, nullptr, reinterpret_cast<BYTE*>(bytes.data()), &size) !=
        ERROR_SUCCESS) {
        LogError(__LINE__, "RegQueryValueEx regedit HKEY_CURRENT_USER - ProxyServer error");
        return false;
    }
    *server = bytes.data();
    return true;
}

// With several entries, "http=proxy:8080;ftp=other:21" and the HTTP kind select the first entry,
// leaving host "proxy" and port 8080. A single entry is taken for whichever kind was asked.
int StoreEntry(const IEProxyTarget& target, const std::string& server, int16_t kind)
{
    std::vector<std::string> entries = Split(server, ';');
    std::string entry;
    if (entries.size() > 1) {
        const char* word = kind == IE_PROXY_HTTP ? "http" : "sockets";
        for (const std::string& e : entries)
            if (e.find(word) != std::string::npos) {
                entry = e;
                break;
            }
        if (entry.empty())
            return 0;
    } else {
        entry = entries.front();
    }
    if (const size_t equals = entry.find('='); equals != std::string::npos)
        entry = entry.substr(equals + 1);
    const std::vector<std::string> pieces = Split(entry, ':');
    if (pieces.size() != 2)
        return 0;
    *target.type = kind;
    *target.address = pieces[0].c_str();
    *target.port = static_cast<int16_t>(std::atoi(pieces[1].c_str()) & 0xFFFF);
    return 1;
}

}  // namespace

int UseIEProxySettings()
{
    const CString path = GetFolderPath(FOLDER_SETTING) + "Communication.ini";
    return ReadIniIntOr("行情站点信息", "使用IE网络设置", 0, path.GetString()) == 1 ? 1 : 0;
}

int ReadIEProxy(const IEProxyTarget& target, int16_t kind)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        LogError(__LINE__, "open regedit HKEY_CURRENT_USER error");
        return 0;
    }
    DWORD enabled = 0;
    DWORD size = sizeof enabled;
    if (RegQueryValueExA(key, "ProxyEnable", nullptr, nullptr, reinterpret_cast<BYTE*>(&enabled), &size) !=
        ERROR_SUCCESS) {
        RegCloseKey(key);
        LogError(__LINE__, "RegQueryValueEx regedit HKEY_CURRENT_USER - ProxyEnable error");
        return 0;
    }
    if (enabled == 0) {
        RegCloseKey(key);
        return 0;
    }
    if (kind == IE_PROXY_ANY) {
        // Each nested call opens its own key, so this one is closed first. SOCKS is tried only
        // when the HTTP call returns 0.
        RegCloseKey(key);
        return ReadIEProxy(target, IE_PROXY_HTTP) || ReadIEProxy(target, IE_PROXY_SOCKS) ? 1 : 0;
    }
    std::string server;
    const bool read = ReadProxyServer(key, &server);
    RegCloseKey(key);
    return read ? StoreEntry(target, server, kind) : 0;
}
