/*
 * Holds the shared update plan under a mutex, stores the user's prompt choice, and runs the
 * download exchange. UpdateDownload::Request gives each file a key, remembers it as pending and
 * packs the single requests into one batch. OnAnswer finds the file again by that key, checks the
 * data, writes it into the folder and removes the entry; the set is complete when no entry is
 * left. Request has to come before OnAnswer, since an answer whose key is not pending is refused.
 * Status lines accumulate until ClearStatus or the next Request.
 */
#include "comm/tools/AutoUpdate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <mutex>
#include <string_view>

#include "comm/PacketTypes.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"

namespace {

std::mutex g_planLock;
UpdatePlan g_plan;

constexpr const char* kSection = "更新设置";

template <class T>
void Put(std::vector<uint8_t>& out, size_t at, T value)
{
    std::memcpy(out.data() + at, &value, sizeof(T));
}

template <class T>
T Get(const uint8_t* data, size_t at)
{
    T value;
    std::memcpy(&value, data + at, sizeof(T));
    return value;
}

bool WriteThrough(const CString& path, const uint8_t* data, size_t length)
{
    return ReplaceFileContent(path.GetString(), data, length) != FALSE;
}

}  // namespace

void SetUpdatePlan(const UpdatePlan& plan)
{
    std::lock_guard guard(g_planLock);
    g_plan = plan;
}

UpdatePlan GetUpdatePlan()
{
    // The copy is made while the lock is held, so a caller never sees a plan that is half
    // replaced.
    std::lock_guard guard(g_planLock);
    return g_plan;
}

CString FindPlanVersion(const std::vector<VersionEntry>& table, const CString& name)
{
    if (name.IsEmpty())
        return CString();
    auto it = std::find_if(table.begin(), table.end(),
                           [&](const VersionEntry& e) { return e.name.CompareNoCase(name) == 0; });
    // At most 15 characters are taken, so a version array filled without a terminator still ends.
    return it == table.end() ? CString() : CString(std::string(it->version, strnlen(it->version, 15)).c_str());
}

CString CurrentVersionCell(const CString& stamp)
{
    // A stamp of three characters or fewer has no version part and gives an empty cell; "abc2.30"
    // gives "2.30".
    return stamp.GetLength() <= 3 ? CString() : stamp.Mid(3);
}

std::optional<int32_t> NextPromptValue(int choice, std::time_t now)
{
    switch (choice) {
    case UPDATE_CHOICE_NOW: return 0;
    case UPDATE_CHOICE_NOT_NOW: return -1;
    case UPDATE_CHOICE_NOT_THIS_WEEK: {
        // Seven days are added as seconds and only then turned into a local date, so month and
        // year ends carry over. Noon on 28 December 2024 gives tm_year 125, tm_mon 0 and tm_mday
        // 4, hence 20250104.
        const std::time_t later = now + 7 * 24 * 3600;
        std::tm local{};
        localtime_r(&later, &local);
        return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    }
    default: return std::nullopt;
    }
}

CString GetUpdateIniPath() { return GetFolderPath(FOLDER_SETTING) + "update.ini"; }

void SaveUpdateChoice(int choice, std::time_t now)
{
    const CString path = GetUpdateIniPath();
    WritePrivateProfileStringA(kSection, "是否更新", "1", path);
    // The test is for a present value, not a nonzero one, so 0 and -1 are written too. With
    // nullopt the stored prompt time is left alone.
    if (auto value = NextPromptValue(choice, now)) {
        CString text;
        text.Format("%d", *value);
        WritePrivateProfileStringA(kSection, "下次更新提示时间", text, path);
    }
}

std::vector<uint8_t> BuildUpdateFileRequest(const CString& name, uint32_t ownerKey)
{
    std::vector<uint8_t> request(UPDATE_REQUEST_SIZE, 0);
    Put<uint16_t>(request, 0, PKT_UPDATE_FILE);
    Put<uint32_t>(request, 4, ownerKey);
    // The field counts the bytes after offset 20: 288 - 20 = 268.
    Put<uint16_t>(request, 16, UPDATE_REQUEST_SIZE - 20);
    // The name field runs from offset 32 to the end of the 288 bytes, so the 256-byte limit also
    // keeps the copy inside the vector. Shorter names are followed by the zeros of the initial
    // fill.
    std::memcpy(request.data() + 32, name.GetString(), std::min<size_t>(name.GetLength(), 256));
    return request;
}

std::vector<uint8_t> BuildBatchRequest(const std::vector<std::vector<uint8_t>>& requests)
{
    if (requests.empty())
        return {};
    // An 18-byte head, one 16-bit length per request, then the bodies. Two 288-byte requests take
    // 18 + 4 + 576 = 598 bytes, with bodies at 22 and 310.
    size_t total = 18 + 2 * requests.size();
    for (const auto& r : requests)
        total += r.size();
    std::vector<uint8_t> batch(total, 0);
    Put<uint16_t>(batch, 0, PKT_BATCH);
    batch[3] = 1;
    // The count and each length are stored in 16 bits, so neither may exceed 65535.
    Put<uint16_t>(batch, 16, static_cast<uint16_t>(requests.size()));
    size_t at = 18 + 2 * requests.size();
    for (size_t i = 0; i < requests.size(); ++i) {
        Put<uint16_t>(batch, 18 + 2 * i, static_cast<uint16_t>(requests[i].size()));
        std::memcpy(batch.data() + at, requests[i].data(), requests[i].size());
        at += requests[i].size();
    }
    return batch;
}

bool IsPlainUpdateFileName(const CString& name)
{
    if (name.IsEmpty() || name == "." || name == ".." || name.GetLength() > 255)
        return false;
    const std::string text = name.GetString();
    // Refusing separators and the colon keeps the folder plus name from pointing into another
    // directory or drive.
    return text.find_first_of("\\/:") == std::string::npos;
}

std::optional<UpdateFileCheck> ParseUpdateFileCheck(const char* text)
{
    if (!text)
        return std::nullopt;
    const std::string_view all(text);
    const size_t comma = all.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const std::string_view size = all.substr(0, comma);
    std::string_view crc = all.substr(comma + 1);
    // from_chars does not accept a "0x" prefix in base 16, so it is removed here. A bare "0x" is
    // kept and fails below, because parsing stops at the x.
    if (crc.size() > 2 && crc[0] == '0' && (crc[1] == 'x' || crc[1] == 'X'))
        crc.remove_prefix(2);
    UpdateFileCheck check;
    auto [sizeEnd, sizeError] = std::from_chars(size.data(), size.data() + size.size(), check.size);
    // The end pointer must reach the end of the text, so "12a" or a trailing space is refused, as
    // is a number above 32 bits. "1024,0x1A2B" passes with size 1024 and checksum 6699.
    if (size.empty() || sizeError != std::errc() || sizeEnd != size.data() + size.size())
        return std::nullopt;
    if (crc.empty() || crc.size() > 8)
        return std::nullopt;
    auto [crcEnd, crcError] = std::from_chars(crc.data(), crc.data() + crc.size(), check.crc32, 16);
    if (crcError != std::errc() || crcEnd != crc.data() + crc.size())
        return std::nullopt;
    return check;
}

uint32_t UpdateCrc32(const uint8_t* data, size_t length)
{
    // The table is built once, on the first call; each entry is the effect of eight single-bit
    // steps on one byte value.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    // The final inversion undoes the starting value when there are no bytes, so empty input gives
    // 0.
    return crc ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> UpdateDownload::Request(const std::vector<UpdateFile>& files)
{
    m_status.Empty();
    m_pending.clear();
    std::vector<std::vector<uint8_t>> requests;
    for (const UpdateFile& file : files) {
        // Keys keep counting across sets instead of restarting, so a late answer to an earlier set
        // does not match a file of the current one. They start at 1 because OnAnswer treats key 0
        // as an invalid answer.
        const uint32_t key = m_nextKey++;
        m_pending.push_back({key, file});
        requests.push_back(BuildUpdateFileRequest(file.name, key));
    }
    return BuildBatchRequest(requests);
}

bool UpdateDownload::IsPending(const CString& name) const
{
    return std::any_of(m_pending.begin(), m_pending.end(),
                       [&](const Pending& p) { return p.file.name.CompareNoCase(name) == 0; });
}

UpdateDownload::Outcome UpdateDownload::OnAnswer(const uint8_t* packet, int length)
{
    // Eight bytes are the least that hold the type and the key, which are both read before any
    // further length test.
    if (!packet || length < 8 || Get<uint16_t>(packet, 0) != PKT_UPDATE_FILE)
        return Outcome::Ignored;
    const uint32_t key = Get<uint32_t>(packet, 4);
    if (key == 0) {
        m_status += "无效返回\r\n";
        return Outcome::Refused;
    }
    // A packet too short to reach the data offset counts as size 0, so the size field at 276 is
    // never read past the end.
    const uint32_t size = length >= UPDATE_ANSWER_DATA_AT ? Get<uint32_t>(packet, 276) : 0;
    if (size == 0) {
        m_status += "服务器传过来数据为空!\r\n";
        return Outcome::Refused;
    }
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const Pending& p) { return p.key == key; });
    if (it == m_pending.end()) {
        m_status += "没有找到文件名称\r\n";
        return Outcome::Refused;
    }
    // This refers to the entry inside m_pending and is valid only until the erase below. Name,
    // size and checksum come from the request, not from the packet.
    const UpdateFile& file = it->file;
    // A nonzero size means length is at least 280, so the subtraction below cannot go negative
    // before its cast. A 1280-byte packet can carry up to 1000 data bytes.
    const uint8_t* data = packet + UPDATE_ANSWER_DATA_AT;
    // A file that fails any check stays pending: the set is never taken as
    // complete while one of its files is missing or damaged.
    if (size > static_cast<uint32_t>(length - UPDATE_ANSWER_DATA_AT) || (file.size && file.size != size)) {
        m_status += "文件长度不对：" + file.name + "\r\n";
        return Outcome::Refused;
    }
    // A checksum of 0 means none was given and skips the comparison.
    if (file.crc32 && UpdateCrc32(data, size) != file.crc32) {
        m_status += "文件校验不对：" + file.name + "\r\n";
        return Outcome::Refused;
    }
    if (!IsPlainUpdateFileName(file.name)) {
        m_status += "文件名称不合法：" + file.name + "\r\n";
        return Outcome::Refused;
    }
    CreateFolderPath(m_folder, TRUE);
    // The name is appended without a separator, so m_folder has to end with one.
    const CString path = m_folder + file.name;
    if (!WriteThrough(path, data, size)) {
        m_status += "文件不能够保存\r\n" + path + "\r\n";
        return Outcome::Refused;
    }
    // The name is copied before the erase, which destroys the entry it belongs to.
    m_lastSaved = file.name;
    m_pending.erase(it);
    if (!m_pending.empty())
        return Outcome::Saved;
    m_status += "升级文件已全部下载，请从 " + m_folder + " 安装。\r\n";
    return Outcome::Complete;
}
