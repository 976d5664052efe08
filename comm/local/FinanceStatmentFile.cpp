/*
 * Replaces the stored finance statements with those of one chosen file. InstallFile checks the
 * header and size, deletes the old folder, resets the saved stamp and passes the records one at a
 * time to InstallRecords. That method gets the stock's file from OpenFile and either appends the
 * record or overwrites the last one. The opened files stay in a map shared by these methods until
 * CloseAll, so a stock that recurs is not reopened.
 */
#include "comm/local/FinanceStatmentFile.h"
#include "platform/base/ShownPath.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "comm/local/InfoServiceParts.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"

namespace {

constexpr const char* kModule = "QKTools";
constexpr const char* kSource = ".\\FinanceStatmentFile";
constexpr int kRecordSize = sizeof(FinanceStatementRecord);

CString ProfilePath() { return GetFolderPath(FOLDER_SETTING) + "LumoStar.ini"; }

void LogFileError(int line, const CFileException& e)
{
    CString text;
    text.Format("File:%s, cause:%d, Oserror:%d", ShownPath(e.m_strFileName).GetString(), e.m_cause,
                static_cast<int>(e.m_lOsError));
    WriteErrorLog(kModule, kSource, line, text);
}

// A statement is empty when all 118 values lie within 0.0005 of zero. The negated comparisons make
// a NaN count as zero too.
bool IsEmptyStatement(const FinanceStatementRecord& r)
{
    float values[118];
    std::memcpy(values, r.m_fValues, sizeof(values));  // the record is packed
    return std::all_of(std::begin(values), std::end(values),
                       [](float v) { return !(v < -0.0005f) && !(v > 0.0005f); });
}

}  // namespace

FinanceStatmentFile::~FinanceStatmentFile() { CloseAll(); }

CString FinanceStatmentFile::GetFilePath(const char* code)
{
    CString folder = GetFolderPath(FOLDER_FINANCIAL);
    return code ? folder + code + ".dat" : folder;
}

int32_t FinanceStatmentFile::ReadLastUpdate() { return ReadIniIntOr("LastUpdated", "hisfinance.dat", 0, ProfilePath()); }

void FinanceStatmentFile::WriteLastUpdate(int32_t stamp) { WriteIniInt("LastUpdated", "hisfinance.dat", stamp, ProfilePath()); }

int FinanceStatmentFile::OpenFile(const char* code, CFile** out)
{
    *out = nullptr;
    // The code names a file: only a plain file name may, so a record can
    // never reach outside the finance folder.
    if (!code || !code[0] || !IsPlainFileName(code))
        return 0;
    try {
        // CloseAll drops the whole map, so it is made anew here and the object can be used again.
        if (!m_pFiles)
            m_pFiles = std::make_unique<std::map<std::string, std::unique_ptr<CFile>>>();
        auto it = m_pFiles->find(code);
        if (it != m_pFiles->end()) {
            *out = it->second.get();
            return 1;
        }
        auto file = std::make_unique<CFile>();
        // modeNoTruncate keeps the records of an existing file, which modeCreate alone would wipe.
        // A failed open leaves no entry in the map, so the next call tries again.
        if (!file->Open(GetFilePath(code), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite |
                                               CFile::typeBinary | CFile::shareDenyNone))
            return 0;
        *out = file.get();
        // The map takes ownership; the pointer handed out stays valid until CloseAll. If the
        // insertion throws, the file is destroyed and the out pointer is reset to null below.
        m_pFiles->emplace(code, std::move(file));
        return 1;
    } catch (const CFileException& e) {
        LogFileError(88, e);
    } catch (const CMemoryException&) {
        WriteErrorLog(kModule, kSource, 92, "MemoryException");
    } catch (const std::bad_alloc&) {
        WriteErrorLog(kModule, kSource, 92, "MemoryException");
    }
    *out = nullptr;
    return 0;
}

int FinanceStatmentFile::CloseAll()
{
    if (!m_pFiles)
        return 1;
    // Each file has its own try, so one that fails to close is aborted and the others are still
    // closed.
    for (auto& [code, file] : *m_pFiles) {
        try {
            file->Close();
        } catch (const CFileException&) {
            file->Abort();
        }
    }
    m_pFiles.reset();
    return 1;
}

int FinanceStatmentFile::InstallRecords(const FinanceStatementRecord* records, int16_t count)
{
    if (!records || count <= 0)
        return 0;
    try {
        const int32_t last = ReadLastUpdate();
        int32_t newest = last;
        for (int i = 0; i < count; ++i) {
            const FinanceStatementRecord& record = records[i];
            // The seventh byte stays zero and terminates a code that fills all six.
            char code[7] = {};
            std::memcpy(code, record.m_szCode, 6);
            CFile* file = nullptr;
            // This also drops records whose code is empty, since OpenFile refuses them. Opening
            // creates the file, so a stock with nothing but empty statements still gets one of
            // length 0.
            if (!OpenFile(code, &file))
                continue;
            if (IsEmptyStatement(record))
                continue;
            uint64_t length = file->GetLength();
            uint64_t place = length;
            // Without this test, a file shorter than one record would make the unsigned
            // subtraction below wrap around.
            if (length >= static_cast<uint64_t>(kRecordSize)) {
                // With 972 bytes stored, 972 / 486 - 1 = 1, so the last record starts at 486. The
                // same report key with a newer stamp overwrites it there; a different key is
                // appended at 972. Only this last record is compared, so a key found further up
                // does not prevent an append.
                uint64_t lastAt = (length / kRecordSize - 1) * kRecordSize;
                FinanceStatementRecord stored{};
                file->Seek(static_cast<LONGLONG>(lastAt), CFile::begin);
                if (file->Read(&stored, kRecordSize) == static_cast<UINT>(kRecordSize) &&
                    stored.m_nReportKey == record.m_nReportKey) {
                    if (stored.m_nUpdateStamp >= record.m_nUpdateStamp)
                        continue;  // the same report, not newer
                    place = lastAt;
                }
            }
            // std::max takes references, and a member of the packed record may be unaligned, so
            // the stamp is copied first.
            const int32_t stamp = record.m_nUpdateStamp;
            newest = std::max(newest, stamp);
            file->Seek(static_cast<LONGLONG>(place), CFile::begin);
            file->Write(&record, kRecordSize);
        }
        // The saved stamp only ever rises here. An exception skips this step and leaves the old
        // value in the profile.
        if (newest != last)
            WriteLastUpdate(newest);
        return 1;
    } catch (const CFileException& e) {
        LogFileError(494, e);
    } catch (const CMemoryException&) {
        WriteErrorLog(kModule, kSource, 499, "MemoryException");
    } catch (const std::bad_alloc&) {
        WriteErrorLog(kModule, kSource, 499, "MemoryException");
    }
    return 0;
}

CString FinanceStatmentFile::InstallFile(const InstallRequest& request, const int32_t* continueFlag)
{
    CFile source;
    if (!source.Open(request.m_strPath, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return "无法打开指定的文件，请确定文件是否存在或是否有足够的访问权限！";
    CString folder = GetFilePath(nullptr);
    CString result;
    try {
        uint32_t header[4] = {};
        // This leaves the file position at byte 16, where the first record starts, so the loop
        // below needs no seek.
        UINT got = source.Read(header, sizeof(header));
        const uint32_t type = header[0];
        const uint32_t version = header[2];
        // A file shorter than its header holds no record.
        if (got == sizeof(header) && type != FINANCE_STATEMENT_FILE_TYPE && version != FINANCE_STATEMENT_VERSION) {
            result.Format("试图安装错误类型(或版本)的数据文件,\t\t\t\t\t\t\t\t  失败!\r\n文件类型:%d 版本:%d",
                          static_cast<int>(type), static_cast<int>(version));
            return result;
        }
        const uint64_t length = source.GetLength();
        if (got < sizeof(header) || length < FINANCE_STATEMENT_HEADER_SIZE + static_cast<uint64_t>(kRecordSize))
            return "试图安装没有数据的文件,失败!";
        // A partial record at the end is ignored: 1574 bytes give (1574 - 16) / 486 = 3 records
        // and a total of 1458.
        const int64_t n = static_cast<int64_t>((length - FINANCE_STATEMENT_HEADER_SIZE) / kRecordSize);
        const int64_t total = n * kRecordSize;

        // Comes after the checks, so a file rejected by them leaves the earlier data in place, and
        // before any stock file is opened by the loop.
        DeleteFolderTree(folder);
        folder = GetFilePath(nullptr);  // created again
        // The old stamp belongs to deleted data. If it stayed, a file with older stamps could not
        // replace it, as InstallRecords only raises the value.
        WriteLastUpdate(0);

        int64_t offset = 0;
        for (; offset < total; offset += kRecordSize) {
            // Progress is counted in bytes and capped at INT32_MAX because the message carries
            // 32-bit numbers.
            SendInstallProgress(request.m_hWnd, INSTALL_STEP, static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)),
                                static_cast<int32_t>(std::min<int64_t>(offset, INT32_MAX)));
            if (continueFlag && ReadContinueFlag(continueFlag) == 0)
                break;
            FinanceStatementRecord record;
            if (source.Read(&record, kRecordSize) != static_cast<UINT>(kRecordSize))
                break;
            // The offset advances even when the record is skipped, so the count in the report is
            // of records processed.
            InstallRecords(&record, 1);
        }
        // True when the loop was left early, by a stop or a short read. Leaving at offset 1458
        // means 1458 / 486 = 3 records were processed.
        if (offset < total) {
            const int64_t k = offset / kRecordSize;
            if (k > 0)
                result.Format("被用户强制终止,但已成功安装了%d个数据,请到%s查看安装结果\r\n\r\n", static_cast<int>(k),
                              folder.GetString());
            else
                result = "被用户强制终止, 没有安装任何数据!";
            CloseAll();
            return result;
        }
        CloseAll();
        result.Format("成功安装了%d个数据,请到%s查看安装结果", static_cast<int>(n), folder.GetString());
        source.Close();
        // The loop last reported one record short of the total, so this brings the progress to its
        // end.
        SendInstallProgress(request.m_hWnd, INSTALL_STEP, static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)),
                            static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
        return result;
    } catch (const CFileException& e) {
        LogFileError(337, e);
    } catch (const CMemoryException&) {
        WriteErrorLog(kModule, kSource, 342, "MemoryException");
    } catch (const std::bad_alloc&) {
        WriteErrorLog(kModule, kSource, 342, "MemoryException");
    }
    // Records filed before the exception stay on disk; only the open files are released.
    CloseAll();
    return "安装失败！";
}
