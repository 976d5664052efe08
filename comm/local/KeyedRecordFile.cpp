/*
 * Turns a file of per-stock day-record blocks into answers for single stocks. Opening the file
 * scans it once, marker by marker, and leaves a map from stock code to block position; a lookup
 * then seeks straight to the block, and the readers convert its records. The file stays open after
 * indexing because the map holds positions, not data. Results are handed out in static buffers
 * that the next call of the same method overwrites, whichever object makes it, so a caller has to
 * use or copy them first.
 */
#include "comm/local/KeyedRecordFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "comm/local/InstallRequest.h"
#include "comm/local/PackruneLib.h"
#include "core/DateValues.h"
#include "platform/base/FileSystem.h"

namespace {

constexpr int64_t kCacheSize = 64 * 1024;

int32_t TruncFloat(double v)
{
    // NaN has no integer value, and casting a double outside the int32 range is undefined, so both
    // are dealt with before the cast: 3e9 becomes 2147483647, -1.9 becomes -1.
    if (std::isnan(v))
        return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(v), static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

std::string CodeKey(const StockCode& code)
{
    size_t n = 0;
    while (n < sizeof(code.m_szCode) && code.m_szCode[n] != 0)
        ++n;
    return std::string(code.m_szCode, n);
}

}  // namespace

CKeyedRecordFile::~CKeyedRecordFile()
{
    ClearIndex();
    CloseFile();
}

void CKeyedRecordFile::CloseFile()
{
    if (m_pFile)
        m_pFile->Abort();
    m_pFile.reset();
    m_nFileLength = 0;
    // Drops the cached words; otherwise WordAt could serve bytes of the closed file for the next
    // one.
    m_nCacheStart = -1;
}

void CKeyedRecordFile::ClearIndex() { m_index.clear(); }

CKeyedRecordFile::OpenStart CKeyedRecordFile::OpenFile(const char* path, const char* extension)
{
    CloseFile();
    if (!path || !path[0]) {
        ClearIndex();
        return OpenStart::Emptied;
    }
    if (_access(path, 4) != 0)
        return OpenStart::Failed;
    ClearIndex();
    CString text = path;
    const int length = static_cast<int>(std::strlen(extension));
    if (text.GetLength() < length || text.Right(length).CompareNoCase(extension) != 0)
        return OpenStart::Failed;
    auto file = std::make_unique<CFile>();
    if (!file->Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return OpenStart::Failed;
    m_pFile = std::move(file);
    m_nFileLength = static_cast<int64_t>(m_pFile->GetLength());
    return OpenStart::Opened;
}

BOOL CKeyedRecordFile::Open(const char* path, BOOL* continueFlag)
{
    const OpenStart start = OpenFile(path, ".dad");
    if (start != OpenStart::Opened)
        return start == OpenStart::Emptied ? TRUE : FALSE;
    m_nHeadSize = 32;
    m_nRecordSize = 32;
    BuildIndex(continueFlag);
    return TRUE;
}

bool CKeyedRecordFile::ReadAt(int64_t position, void* buffer, size_t size)
{
    if (!m_pFile || position < 0 || position + static_cast<int64_t>(size) > m_nFileLength)
        return false;
    try {
        m_pFile->Seek(position, CFile::begin);
        return m_pFile->Read(buffer, static_cast<UINT>(size)) == size;
    } catch (const CException&) {
        return false;
    }
}

uint32_t CKeyedRecordFile::WordAt(int64_t position)
{
    if (position < 0 || position + 4 > m_nFileLength)
        return KEYED_BLOCK_MARKER;
    // Refills from the wanted word on when the cache does not hold all four of its bytes. With
    // bytes 0 to 65535 cached, position 65534 reloads from 65534; a forward scan thus reads the
    // file about once per 64 KB.
    if (m_nCacheStart < 0 || position < m_nCacheStart ||
        position + 4 > m_nCacheStart + static_cast<int64_t>(m_cache.size())) {
        int64_t size = std::min(kCacheSize, m_nFileLength - position);
        m_cache.resize(static_cast<size_t>(size));
        if (!ReadAt(position, m_cache.data(), m_cache.size())) {
            m_nCacheStart = -1;
            return KEYED_BLOCK_MARKER;
        }
        m_nCacheStart = position;
    }
    uint32_t word;
    std::memcpy(&word, m_cache.data() + (position - m_nCacheStart), 4);
    return word;
}

void CKeyedRecordFile::BuildIndex(BOOL* continueFlag)
{
    int64_t position = 0;
    while (position + 4 <= m_nFileLength && WordAt(position) != KEYED_BLOCK_MARKER)
        position += 4;
    const HWND window = GetInstallationWindow();
    const auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); };
    SendInstallProgress(window, INSTALL_STEP, clamp32(m_nFileLength), 0);
    // ReadContinueFlag gives 0 for null, so a missing flag is tested first; otherwise indexing
    // without a flag would end at once.
    while (position < m_nFileLength && (!continueFlag || ReadContinueFlag(continueFlag))) {
        const int64_t start = position;
        const int64_t size = NextBlockSize(position);
        StockCode code{};
        const int64_t end = start + m_nHeadSize + size;
        // A block counts only if the position moved forward, its key parses and its data ends at
        // another marker or at the end of the file, where WordAt also reports a marker. The
        // forward test keeps an overriding NextBlockSize from looping here for ever. Blocks
        // indexed before a bad one stay in the map.
        if (size < 0 || end > m_nFileLength || position <= start || !ParseStockKey(start, &code) ||
            WordAt(start) != KEYED_BLOCK_MARKER || WordAt(end) != KEYED_BLOCK_MARKER)
            break;
        m_index.try_emplace(CodeKey(code), BlockPlace{start, size});
        SendInstallProgress(window, INSTALL_STEP, clamp32(m_nFileLength), clamp32(position));
    }
}

// Walks record by record, so a marker is looked for only at record starts. With a 32-byte head,
// 32-byte records and the next marker at 128, a block at 0 is tested at 64, 96 and 128, giving 128
// - 0 - 32 = 96 bytes, three records. A block cut off inside its head gives a negative size, which
// BuildIndex rejects.
int64_t CKeyedRecordFile::NextBlockSize(int64_t& position)
{
    const int64_t start = position;
    int64_t at = start + m_nHeadSize + m_nRecordSize;  // the first record's word is never a marker
    while (at < m_nFileLength && WordAt(at) != KEYED_BLOCK_MARKER)
        at += m_nRecordSize;
    at = std::min(at, m_nFileLength);
    position = at;
    return at - start - m_nHeadSize;
}

int CKeyedRecordFile::ParseStockKey(int64_t position, StockCode* code)
{
    char head[32];
    if (!code || !ReadAt(position, head, sizeof(head)))
        return 0;
    CString key(std::string(head + 4, strnlen(head + 4, 8)));
    key.TrimRight(' ');
    key.MakeUpper();
    uint16_t market = 0;
    if (key.Left(2) == "SH")
        market = 0x1100;
    else if (key.Left(2) == "SZ")
        market = 0x1200;
    else
        return 0;
    CString number = key.Mid(2);
    // Short SZ keys are filled up: "SZ0001  " is trimmed to SZ0001, and its number 0001 becomes
    // 000001.
    if (market == 0x1200 && number.GetLength() <= 5)
        number = "00" + number;
    code->Set(market, number);
    return 1;
}

const uint8_t* CKeyedRecordFile::ReadStockBlock(const StockCode* code, int* length)
{
    static std::vector<uint8_t> buffer;
    if (length)
        *length = 0;
    if (!code)
        return nullptr;
    auto it = m_index.find(CodeKey(*code));
    if (it == m_index.end() || it->second.m_nSize <= 0 || it->second.m_nSize > INT32_MAX)
        return nullptr;
    buffer.resize(static_cast<size_t>(it->second.m_nSize));
    if (!ReadAt(it->second.m_nOffset + m_nHeadSize, buffer.data(), buffer.size()))
        return nullptr;
    if (length)
        *length = static_cast<int>(buffer.size());
    return buffer.data();
}

KLineBuffer* CKeyedRecordFile::ReadDayRecords(const uint8_t* request, int unit)
{
    static KLineBuffer records;
    if (!request)
        return nullptr;
    StockCode code;
    std::memcpy(&code, request + 20, sizeof(code));
    int length = 0;
    const uint8_t* block = ReadStockBlock(&code, &length);
    const int n = length / 32;
    if (!block || n <= 0 || !records.Resize(n))
        return nullptr;
    // Prices are scaled and then truncated: 12.5 with unit 1000 gives 12500. The volume is not
    // scaled.
    const double scale = unit <= 0 ? 1 : unit;
    const bool index = IsIndexType(code.m_wMarket);
    for (int i = 0; i < n; ++i) {
        const uint8_t* in = block + 32 * i;
        uint32_t time;
        float f[6];
        std::memcpy(&time, in, 4);
        std::memcpy(f, in + 4, sizeof(f));
        KLineRecord& r = records.m_pRecords[i];
        r.m_nDate = TimeToYYYYMMDD(time);
        r.m_nOpen = TruncFloat(f[0] * scale);
        r.m_nHigh = TruncFloat(f[1] * scale);
        r.m_nLow = TruncFloat(f[2] * scale);
        r.m_nClose = TruncFloat(f[3] * scale);
        r.m_nVolume = TruncFloat(f[4]);
        // For index codes the four bytes are already an s32, so they are copied bit for bit;
        // reading them as a float would yield a meaningless amount.
        if (index)
            std::memcpy(&r.m_nAmount, in + 24, 4);
        else
            r.m_nAmount = TruncFloat(f[5]);
    }
    return &records;
}

const uint8_t* CKeyedRecordFile::ReadBlockItems(const StockCode* code, int* count)
{
    static std::vector<uint8_t> items;
    if (count)
        *count = 0;
    int length = 0;
    const uint8_t* block = ReadStockBlock(code, &length);
    const int n = length / 32;
    if (!block || n <= 0)
        return nullptr;
    // The 30 bytes are 4 of date, 24 copied and 2 left at the zeros written here.
    items.assign(static_cast<size_t>(n) * 30, 0);
    for (int i = 0; i < n; ++i) {
        uint32_t time;
        std::memcpy(&time, block + 32 * i, 4);
        int32_t date = TimeToYYYYMMDD(time);
        std::memcpy(items.data() + 30 * i, &date, 4);
        std::memcpy(items.data() + 30 * i + 4, block + 32 * i + 4, 24);
    }
    if (count)
        *count = n;
    return items.data();
}
