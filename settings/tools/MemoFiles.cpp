/*
 * Builds the paths of a stock's memo files and turns its index from raw bytes into records and
 * back. Titles are GBK on disk and UTF-8 for callers, and are cut between characters. The state
 * byte is a mark for memory alone, so it is cleared on parsing and stored as 0. An id doubles as a
 * body file name, so a new one is checked against both the records and the folder.
 */
#include "settings/tools/MemoFiles.h"

#include <algorithm>
#include <cstring>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"

namespace {

// The GBK text cut to whole characters within the byte budget.
std::string CutGbk(const std::string& gbk, size_t budget)
{
    size_t at = 0;
    while (at < gbk.size()) {
        // A byte from 0x81 up leads a two-byte character. With a budget of 64, a pair that starts
        // at offset 63 is left out and the text ends at 63 bytes.
        const size_t width = static_cast<unsigned char>(gbk[at]) >= 0x81 && at + 1 < gbk.size() ? 2 : 1;
        if (at + width > budget)
            break;
        at += width;
    }
    return gbk.substr(0, at);
}

CString CodeText(const StockCode& code)
{
    // A code made of spaces alone becomes empty, which sends its memos to the folder "default".
    CString text = code.GetCode();
    text.TrimRight(' ');
    return text;
}

}  // namespace

CString MemoIndexRecord::Title() const
{
    // The length is bounded because a field filled to its last byte has no NUL.
    return CString(GbkToUtf8(std::string_view(title, strnlen(title, sizeof(title)))).c_str());
}

void MemoIndexRecord::SetTitle(const CString& utf8)
{
    // Clearing the whole field also supplies the NUL, as at most 64 of the 190 bytes are copied.
    std::memset(title, 0, sizeof(title));
    const std::string gbk = CutGbk(Utf8ToGbk(utf8.GetString()), MEMO_TITLE_BYTES);
    std::memcpy(title, gbk.data(), gbk.size());
}

CString MemoFolder(const StockCode& code)
{
    const CString text = CodeText(code);
    return GetFolderPath(FOLDER_MEMO) + (text.IsEmpty() ? CString("default") : text) + "\\";
}

CString MemoIndexPath(const StockCode& code)
{
    const CString text = CodeText(code);
    return MemoFolder(code) + (text.IsEmpty() ? CString("default") : text) + ".idx";
}

CString MemoBodyPath(const StockCode& code, int32_t id)
{
    CString name;
    name.Format("%d.cnt", id);
    return MemoFolder(code) + name;
}

std::vector<std::unique_ptr<MemoIndexRecord>> ParseMemoIndex(const uint8_t* bytes, size_t size)
{
    std::vector<std::unique_ptr<MemoIndexRecord>> records;
    // A tail shorter than a record is dropped: 700 bytes give two records and leave 30 unused.
    for (size_t at = 0; bytes && at + sizeof(MemoIndexRecord) <= size; at += sizeof(MemoIndexRecord)) {
        auto record = std::make_unique<MemoIndexRecord>();
        std::memcpy(record.get(), bytes + at, sizeof(MemoIndexRecord));
        record->state = 0;
        records.push_back(std::move(record));
    }
    return records;
}

bool ReadMemoIndexFile(const CString& path, std::vector<std::unique_ptr<MemoIndexRecord>>& records)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return false;
    try {
        std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
        const UINT read = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        for (auto& record : ParseMemoIndex(bytes.data(), read))
            records.push_back(std::move(record));
    } catch (const CException&) {
        return false;
    }
    return true;
}

bool WriteMemoIndexFile(const CString& path, const std::vector<MemoIndexRecord*>& records)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(records.size() * sizeof(MemoIndexRecord));
    for (const MemoIndexRecord* record : records) {
        // The 0 goes into a copy, because the caller's records must keep their marks until the
        // file is replaced.
        MemoIndexRecord stored = *record;
        stored.state = 0;
        const auto* raw = reinterpret_cast<const uint8_t*>(&stored);
        bytes.insert(bytes.end(), raw, raw + sizeof stored);
    }
    if (!ReplaceFileContent(path.GetString(), bytes))
        return false;
    // Saved only once the file holds them: a failed write leaves them marked
    // for the next save.
    for (MemoIndexRecord* record : records)
        record->state = 0;
    return true;
}

int32_t UniqueMemoId(const StockCode& code, const std::vector<const MemoIndexRecord*>& records, int32_t now)
{
    // Two memos made within one second would share a body file.
    for (int32_t id = now;; ++id) {
        // If a record has id 1000 and the folder holds 1001.cnt, a now of 1000 gives 1002. The
        // folder check keeps a body file that no record names from being overwritten.
        const bool used = std::any_of(records.begin(), records.end(),
                                      [id](const MemoIndexRecord* r) { return r && r->id == id; });
        if (!used && !PathFileExists(MemoBodyPath(code, id)))
            return id;
    }
}

CString MemoTitleFromBody(const CString& body)
{
    std::string gbk = Utf8ToGbk(body.GetString());
    // No trail byte of a GBK character equals CR, so the byte search cannot split one. A body that
    // begins with CR gives an empty title.
    if (const size_t cr = gbk.find('\r'); cr != std::string::npos)
        gbk.resize(cr);
    return CString(GbkToUtf8(CutGbk(gbk, MEMO_TITLE_BYTES)).c_str());
}
