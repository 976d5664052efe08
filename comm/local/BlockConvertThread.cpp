#include "comm/local/BlockConvertThread.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "comm/local/InfoServiceParts.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"
#include "core/StockCode.h"
#include "platform/base/Array.h"
#include "platform/base/FileSystem.h"
#include "platform/base/KernelObject.h"
#include "platform/base/Thread.h"
#include "platform/window/WinUser.h"

namespace {

constexpr const char* kModule = "QKTOOLS";
constexpr const char* kSource = ".\\BlockConvert";
constexpr int32_t kBlockMagic = 888;
constexpr int kCodeRecordSize = 12;

void Log(int line, const CString& text) { WriteErrorLog(kModule, kSource, line, text); }

// The block file of the value "start,count": 888 and the entries of the
// table in that range; entries beyond the table are left out. Any other
// value gives an empty file.
std::vector<uint8_t> BlockFileBytes(const CString& value, const std::vector<StockCode>& table)
{
    std::vector<uint8_t> bytes;
    CStringArray parts;
    int at = 0;
    for (;;) {
        int comma = value.Find(',', at);
        parts.Add(comma < 0 ? value.Mid(at) : value.Mid(at, comma - at));
        if (comma < 0)
            break;
        at = comma + 1;
    }
    if (parts.GetSize() != 2)
        return bytes;
    // strtoll saturates where a long number from the server would overflow.
    int64_t start = std::strtoll(parts[0], nullptr, 10);
    int64_t count = std::strtoll(parts[1], nullptr, 10);
    bytes.resize(4);
    std::memcpy(bytes.data(), &kBlockMagic, 4);
    // A range reaching beyond the table keeps only the entries inside it.
    const int64_t size = static_cast<int64_t>(table.size());
    if (start >= size || count <= 0)
        return bytes;
    const int64_t end = std::min(size, start + std::min(count, size));
    for (int64_t i = std::max<int64_t>(start, 0); i < end; ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(&table[static_cast<size_t>(i)]);
        bytes.insert(bytes.end(), p, p + sizeof(StockCode));
    }
    return bytes;
}

void ConvertBlocks(const CString& iniPath, const CString& dataPath, const CString& folder, HWND window, UINT message)
{
    if (!PathFileExistsA(iniPath) || !PathFileExistsA(dataPath))
        return;
    CreateFolderPath(folder, TRUE);
    CStringArray sections;
    if (!ReadIniSectionKeys(nullptr, sections, iniPath))
        return;
    const CString target = folder + "block.def";
    try {
        if (!ReplaceFileWithCopy(target, iniPath)) {
            Log(115, "Copy File : " + iniPath + " to " + target + " Fail...");
            return;
        }
    } catch (const std::exception&) {
        Log(123, "Copy File Fail...");
        return;
    }

    try {
        std::vector<uint8_t> bytes;
        if (!PathFileExistsA(dataPath) || !ReadWholeFileBytes(dataPath, bytes)) {
            Log(138, "Open File : " + dataPath + " Fail ...");
            return;
        }
        // A code file of broken length cannot be cut into records; the
        // catalogue is in already, the old block files stay.
        if (bytes.size() % kCodeRecordSize != 0) {
            Log(275, "Block data file read fail...");
            return;
        }
        std::vector<StockCode> table(bytes.size() / kCodeRecordSize);
        for (size_t i = 0; i < table.size(); ++i)
            std::memcpy(&table[i], bytes.data() + i * kCodeRecordSize, sizeof(StockCode));

        for (INT_PTR s = 0; s < sections.GetSize(); ++s) {
            const CString& section = sections[s];
            CStringArray keys;
            if (!ReadIniSectionKeys(section, keys, iniPath))
                continue;
            for (INT_PTR k = 0; k < keys.GetSize(); ++k) {
                const CString& key = keys[k];
                CString value;
                if (!ReadIniString(section, key, value, iniPath)) {
                    Log(200, "Read blocks " + key + " fail...");
                    continue;
                }
                CString name = key;
                name.Replace('"', '\'');
                // The name comes from the server and names a file: only a
                // plain file name may, so nothing is written outside the folder.
                if (!IsPlainFileName(name)) {
                    Log(__LINE__, "Refuse block name : " + key);
                    continue;
                }
                if (name != key) {
                    WriteIniString(section, key, nullptr, target);
                    WriteIniString(section, name, value, target);
                }
                CString path;
                path.Format("%s%s.blk", folder.GetString(), name.GetString());
                if (!ReplaceFileContent(path, BlockFileBytes(value, table))) {
                    Log(235, "Open file : " + path + " fail...");
                    continue;
                }
            }
        }
    } catch (const std::exception&) {
        Log(275, "Block data file read fail...");
        return;
    }
    if (window)
        SendMessage(window, message, 2, 0);
}

}  // namespace

DWORD BlockConvertThread(void* argument)
{
    auto* params = static_cast<BlockConvertParams*>(argument);
    if (!params)
        return 0;
    const CString iniPath = params->m_strIniPath;
    const CString dataPath = params->m_strDataPath;
    const CString folder = params->m_strBlockFolder;
    const HWND window = params->m_hWnd;
    const UINT message = params->m_nMessage;
    params->m_nDone.store(1);  // the record is not touched again
    ConvertBlocks(iniPath, dataPath, folder, window, message);
    return 0;
}

int StartBlockConversion(const char* iniPath, const char* dataPath, const char* blockFolder, HWND window,
                         UINT message)
{
    auto params = std::make_unique<BlockConvertParams>();
    params->m_strIniPath = iniPath;
    params->m_strDataPath = dataPath;
    params->m_strBlockFolder = blockFolder;
    params->m_hWnd = window;
    params->m_nMessage = message;
    HANDLE thread = CreateThread(nullptr, 0, BlockConvertThread, params.get(), 0, &params->m_dwThreadId);
    if (!thread)
        return 0;
    // The thread copies its parameters first; only then may they go.
    while (params->m_nDone.load() != 1)
        Sleep(200);
    CloseHandle(thread);
    return 1;
}
