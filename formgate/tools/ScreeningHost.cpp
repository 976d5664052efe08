/*
 * Carries screening requests between the dialogs and the host window, and keeps their settings and
 * results on disk. A dialog typically reads the profile into its request and ranges, completes the
 * request, and sends it to the owner or host window as a message whose code says what is wanted.
 * StockRangeList owns the ranges and exposes them as the raw pointer array the host expects. The
 * profile reader and writer share one text format and must change together. Results end up as a
 * block file of fixed-size stock codes.
 */
#include "formgate/tools/ScreeningHost.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/SplitString.h"
#include "core/StockInfo.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/window/WinUser.h"

namespace {

constexpr int32_t kBlockFileMagic = 888;

CString ProfileString(const char* key, const char* fallback)
{
    // The buffer limits a value to 2047 bytes plus the terminator; a longer one is cut off.
    char buffer[2048] = {};
    ::GetPrivateProfileStringA(kScreeningSection, key, fallback, buffer, sizeof buffer,
                               FormgateProfilePath().GetString());
    return CString(buffer);
}

CString WithSeparator(CString folder)
{
    // Either kind of slash at the end is accepted. An empty folder stays empty, because adding a
    // separator would turn it into the root of the drive.
    if (!folder.IsEmpty() && folder.Right(1) != "\\" && folder.Right(1) != "/")
        folder += "\\";
    return folder;
}

}  // namespace

HWND ScreeningHostWindow(HWND owner)
{
    // The owner may have been destroyed since the request was made, so its handle is tested before
    // use.
    if (owner && ::IsWindow(owner))
        return owner;
    return GetFormgateHostWindow();
}

HWND RequestOwnerWindow(int32_t owner)
{
    // Goes through uint32_t so that a handle with its top bit set is not sign-extended: 0x80001234
    // becomes 0x0000000080001234 on a 64-bit build, not 0xFFFFFFFF80001234.
    return owner ? reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(owner))) : nullptr;
}

LRESULT SendCompileData(HWND window, WPARAM code, LPARAM data)
{
    if (!window || !::IsWindow(window))
        return 0;
    // The call waits for the receiver, so data that points to a local object need only live until
    // it returns. A result of 0 does not tell a missing window from one that answered 0.
    return ::SendMessageA(window, GetFormulaMessages().compileData, code, data);
}

int32_t TodayDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so a tm_year of 100, a tm_mon of 0 and a tm_mday
    // of 5 give 20000105.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// Changes the caller's request itself: once completed, its date stays that day and is no longer 0
// on the next send.
void CompleteScreeningRequest(ScreeningRequest& request)
{
    if (request.date == 0)
        request.date = TodayDate();
    request.parameters = nullptr;
}

CStockInfo* HitStock(const ScreeningProgress* progress)
{
    return progress && progress->hit ? progress->hit->stock : nullptr;
}

// The index counts from 0, so a notice for index 0 reports one stock done. A null notice reports
// 0.
int ProgressDone(const ScreeningProgress* progress) { return progress ? progress->index + 1 : 0; }

int ProgressTotal(const ScreeningProgress* progress) { return progress ? progress->total : 0; }

void StockRangeList::Add(const CString& name, int32_t code)
{
    auto item = std::make_unique<StockRangeItem>();
    item->name = name;
    item->code = code;
    // The raw pointer stays valid when m_items grows, because the vector moves the owning pointers
    // and not the items. It ends with Clear.
    m_pointers.Add(item.get());
    m_items.push_back(std::move(item));
}

void StockRangeList::Clear()
{
    // Pointers go first, so the array handed to the host never refers to freed items.
    m_pointers.RemoveAll();
    m_items.clear();
}

void StockRangeList::ReplaceWith(const CPtrArray* entries)
{
    // Clearing comes first, so a null list leaves the ranges empty. For the same reason the
    // argument must not be this object's own Pointers(), whose items are freed here.
    Clear();
    if (!entries)
        return;
    for (void* entry : *entries)
        if (const auto* range = static_cast<const StockRangeItem*>(entry))
            Add(range->name, range->code);
}

CString StockRangeList::Names() const
{
    CString names;
    for (const auto& item : m_items) {
        if (!names.IsEmpty())
            names += ",";
        names += item->name;
    }
    return names;
}

void AddDefaultRanges(StockRangeList& ranges)
{
    ranges.Add("上证Ａ股", 0x1101);
    ranges.Add("深证Ａ股", 0x1201);
}

ScreeningProfile ReadScreeningProfile(StockRangeList& ranges)
{
    const char* path = FormgateProfilePath().GetString();
    ScreeningProfile profile;
    profile.runInterval = static_cast<int32_t>(::GetPrivateProfileIntA(kScreeningSection, "选股之间间隔时间", 60000, path));
    profile.cycleInterval =
        static_cast<int32_t>(::GetPrivateProfileIntA(kScreeningSection, "下次自动选股间隔时间", 300000, path));
    profile.resultFolder = WithSeparator(ProfileString("选股结果路径", GetFolderPath(FOLDER_MARKET_BLOCK).GetString()));
    ::CreateDirectoryA(profile.resultFolder.GetString(), nullptr);
    // Stored as "days;date". Both parts must be present, otherwise both values keep their default
    // of 0.
    if (const std::vector<CString> time = SplitFields(ProfileString("时间", ""), ';'); time.size() >= 2) {
        profile.days = std::atoi(time[0].GetString());
        profile.endDate = std::atoi(time[1].GetString());
    }
    ranges.Clear();
    // Each range is stored as "code,name;" with a decimal code, so 0x1101 is read from
    // "4353,上证Ａ股;". A part with fewer than two pieces is skipped, which also covers an empty one
    // after the last ";".
    for (const CString& part : SplitFields(ProfileString("股票范围", ""), ';')) {
        const std::vector<CString> pieces = SplitFields(part, ',');
        if (pieces.size() >= 2)
            ranges.Add(pieces[1], std::atoi(pieces[0].GetString()));
    }
    if (ranges.Empty())
        AddDefaultRanges(ranges);
    profile.flags = static_cast<uint16_t>(::GetPrivateProfileIntA(kScreeningSection, "选项", 64, path));
    return profile;
}

// Stores the time, the ranges and the flags in the form ReadScreeningProfile parses. The two
// intervals and the result folder are read from the profile but not written here.
void WriteScreeningProfile(const ScreeningRequest& request, const StockRangeList& ranges)
{
    const char* path = FormgateProfilePath().GetString();
    CString time;
    time.Format("%i;%i", request.days, request.date);
    ::WritePrivateProfileStringA(kScreeningSection, "时间", time.GetString(), path);
    CString list;
    for (size_t i = 0; i < ranges.Size(); ++i) {
        CString entry;
        // The ";" ends each entry and the "," splits it, so a range name containing either would
        // not read back whole.
        entry.Format("%i,%s;", ranges.At(i).code, ranges.At(i).name.GetString());
        list += entry;
    }
    ::WritePrivateProfileStringA(kScreeningSection, "股票范围", list.GetString(), path);
    CString flags;
    flags.Format("%i", static_cast<int>(request.flags));
    ::WritePrivateProfileStringA(kScreeningSection, "选项", flags.GetString(), path);
}

std::vector<uint8_t> ResultBlockBytes(const std::vector<CStockInfo*>& stocks)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &kBlockFileMagic, 4);
    for (const CStockInfo* stock : stocks) {
        if (!stock)
            continue;
        // Two bytes of market followed by six of code make one record. After the 4-byte header,
        // three stocks therefore give 4 + 3 * 8 = 28 bytes. Null entries add nothing.
        uint8_t code[8] = {};
        std::memcpy(code, &stock->m_code.m_wMarket, 2);
        std::memcpy(code + 2, stock->m_code.m_szCode, 6);
        bytes.insert(bytes.end(), code, code + 8);
    }
    return bytes;
}

bool WriteResultBlock(const CString& folder, const CString& name, const std::vector<CStockInfo*>& stocks)
{
    if (stocks.empty() || name.IsEmpty())
        return false;
    // A name from a block dialog or a saved list never leaves the folder.
    if (name.Find('\\') >= 0 || name.Find('/') >= 0 || name == "." || name == "..")
        return false;
    // The separator is added if needed: folder "C:\Blocks" and name "hits" give
    // "C:\Blocks\hits.blk".
    const CString path = WithSeparator(folder) + name + ".blk";
    return ReplaceFileContent(path.GetString(), ResultBlockBytes(stocks)) != FALSE;
}
