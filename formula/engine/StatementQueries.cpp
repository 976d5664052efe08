/*
 * Answers queries for one statement item of a stock or of a block's mean. A query gets the records
 * into the source's statement buffer, turns the item text into an id, and fills the result's
 * series either by matching the dates of another series or with one element per record in a range.
 * Stock and block queries share that one buffer, so each can displace what the other loaded; the
 * buffer's key tells them apart. Values travel only through the result object, while the return
 * value is the series marker in every case.
 */
#include "formula/engine/StatementQueries.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "core/BlockFiles.h"
#include "core/DataBuffer.h"
#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExprResult.h"
#include "formula/engine/StatementBuffer.h"
#include "platform/base/File.h"

namespace {

// Where the run log says an error arose.
constexpr const char* kReaderModule = "QKTools";
constexpr const char* kReaderFile = "FinanceStatmentFile";
// These line numbers are handed to the run log as they stand and do not follow the positions of
// the code below.
constexpr int kReaderFileLine = 562;
constexpr int kReaderMemoryLine = 567;
constexpr const char* kQueryModule = "FormulaBase";
constexpr const char* kQueryFile = "QKDataSource";
constexpr int kUnknownItemLine = 992;
constexpr int kBlockUnknownItemLine = 1103;
constexpr int kBlockFileLine = 1190;
constexpr int kBlockMemoryLine = 1195;

void LogFileError(const char* module, const char* file, int line, const CFileException& e)
{
    CString description;
    description.Format("File:%s, cause:%d, Oserror:%d", e.m_strFileName.GetString(), e.m_cause,
                       static_cast<int>(e.m_lOsError));
    WriteErrorLog(module, file, line, description.GetString());
}

void LogUnknownItem(const CString& item, int line)
{
    const CString description = item + ":Cann't know ID!";
    WriteErrorLog(kQueryModule, kQueryFile, line, description.GetString());
}

// The six code characters of the source's own stock.
CString OwnCode(CQKDataSource& source)
{
    const OneStockRequest* request = source.GetRequest();
    // Without a request the code is empty, and ReadStatementFile then answers 0.
    if (!request)
        return CString();
    CString code = request->stock.GetCode();
    code.TrimRight();
    return code;
}

// Reads exactly count bytes; false when the file ends first.
bool ReadFully(CFile& file, uint8_t* data, uint64_t count)
{
    uint64_t done = 0;
    while (done < count) {
        // The length is 64 bits wide but Read takes a UINT, so large files are read in pieces of
        // at most 1 GiB.
        const auto chunk = static_cast<UINT>(std::min<uint64_t>(count - done, 1u << 30));
        const UINT got = file.Read(data + done, chunk);
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

// Element i of the result gets the record's report date in a fresh
// attachment and the item's value.
void FillElement(ExprResult* result, int32_t i, const uint8_t* record, int32_t id)
{
    // Indexes outside the series are skipped silently, so callers need not check that SetSize gave
    // them the room.
    if (!result->series || i < 0 || i >= result->count)
        return;
    CalcValue& element = result->series[i];
    // The value below is stored even when no attachment could be had; the element then just lacks
    // its date.
    if (CalcExtra* extra = element.ResetExtra(nullptr, true))
        extra->value = StatementBuffer::DateOf(record);
    element.value = GetStatementItem(record, id).value;
}

bool HasDateSeries(const ExprResult* dates)
{
    return dates && dates->series && dates->count >= 1;
}

// The date an element of a date series asks for: its attachment's value as
// a whole date, moved by whole years; false without an attachment.
bool TargetDate(const CalcValue& element, int32_t years, int32_t& date)
{
    if (!element.extra || std::isnan(element.extra->value))
        return false;
    // Dates are YYYYMMDD numbers, so one year is 10000: 20200331 with years = -1 becomes 20190331.
    // Month and day are left as they are.
    const double shifted = std::trunc(element.extra->value) + static_cast<double>(years) * 10000.0;
    // The cast below is defined only for values that fit an int32_t. Written as a negated test,
    // the check also turns away anything that does not compare, besides infinities.
    if (!(shifted > -2147483649.0 && shifted < 2147483648.0))
        return false;
    date = static_cast<int32_t>(shifted);
    return true;
}

// Date-series mode: every element of dates with an attachment is looked up
// in the buffer by its date.
void FillByDates(const StatementBuffer& buffer, const ExprResult* dates, int32_t years, int32_t id,
                 ExprResult* result)
{
    for (int32_t i = 0; i < dates->count; ++i) {
        int32_t target = 0;
        if (!TargetDate(dates->series[i], years, target))
            continue;
        // The exact search relies on the buffer being sorted. An element without a matching record
        // keeps the invalid value the caller filled the series with.
        const int32_t found = buffer.Find(target, 0, -1, false, true);
        if (found >= 0)
            FillElement(result, i, buffer.At(found), id);
    }
}

// Range mode: one element per record of the range.
void FillByRange(const StatementBuffer& buffer, int32_t from, int32_t to, int32_t id, ExprResult* result)
{
    int32_t first = 0;
    int32_t end = 0;
    buffer.FindRange(from, to, first, end);
    // For an empty range no series is created, so the result stays as FreeSeries left it.
    if (first < 0 || first >= end)
        return;
    result->SetSize(end - first, CalcValue(kInvalidValue));
    for (int32_t k = 0; k < end - first; ++k)
        FillElement(result, k, buffer.At(first + k), id);
}

}  // namespace

CalcValue GetStatementItem(const uint8_t* record, int32_t id)
{
    if (!record)
        return CalcValue(kNoValue);
    // The items take ids 50000 to 50117, and the date id 50118 follows directly, so the item text
    // "118" asks for the report date.
    if (id >= kStatementItemBase && id < kStatementItemBase + kStatementItemCount)
        return CalcValue(static_cast<double>(StatementBuffer::ItemOf(record, id - kStatementItemBase)));
    if (id == kStatementDateItem)
        return CalcValue(static_cast<double>(StatementBuffer::DateOf(record)));
    return CalcValue(kNoValue);
}

int32_t FinanceItemId(const CString& item)
{
    // The host's map of item names is never given (the host leaves that
    // link empty), so only numbers name items.
    CString text = item;
    text.Trim();
    const std::string& s = text.str();
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0])))
        return -1;
    // Reading stops at the first character that is not a digit, so "12abc" gives 12 and id 50012.
    // The limit inside the loop ends long digit strings before the sum could overflow.
    int64_t value = 0;
    for (char ch : s) {
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            break;
        value = value * 10 + (ch - '0');
        if (value > 1000000)
            return -1;
    }
    const int64_t id = value + kStatementItemBase;
    // Numbers up to 999 pass. An id such as 50200 is accepted here although GetStatementItem has
    // no value for it, so such a query yields elements without a value instead of a log entry.
    return id <= 50999 ? static_cast<int32_t>(id) : -1;
}

CString StatementFilePath(const CString& code)
{
    return GetFolderPath(FOLDER_FINANCIAL) + code + ".dat";
}

int ReadStatementFile(const CString& code, StatementBuffer* buffer)
{
    if (code.IsEmpty() || !buffer)
        return 0;
    std::string name = code.str();
    // The "003" codes share the statements of their "600" counterparts.
    if (name.size() >= 3 && name.compare(0, 3, "003") == 0) {
        // The middle character is already 0, so two assignments suffice: "003123" becomes
        // "600123".
        name[0] = '6';
        name[2] = '0';
    }
    // Emptying the buffer before the file is opened means a missing or refused file leaves no
    // records of the previous stock behind. The key is not touched; that is left to the callers.
    buffer->Free();
    const CString path = StatementFilePath(CString(name.c_str()));
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
            return 0;
        const ULONGLONG length = file.GetLength();
        // A length of 972 is two records; 1000 leaves a remainder of 28 and is refused, so no
        // partial record gets in.
        if (length < 1 || length % kStatementRecordSize != 0)
            return 0;
        buffer->Resize(static_cast<int64_t>(length));
        if (!ReadFully(file, buffer->Data(), length)) {
            // The file shrank while it was read: what is there is not whole.
            buffer->Free();
            return 0;
        }
        // The searches by date bisect, so the file's own order is not relied on.
        buffer->Sort();
        return 1;
    } catch (const CFileException& e) {
        buffer->Free();
        LogFileError(kReaderModule, kReaderFile, kReaderFileLine, e);
    } catch (const std::bad_alloc&) {
        buffer->Free();
        WriteErrorLog(kReaderModule, kReaderFile, kReaderMemoryLine, "MemoryException");
    } catch (const CMemoryException&) {
        buffer->Free();
        WriteErrorLog(kReaderModule, kReaderFile, kReaderMemoryLine, "MemoryException");
    }
    return 0;
}

int LoadStatements(CQKDataSource& source, const CString& code, StatementBuffer* buffer)
{
    // An empty code and a null buffer are replaced independently of each other.
    return ReadStatementFile(code.IsEmpty() ? OwnCode(source) : code,
                             buffer ? buffer : &source.GetStatementBuffer());
}

int32_t LoadBlockStatements(const CString& block, int32_t from, int32_t to, StatementBuffer* buffer, int32_t)
{
    if (!buffer)
        return 0;
    // A kept buffer may hold 0 records: when no member had data, the key is still set at the end,
    // and the files are not read again for the same request.
    if (buffer->HasKey(from, to, block))
        return buffer->Count();
    // Emptied, the buffer no longer holds what its key says, whatever the
    // loading below finds.
    buffer->Free();
    // The key returns only after the whole mean is done, so an early return or an exception on the
    // way cannot leave a half-built buffer that looks finished.
    buffer->ClearKey();

    std::vector<CString> members;
    {
        GlobalBuffer codes;
        const int count = ReadBlockCodes(codes, block.GetString());
        // The codes are copied out while the memory is locked, so it can be unlocked and freed
        // before any statement file is read. If locking fails, records is null and the member list
        // stays empty.
        const auto* records = count > 0 ? static_cast<const StockCode*>(LockMovableMemory(codes.handle)) : nullptr;
        for (int i = 0; records && i < count; ++i) {
            CString code = records[i].GetCode();
            code.TrimRight();
            members.push_back(code);
        }
        if (records)
            UnlockMovableMemory(codes.handle);
        codes.Free();
    }
    if (members.empty())
        return 0;

    std::map<int32_t, int32_t> membersOfDate;
    for (const CString& code : members) {
        StatementBuffer own;
        ReadStatementFile(code, &own);
        // A missing file, another stock's file or one with impossible dates
        // adds nothing.
        if (own.NeedsReload(code))
            continue;
        int32_t first = 0;
        int32_t end = 0;
        // For (-1, -1) this picks each member's own last record. Members may have reported last on
        // different dates, so the buffer can then hold several dates.
        own.FindRange(from, to, first, end);
        // When a member lacks the single date asked for, FindRange gives first = -1 and end = 0,
        // and the loop does not run.
        for (int32_t k = std::max(first, 0); k < end; ++k) {
            const uint8_t* record = own.At(k);
            const int32_t date = StatementBuffer::DateOf(record);
            // Records are appended in the order the members supply them, so the buffer is unsorted
            // until the end and only the linear search is valid here.
            const int32_t found = buffer->Find(date, 0, -1, false, false);
            if (found < 0) {
                // The first record of a date is copied whole and becomes the running sum, so the
                // mean keeps that member's code and update stamp.
                buffer->Append(record, kStatementRecordSize);
            } else {
                // The pointer is fetched anew for each record because Append may move the buffer's
                // storage.
                uint8_t* sum = buffer->At(found);
                for (int32_t n = 0; n < kStatementItemCount; ++n)
                    StatementBuffer::SetItem(sum, n, StatementBuffer::ItemOf(sum, n) + StatementBuffer::ItemOf(record, n));
            }
            // Counts what went into each date's sum, so a member without that date does not pull
            // the mean down.
            ++membersOfDate[date];
        }
    }
    for (int32_t i = 0; i < buffer->Count(); ++i) {
        uint8_t* record = buffer->At(i);
        // With three members of which two report a date, values 2 and 4 give 6 / 2 = 3. The count
        // is at least 1, as each record in the buffer was counted when it was appended.
        const auto count = static_cast<float>(membersOfDate[StatementBuffer::DateOf(record)]);
        for (int32_t n = 0; n < kStatementItemCount; ++n)
            StatementBuffer::SetItem(record, n, StatementBuffer::ItemOf(record, n) / count);
    }
    buffer->Sort();
    buffer->SetKey(from, to, block);
    return buffer->Count();
}

double QueryStatementItem(CQKDataSource& source, const CString& item, const CString& code, int32_t from,
                          int32_t to, const ExprResult* dates, int32_t years, ExprResult* result)
{
    if (!result)
        return kSeriesMarker;
    result->FreeSeries();
    const CString stock = code.IsEmpty() ? OwnCode(source) : code;
    StatementBuffer& own = source.GetStatementBuffer();
    // A buffer that holds a block mean is never taken for a stock's own
    // records, even when its first record carries that stock's code.
    const bool holdsOwnRecords = own.HasKey(-2, -2, CString());
    own.SetKey(-2, -2, CString());
    // Loading is skipped when the buffer already holds this stock's records, so several items of
    // one stock need only one file read.
    if ((!holdsOwnRecords || own.NeedsReload(stock)) && !LoadStatements(source, stock, &own))
        return kSeriesMarker;
    const int32_t id = FinanceItemId(item);
    if (id == -1) {
        LogUnknownItem(item, kUnknownItemLine);
        return kSeriesMarker;
    }
    if (HasDateSeries(dates)) {
        result->SetSize(dates->count, CalcValue(kInvalidValue));
        FillByDates(own, dates, years, id, result);
    } else {
        FillByRange(own, from, to, id, result);
    }
    return kSeriesMarker;
}

double QueryBlockStatementItem(CQKDataSource& source, const CString& item, const CString& block, int32_t from,
                               int32_t to, const ExprResult* dates, int32_t years, ExprResult* result,
                               int32_t option)
{
    if (!result)
        return kSeriesMarker;
    result->FreeSeries();
    // Checked before any loading, so an unknown item leaves the shared buffer and its key
    // unchanged.
    const int32_t id = FinanceItemId(item);
    if (id == -1) {
        LogUnknownItem(item, kBlockUnknownItemLine);
        return kSeriesMarker;
    }
    StatementBuffer& own = source.GetStatementBuffer();
    try {
        if (HasDateSeries(dates)) {
            result->SetSize(dates->count, CalcValue(kInvalidValue));
            int32_t first = 0;
            int32_t last = 0;
            // Only the first and last elements set the range to load, so the dates must ascend and
            // both ends need an attachment; otherwise the series keeps its invalid values. For
            // dates 20200331 to 20211231 and years = -1, the mean is built for 20190331 to
            // 20201231.
            if (TargetDate(dates->series[0], years, first) && TargetDate(dates->series[dates->count - 1], years, last) &&
                LoadBlockStatements(block, first, last, &own, option) != 0)
                FillByDates(own, dates, years, id, result);
        } else {
            LoadBlockStatements(block, from, to, &own, option);
            // The range is applied again to the finished mean. For (-1, -1) this leaves just the
            // latest date among the members' last records, averaged over those that have it.
            FillByRange(own, from, to, id, result);
        }
    } catch (const CFileException& e) {
        // File and memory errors of the single members are handled in ReadStatementFile; these
        // handlers cover the rest, such as the growth of the block buffer or of the result. The
        // marker is returned all the same.
        LogFileError(kQueryModule, kQueryFile, kBlockFileLine, e);
    } catch (const std::bad_alloc&) {
        WriteErrorLog(kQueryModule, kQueryFile, kBlockMemoryLine, "MemoryException");
    } catch (const CMemoryException&) {
        WriteErrorLog(kQueryModule, kQueryFile, kBlockMemoryLine, "MemoryException");
    }
    return kSeriesMarker;
}
