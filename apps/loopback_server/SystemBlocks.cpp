/*
 * Builds a ZIP archive in memory from a folder's block files and wraps it in a fixed-layout
 * answer. The request's stamp is compared with the trading date first, and the folder is read only
 * when the two differ. Nothing is kept between calls, so each archive reflects the folder as it is
 * then. The ZIP fields are appended byte by byte in little-endian order, while the answer's own
 * numbers are copied in at fixed offsets.
 */
#include "apps/loopback_server/SystemBlocks.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/MarketData.h"
#include "core/MarketTable.h"

namespace loopback {

namespace {

constexpr int kAnswerHeader = 20;
constexpr int kStampOffset = 20;
constexpr int kFileStamp = 16;
constexpr int kFileName = 224;
constexpr int kFileLength = 416;
constexpr int kFileData = 420;
// Larger block sets are not what a test serves.
constexpr uintmax_t kMaxMember = 4u * 1024 * 1024;

void Le16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Le32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The extension matches in any letter case, so "A.BLK" counts, while "block.def" must match
// exactly.
bool IsBlockMember(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".blk" || path.filename() == "block.def";
}

// Gives 0 when there is no market entry, which the caller takes as "no date known".
int32_t TradeDate()
{
    const CMarketData* shanghai = GetMarketInfo(0x1100);
    return shanghai ? shanghai->m_nTradeDate : 0;
}

}  // namespace

std::vector<uint8_t> BuildSystemBlockArchive(const std::string& folder)
{
    std::vector<std::filesystem::path> members;
    std::error_code error;
    // A folder that cannot be opened yields no entries. A failed file_size returns the largest
    // uintmax_t, so the size limit drops that file too.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && IsBlockMember(entry.path()) && entry.file_size(error) <= kMaxMember)
            members.push_back(entry.path());
    }
    // Directory iteration has no defined order; sorting keeps the archive's bytes the same for the
    // same files.
    std::sort(members.begin(), members.end());
    if (members.empty())
        return {};
    std::vector<uint8_t> file, directory;
    for (const std::filesystem::path& path : members) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string name = path.filename().string();
        const auto crc = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
        // Taken before the local header is appended, because the directory must point at that
        // header. After a first member "block.def" of 100 bytes, the second starts at 30 + 9 + 100
        // = 139.
        const auto offset = static_cast<uint32_t>(file.size());
        const auto size = static_cast<uint32_t>(data.size());
        // Local header: version 20, UTF-8 names, stored.
        Le32(file, 0x04034B50);
        Le16(file, 20);
        Le16(file, 0x0800);
        Le16(file, 0);
        Le32(file, 0);
        Le32(file, crc);
        // Stored entries have equal compressed and uncompressed sizes, hence the same value twice.
        Le32(file, size);
        Le32(file, size);
        Le16(file, static_cast<uint16_t>(name.size()));
        Le16(file, 0);
        file.insert(file.end(), name.begin(), name.end());
        file.insert(file.end(), data.begin(), data.end());

        Le32(directory, 0x02014B50);
        Le16(directory, 20);
        Le16(directory, 20);
        Le16(directory, 0x0800);
        Le16(directory, 0);
        Le32(directory, 0);
        Le32(directory, crc);
        Le32(directory, size);
        Le32(directory, size);
        Le16(directory, static_cast<uint16_t>(name.size()));
        // Extra length, comment length, disk number and internal attributes.
        for (int i = 0; i < 4; ++i)
            Le16(directory, 0);
        Le32(directory, 0);
        Le32(directory, offset);
        directory.insert(directory.end(), name.begin(), name.end());
    }
    // The central directory goes after the last member, and the end record needs this position.
    const auto directoryAt = static_cast<uint32_t>(file.size());
    file.insert(file.end(), directory.begin(), directory.end());
    Le32(file, 0x06054B50);
    Le16(file, 0);
    Le16(file, 0);
    Le16(file, static_cast<uint16_t>(members.size()));
    Le16(file, static_cast<uint16_t>(members.size()));
    Le32(file, static_cast<uint32_t>(directory.size()));
    Le32(file, directoryAt);
    Le16(file, 0);
    return file;
}

std::vector<uint8_t> AnswerSystemBlocks(const uint8_t* request, int length, const std::string& folder)
{
    if (!request || length < kAnswerHeader)
        return {};
    int32_t stamp = 0;
    // A request of 20 to 23 bytes carries no stamp and counts as stamp 0.
    if (length >= kStampOffset + 4)
        std::memcpy(&stamp, request + kStampOffset, 4);
    const int32_t date = TradeDate();
    // With no known date even a zero stamp is not current, so the archive is still built.
    const bool current = date != 0 && stamp == date;
    const std::vector<uint8_t> archive = current ? std::vector<uint8_t>() : BuildSystemBlockArchive(folder);
    std::vector<uint8_t> answer(kFileData + archive.size(), 0);
    std::memcpy(answer.data(), request, 3);
    std::memcpy(answer.data() + kFileStamp, &date, 4);
    // The name field runs from 224 to 416, 192 bytes; copying at most 191 keeps a terminating
    // zero.
    std::strncpy(reinterpret_cast<char*>(answer.data() + kFileName), "sysblock", 191);
    // Length 0 results both for a current client and for a folder without members; the answer is
    // then 420 bytes.
    const auto size = static_cast<int32_t>(archive.size());
    std::memcpy(answer.data() + kFileLength, &size, 4);
    std::copy(archive.begin(), archive.end(), answer.begin() + kFileData);
    return answer;
}

}  // namespace loopback
