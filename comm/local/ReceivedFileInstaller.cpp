/*
 * Takes one file answer apart by its type word and fixed offsets, chooses a folder and a name for
 * it, and replaces that file on disk. Only then is the stamp recorded and InstallSystemFile
 * called, because the block conversion it may start works on files already stored. Finance and
 * ex-rights data take a side path: they are parsed into the tables in memory and never reach the
 * general file write. Two marks remember across answers which half of the block package has
 * arrived, and a replaceable function pointer opens help files.
 */
#include "comm/local/ReceivedFileInstaller.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "comm/local/AnswerStorage.h"
#include "comm/local/BlockConvertThread.h"
#include "comm/local/InfoServiceParts.h"
#include "comm/local/InstallRequest.h"
#include "comm/local/MarketIntradayFile.h"
#include "core/ExRightsTable.h"
#include "core/FileReplace.h"
#include "core/FinanceTable.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/ShownPath.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"

namespace {

// Read once into a local before it is tested and called, so replacing the opener meanwhile cannot
// put a null between the test and the call.
std::atomic<ShellOpenFn> g_opener{nullptr};
// The two marks may be set in either order and by separate answers; InstallSystemFile clears both
// when it starts a conversion.
bool g_iniHalf = false;
bool g_dataHalf = false;

// Copies instead of casting the pointer, since the offsets in an answer need not be aligned for T.
// Nothing is checked here: the caller must know that offset + sizeof(T) lies inside the buffer.
template <class T>
T Get(const uint8_t* bytes, int offset)
{
    T v;
    std::memcpy(&v, bytes + offset, sizeof(T));
    return v;
}

CString Text(const uint8_t* answer, int offset, int size)
{
    return CString(ReadGbkField(reinterpret_cast<const char*>(answer + offset), static_cast<size_t>(size)));
}

// Returns void so that a void caller can log and leave in one statement, as WriteInfoFile does.
void LogRefusal(const CString& name)
{
    WriteErrorLog(MODULE_DISK, kAnswerStorageSource, __LINE__, "拒绝写入文件:" + name);
}

// Base name and extension (with its dot) of the last element of a path.
void SplitName(const CString& path, CString& base, CString& extension)
{
    CString name = FileNamePartOf(path);
    int dot = name.ReverseFind('.');
    // The last dot decides: "a.b.ini" gives "a.b" and ".ini", and a name without a dot is all base
    // with an empty extension.
    base = dot >= 0 ? name.Left(dot) : name;
    extension = dot >= 0 ? name.Mid(dot) : CString();
}

bool IsAnyOf(const CString& text, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (text.CompareNoCase(n) == 0)
            return true;
    return false;
}

HWND MainWindow()
{
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

CString ProfilePath() { return GetFolderPath(FOLDER_SETTING) + "LumoStar.ini"; }

// --- received tables ---------------------------------------------------------------

constexpr int kFinanceHeader = 16;
constexpr int kFinanceRecord = 168;

bool InstallFinanceTable(const uint8_t* data, int length)
{
    std::vector<std::pair<CString, FinanceRecord>> records;
    // A tail shorter than a record is ignored: 520 bytes give (520 - 16) / 168 = 3 records. Data
    // shorter than the header counts as none.
    int count = length >= kFinanceHeader ? (length - kFinanceHeader) / kFinanceRecord : 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* in = data + kFinanceHeader + i * kFinanceRecord;
        StockCode code = Get<StockCode>(in, 0);
        FinanceRecord record{};
        record.m_nValid = 1;
        std::memcpy(record.m_fValues, in + 12, sizeof(record.m_fValues));
        records.emplace_back(code.GetCode(), record);
    }
    // Data without a record keeps the table there is.
    if (records.empty())
        return false;
    // The old table is dropped only here, after the whole input was parsed into the local list.
    ResetFinanceTable();
    for (const auto& [code, record] : records)
        AddFinanceRecord(code, record);  // a code already present keeps its first entry
    LoadFinanceFile(GetFinanceFilePath());
    return true;
}

// The year sits from bit 20 up, the month in bits 16 to 19 and the day in bits 11 to 15; the low
// 11 bits are dropped. 0x7E837800 gives 2024, 3 and 15, so 20240315.
int32_t UnpackDate(uint32_t packed)
{
    return static_cast<int32_t>((packed >> 20) * 10000 + ((packed >> 16) & 0xF) * 100 + ((packed >> 11) & 0x1F));
}

// Walks a list of groups, each a 16-byte code area followed by 20-byte events and closed by the
// end mark. A group with one event thus takes 16 + 20 + 4 = 40 bytes.
bool InstallExRightsTable(const uint8_t* data, int length)
{
    struct Group {
        CString code;
        std::vector<ExRightsEvent> events;
    };
    std::vector<Group> groups;
    constexpr uint32_t kEnd = 0xFFFFFFFFu;
    int at = 0;
    // An end mark where a code should stand closes the whole list, and so does a rest too short
    // for a code.
    while (at + 16 <= length && Get<uint32_t>(data, at) != kEnd) {
        Group group;
        group.code = Get<StockCode>(data, at).GetCode();
        at += 16;
        while (at + 4 <= length) {
            uint32_t first = Get<uint32_t>(data, at);
            if (first == kEnd) {
                at += 4;
                break;
            }
            // An event cut off by the end of the data is dropped. Moving to the end also stops the
            // outer loop, while the events read before it stay in their group.
            if (at + 20 > length) {
                at = length;
                break;
            }
            group.events.push_back(MakeExRightsEvent(UnpackDate(first), Get<float>(data, at + 4),
                                                     Get<float>(data, at + 8), Get<float>(data, at + 12),
                                                     Get<float>(data, at + 16)));
            at += 20;
        }
        groups.push_back(std::move(group));
    }
    // Data without a group keeps the table there is.
    if (groups.empty())
        return false;
    ResetExRightsTable();
    for (Group& group : groups) {
        CPtrArray events;
        for (const ExRightsEvent& e : group.events)
            events.Add(new ExRightsEvent(e));
        AddExRightsList(group.code, events);  // a code already present keeps its first list
    }
    LoadExRightsFile(GetExRightsFilePath());
    return true;
}

}  // namespace

void SetReceivedFileOpener(ShellOpenFn open) { g_opener = open; }

void ResetBlockPackageMarks() { g_iniHalf = g_dataHalf = false; }

// The result tells only whether the name was recognised, so it is 1 even when the data was
// unusable and no table changed.
int WriteFinanceOrExRights(const uint8_t* data, int length, const char* name)
{
    CString file = name ? name : "";
    bool finance = file.CompareNoCase("curfinance.fin") == 0;
    bool exRights = file.CompareNoCase("exright.dat") == 0;
    if (!finance && !exRights)
        return 0;
    bool installed = data && length > 0 &&
                     (finance ? InstallFinanceTable(data, length) : InstallExRightsTable(data, length));
    // The date of the update is recorded only when a table was replaced.
    CMarketData* shanghai = GetMarketInfo(0x1100);
    // The mask drops the low four bits, so 0x1101 passes as 0x1100 while an entry of another
    // market group does not. A trade date of 0 is not recorded.
    if (installed && shanghai && (shanghai->m_wMarketType & 0xFFF0) == 0x1100 && shanghai->m_nTradeDate != 0)
        WriteIniInt("LastUpdated", file, shanghai->m_nTradeDate, ProfilePath());
    return 1;
}

int InstallSystemFile(const uint8_t* answer, int length)
{
    if (!answer || length < INFO_FILE_DATA || Get<uint16_t>(answer, 0) != 0x0505)
        return 0;
    CString relative = Text(answer, INFO_FILE_RELATIVE, 192);
    CString base, extension;
    SplitName(relative, base, extension);
    // Only the extension tells the halves apart: ".ini" sets one mark and any other extension the
    // other. Receiving the same half twice therefore starts nothing.
    if (base.CompareNoCase("sysblock") == 0) {
        (extension.CompareNoCase(".ini") == 0 ? g_iniHalf : g_dataHalf) = true;
        if (!(g_iniHalf && g_dataHalf))
            return 0;
        // Cleared before the start, so the next conversion needs both halves again whatever this
        // one returns.
        g_iniHalf = g_dataHalf = false;
        const CString settings = GetFolderPath(FOLDER_SETTING);
        HWND window = MainWindow();
        if (!window)
            window = GetInstallationWindow();
        return StartBlockConversion(settings + "sysblock" + ".ini", settings + "sysblock" + ".dat",
                                    GetFolderPath(FOLDER_MARKET_BLOCK, 0), window, RWM_DOWNLOAD_QK_MESSAGE);
    }
    // Compares the whole relative path, so a file of this name in a subfolder is not announced.
    // The message is posted, not sent, and the window handles it later.
    if (relative.CompareNoCase("clientversion.ini") == 0) {
        if (HWND main = MainWindow())
            PostMessage(main, RWM_PYM_DOWNLOADDATA_MSG, INSTALL_MSG_CLIENT_VERSION, 0);
        return 1;
    }
    return 0;
}

// Decides the target first and writes last; the early returns leave the disk untouched.
void WriteInfoFile(const uint8_t* answer, int length)
{
    if (!answer || length < INFO_FILE_DATA)
        return;
    const uint16_t type = Get<uint16_t>(answer, 0);
    // The sum below is made in 64 bits because a large length would wrap in 32: 420 + 4294967200
    // would become 324 and pass the test.
    const uint32_t dataLength = Get<uint32_t>(answer, INFO_FILE_DATA_LENGTH);
    // A data area that runs past the answer is not readable: nothing is stored.
    const bool readable = static_cast<uint64_t>(INFO_FILE_DATA) + dataLength <= static_cast<uint64_t>(length);
    const uint8_t* data = answer + INFO_FILE_DATA;

    CStockInfo* stock = FindStockForStoring(answer);
    CString part1, part2, part3, part4;
    SplitInfoTreeLine(Text(answer, INFO_FILE_TREE_LINE, 128), part1, part2, part3, part4);
    const CString relative = Text(answer, INFO_FILE_RELATIVE, 192);
    const CString fileName = FileNamePartOf(relative);

    CString folder;
    CString name;  // below the folder; also the catalogue key
    bool openAfter = false;
    // A list or text answer that names no file (F10's, for one) is shown,
    // not stored: there is nothing to write and nothing was refused.
    if (type != 0x0505 && fileName.IsEmpty())
        return;
    switch (type) {
    case 0x0501:
    case 0x0502:
    case 0x0503:
        // These types belong to a stock's place in the information tree, so without a known stock
        // there is no folder to store them in.
        if (!stock || !ResolveInfoFolder(&stock->m_code, part1, 0, folder, part2, part3, part4))
            return;
        // Type 0x0503 takes its name from the answer's fields from offset 16 on, not from the
        // relative path, although an empty file name there has already ended the call.
        name = type == 0x0503 ? MakeInfoFileName(answer + 16, length - 16) : fileName;
        if (!IsPlainFileName(name))
            return LogRefusal(name);
        break;
    case 0x0504:
        folder = GetUserInfoFolder();
        name = fileName;
        if (!IsPlainFileName(name))
            return LogRefusal(name);
        break;
    case 0x0505: {
        CString base, extension;
        SplitName(relative, base, extension);
        const CString whole = base + extension;
        if (whole.CompareNoCase("welcome.htm") == 0)
            return;
        // The cast to int below cannot overflow, because a readable data area is shorter than the
        // answer, whose length is an int.
        if (IsAnyOf(whole, {"curfinance.fin", "exright.dat"})) {
            if (readable)
                WriteFinanceOrExRights(data, static_cast<int>(dataLength), whole);
            return;
        }
        // System files may keep subfolders, so the whole relative path is checked here and not
        // just a plain file name.
        if (!IsConfinedRelativePath(relative))
            return LogRefusal(relative);
        // Both halves of "sysblock" must land in the settings folder whatever their extension,
        // because InstallSystemFile passes their paths there to the conversion.
        if (IsAnyOf(extension, {".cfg", ".htm", ".ini"}) || base.CompareNoCase("sysblock") == 0 ||
            whole.CompareNoCase("hkstatic.dat") == 0) {
            folder = GetFolderPath(FOLDER_SETTING);
        } else if (extension.CompareNoCase(".chm") == 0) {
            folder = GetFolderPath(FOLDER_SETTING);
            openAfter = true;
        } else {
            folder = GetFolderPath(FOLDER_DOWNLOAD_TEMP);
        }
        name = relative;
        // The folder part is later cut at the last backslash, so "a/b.dat" has to become "a\b.dat"
        // for the subfolder to be created.
        name.Replace('/', '\\');
        break;
    }
    default:
        return;
    }
    // Tested after the switch, so a refused name is logged even when its data could not have been
    // read.
    if (!readable)
        return;
    const CString path = folder + name;
    int cut = path.ReverseFind('\\');
    if (cut > 0)
        CreateFolderPath(path.Left(cut + 1), TRUE);
    if (!ReplaceFileContent(path, data, dataLength)) {
        WriteErrorLog(MODULE_DISK, kAnswerStorageSource, 683, ShownPath(path));
        return;
    }
    // The stamp is recorded once the file is in place, so a failed write
    // never leaves a stamp that claims the file.
    SaveFileStamp(answer + INFO_FILE_STAMP, folder, name, "DownLoadCfg.cfg");
    // Called for each stored type; it returns at once for types other than 0x0505.
    InstallSystemFile(answer, length);
    if (openAfter) {
        if (ShellOpenFn open = g_opener.load())
            open(MainWindow(), path);
    }
}
