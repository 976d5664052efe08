/*
 * Keeps one file of 24-byte records per market for the current trading day. The date comes from
 * the market table and the folder from the after-close root, and the 16-byte header ties a file's
 * content to that date. Writing goes through OpenMassDataFile, which empties a file whose header
 * does not match before records are appended, while ReadMassData checks the same header and
 * changes nothing. File exceptions are logged and come back as FALSE.
 */
#include "comm/local/MassDataFile.h"

#include <cstring>

#include "comm/local/LocalDataRoots.h"
#include "comm/local/MarketFolderName.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "platform/base/ShownPath.h"

namespace {

constexpr const char* kSource = "MassDataFile";

void LogFileError(int line, const CString& path, const CFileException& e)
{
    CString text;
    text.Format("File:%s, cause:%d, Oserror:%d", ShownPath(path).GetString(), e.m_cause, static_cast<int>(e.m_lOsError));
    WriteErrorLog(MODULE_DISK, kSource, line, text);
}

bool TradeDateOf(uint16_t marketType, int32_t& date)
{
    // Records carry their stocks' full types; the market is the type
    // without its sub-market.
    CMarketData* market = GetMarketInfoByType(marketType);
    if (!market)
        return false;
    date = market->m_nTradeDate;
    return true;
}

// Format, date and the fixed year must all match; m_nZero is not looked at. A file started on
// 20240102 is therefore stale once the market's trade date is 20240103.
bool IsCurrent(const MassDataHeader& header, int32_t date)
{
    return header.m_nFormat == MASS_DATA_FORMAT && header.m_nDate == date && header.m_nYear == 2003;
}

}  // namespace

CString GetMassDataPath(uint16_t marketType, int kind)
{
    CString root = GetAfterCloseRoot();
    if (root.IsEmpty())
        return CString();
    CString folder = root + GetMarketFolderName(marketType);
    // Strips trailing blanks and separators so that the text appended next puts exactly one
    // backslash before OTHER, however the folder name ends.
    folder.TrimRight(" /\\");
    folder += "\\OTHER\\";
    // Asking for a path creates the folder, even when the caller only wants to read.
    CreateFolderPath(folder, TRUE);
    CString name;
    if (kind == 0x0901)
        name = "901.MSS";
    else if (kind == 0x0205)
        name.Format("%X.GEN", static_cast<unsigned>(marketType));
    return folder + name;
}

BOOL OpenMassDataFile(CFile& file, uint16_t marketType, BOOL restart)
{
    int32_t date = 0;
    if (!TradeDateOf(marketType, date))
        return FALSE;
    CString path = GetMassDataPath(marketType, 0x0901);
    if (path.IsEmpty())
        return FALSE;
    CFileException error;
    // modeNoTruncate keeps an existing file's content. Without it modeCreate would empty the file
    // on every open, and the header check below would have nothing to compare.
    if (!file.Open(path, CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::typeBinary |
                             CFile::shareDenyNone,
                   &error)) {
        LogFileError(__LINE__, path, error);
        return FALSE;
    }
    try {
        MassDataHeader header{};
        file.SeekToBegin();
        // A file just created is empty, so the read comes back short and it gets its header in the
        // same way as a stale one.
        bool whole = file.Read(&header, sizeof(header)) == sizeof(header);
        if (restart || !whole || !IsCurrent(header, date)) {
            // The old records must go before the new header is written, or they would pass as
            // records of the new date.
            file.SetLength(0);
            MassDataHeader fresh{MASS_DATA_FORMAT, date, 2003, 0};
            file.SeekToBegin();
            file.Write(&fresh, sizeof(fresh));
        }
        // The file is left open and positioned right after the header, so a caller that appends
        // has to seek to the end first.
        return TRUE;
    } catch (const CFileException& e) {
        LogFileError(__LINE__, path, e);
    }
    file.Abort();
    return FALSE;
}

BOOL ReadMassData(std::vector<uint8_t>& out, uint16_t marketType)
{
    out.clear();
    int32_t date = 0;
    if (!TradeDateOf(marketType, date))
        return FALSE;
    CString path = GetMassDataPath(marketType, 0x0901);
    CFile file;
    if (path.IsEmpty() || !file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return FALSE;
    try {
        MassDataHeader header{};
        if (file.Read(&header, sizeof(header)) != sizeof(header) || !IsCurrent(header, date))
            return FALSE;
        ULONGLONG length = file.GetLength();
        // A file that holds only its header counts as having no data.
        if (length <= sizeof(header))
            return FALSE;
        out.resize(static_cast<size_t>(length - sizeof(header)));
        // Cuts the buffer to the bytes really read. The length is not rounded to whole records.
        out.resize(file.Read(out.data(), static_cast<UINT>(out.size())));
        return out.empty() ? FALSE : TRUE;
    } catch (const CFileException& e) {
        LogFileError(__LINE__, path, e);
    } catch (const std::bad_alloc&) {
        WriteErrorLog(MODULE_DISK, kSource, __LINE__, "MemoryException");
    }
    out.clear();
    return FALSE;
}

BOOL WriteMassData(const void* records, int count)
{
    if (!records || count <= 0)
        return FALSE;
    const auto* bytes = static_cast<const uint8_t*>(records);
    auto typeOf = [&](int i) {
        uint16_t type = 0;
        std::memcpy(&type, bytes + static_cast<size_t>(i) * MASS_DATA_RECORD_SIZE + 4, sizeof(type));
        return type;
    };
    int first = 0;
    // Types A, A, B give the runs 0-1 and 2. Records of one type have to lie together, because
    // each run restarts its file and a later run of the same type would replace the earlier one.
    while (first < count) {
        uint16_t type = typeOf(first);
        int end = first + 1;
        while (end < count && typeOf(end) == type)
            ++end;
        CFile file;
        // A failure here ends the whole store, but the files of earlier runs stay written.
        if (!OpenMassDataFile(file, type, TRUE))
            return FALSE;
        try {
            file.SeekToEnd();
            file.Write(bytes + static_cast<size_t>(first) * MASS_DATA_RECORD_SIZE,
                       static_cast<UINT>((end - first) * MASS_DATA_RECORD_SIZE));
            // Closed inside the try so that an error while closing is also logged and reported.
            file.Close();
        } catch (const CFileException& e) {
            LogFileError(__LINE__, file.GetFilePath(), e);
            file.Abort();
            return FALSE;
        }
        first = end;
    }
    return TRUE;
}
