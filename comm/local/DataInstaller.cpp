/*
 * Turns a request into stored day records, installed finance statements or a generated file,
 * collecting one text report on the way. For history data OpenDataSource serves twice: first with
 * a list, to expand the path into source files, then without one for each file, to get the reader
 * from which InstallSourceFile saves stock by stock. A continue flag, which the window may supply,
 * is checked between stocks, so a stop keeps what is already saved. The report goes to the window
 * after INSTALL_END.
 */
#include "comm/local/DataInstaller.h"

#include <cstring>
#include <exception>
#include <vector>

#include "comm/Packet.h"
#include "comm/local/AnswerStorage.h"
#include "comm/local/DataGenerator.h"
#include "comm/local/FinanceStatmentFile.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/KeyedRecordFile.h"
#include "comm/local/PackruneLib.h"
#include "comm/local/VbqDataFile.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/SubMarket.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/FileSystem.h"
#include "platform/window/WinUser.h"

namespace {

// Only the low byte reaches the stores: InstallSourceFile masks 0x2010 down to 0x10 and uses that
// as the record kind.
constexpr int kSourceDay = 0x10;
constexpr int kSourceFolder = 0x2000;
constexpr int kSourceUnknown = 0x6000;

// One reader shared by all folder sources, built on first use. DestroyDataSource recognises it by
// its address and must not delete it.
CQKDisk& LocalReader()
{
    static CQKDisk reader;
    return reader;
}

// The last element of a path, without a trailing separator.
CString LastElement(CString path)
{
    // Without the trim, "D:\X\DAY\" would give an empty last element instead of "DAY".
    path.TrimRight("\\/");
    int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return cut >= 0 ? path.Mid(cut + 1) : path;
}

void SendReport(HWND window, const CString& report)
{
    if (!window || !IsWindow(window))
        return;
    // Byte 0 stays zero, the text starts at byte 1 and the last byte ends it, hence the length
    // plus 2.
    std::vector<char> record(static_cast<size_t>(report.GetLength()) + 2, 0);
    std::memcpy(record.data() + 1, report.GetString(), static_cast<size_t>(report.GetLength()));
    // SendMessage returns only after the window has handled the message, so the local buffer lives
    // long enough; a posted message would outlive it.
    SendMessage(window, RWM_PYM_DOWNLOADDATA_MSG, INSTALL_MSG_REPORT, reinterpret_cast<LPARAM>(record.data()));
}


// Installs the stocks of one source file; false when the user stopped it.
bool InstallSourceFile(const CString& path, CPtrArray& stocks, int32_t* flag, CString& report, HWND window)
{
    int flags = 0;
    CQKDiskBase* source = OpenDataSource(path, &flags, nullptr);
    if (!source) {
        report += "打开文件 " + path + " 错误!!!\r\n\r\n";
        return true;
    }
    // Runs on every exit below, exceptions included, so neither the reader nor the import folder
    // setting carries over to the next file.
    struct Cleanup {
        CQKDiskBase* source;
        ~Cleanup()
        {
            DestroyDataSource(source);
            SetHistoryImportFolder("");
        }
    } cleanup{source};
    if (flags & kSourceFolder)
        SetHistoryImportFolder(path);
    // Open gets the same continue flag. A stop that arrives while it runs is caught by the check
    // further down, before any stock is read.
    if (!source->Open(path, reinterpret_cast<BOOL*>(flag))) {
        report += "初始化文件 " + path + " 失败，请您确认磁盘空间是否够用!!!\r\n\r\n";
        SendInstallProgress(window, INSTALL_FILE_FAILED, 0, 0);
        return true;
    }
    report += "):安装文件 " + path + " 数据开始!!!\r\n\r\n";
    if (ReadContinueFlag(flag) == 0) {
        report += "被用户强制终止!!!\r\n\r\n";
        return false;
    }
    const int total = static_cast<int>(stocks.GetSize());
    SendInstallProgress(window, INSTALL_STEP, total, 0);
    // The kind goes into the first two bytes and each stock's code in turn from byte 20; the rest
    // stays zero.
    uint8_t request[28] = {};
    const uint16_t kind = static_cast<uint16_t>((flags & 0xFF) & 0xF0);
    std::memcpy(request, &kind, 2);
    const bool dataMap = HasExtension(path, "dad") != 0;
    int installed = 0;
    for (int i = 0; i < total; ++i) {
        if (ReadContinueFlag(flag) == 0) {
            report += "\r\n被用户强制终止!!!\r\n\r\n";
            return false;
        }
        auto* stock = static_cast<CStockInfo*>(stocks[i]);
        std::memcpy(request + 20, &stock->m_code, sizeof(StockCode));
        // A market without a price unit gives 0, which is replaced by 1 before the reader sees it.
        int unit = GetPriceUnit(stock->m_code.m_wMarket);
        KLineBuffer* records = source->ReadDayRecords(request, unit == 0 ? 1 : unit);
        // A stock for which the source has no records gets no report line, but still moves the
        // progress on.
        if (records && records->m_nCount > 0) {
            // Amounts from a ".dad" file are rescaled in place, so this must come before the save.
            if (dataMap)
                ScaleKLineAmounts(records->m_pRecords, records->m_nCount, 1000);
            KLineRequestBody period{};
            period.m_nPeriod = 1;
            period.m_wKind = kind;
            period.m_code = stock->m_code;
            CString line;
            if (SaveAfterClose(&period, records->m_pRecords, records->m_nCount)) {
                // The number rises only with a successful save and starts at 0000.
                line.Format(" %04i.股票 ", installed++);
                report += line + stock->GetCode() + "-" + stock->GetName() + " 数据成功安装!\r\n";
            } else {
                // A store that failed is not reported as installed.
                report += " 股票 " + stock->GetCode() + "-" + stock->GetName() + " 数据保存失败!\r\n";
            }
        }
        SendInstallProgress(window, INSTALL_STEP, total, i + 1);
    }
    report += "\r\n):安装文件 " + path + " 数据结束!!!\r\n\r\n";
    return true;
}

}  // namespace

CString GetArchiveWorkFolder() { return GetProgramFolder() + "$&Temp^\\"; }

void DestroyDataSource(CQKDiskBase* source)
{
    if (source && source != &LocalReader())
        delete source;
}

int ExpandArchive(const char* archive, CStringArray* list)
{
    if (!list)
        return 0;
    const CString folder = GetArchiveWorkFolder();
    // Files left from an earlier archive would otherwise be listed and installed again with this
    // one.
    DeleteFolderTree(folder);
    CreateFolderPath(folder, TRUE);
    if (UnzipFile(archive, folder)) {
        CFileFind find;
        BOOL more = find.FindFile(folder + "*.*");
        while (more) {
            // FindNextFile loads the entry that the calls below examine and tells whether another
            // follows, so the last entry is still handled after it returns FALSE.
            more = find.FindNextFile();
            if (!find.IsDots() && !find.IsDirectory())
                list->Add(folder + find.GetFileName());
        }
    }
    return static_cast<int>(list->GetSize());
}

CQKDiskBase* OpenDataSource(const char* path, int* flags, CStringArray* list)
{
    int localFlags = 0;
    // Lets the code below set flags without testing whether the caller wants them.
    int& f = flags ? *flags : localFlags;
    f = kSourceDay;
    CString text = path ? path : "";
    if (text.IsEmpty())
        return nullptr;
    // A folder: no '.' in its last element (the folders above may hold one).
    if (LastElement(text).Find('.') < 0) {
        if (!list) {
            f |= kSourceFolder;
            return &LocalReader();
        }
        CString name = LastElement(text);
        CString folder = text;
        if (folder.Right(1) != "\\" && folder.Right(1) != "/")
            folder += "\\";
        // "D:\XDATA" becomes "D:\XDATA\shase\DAY\" and "D:\XDATA\sznse\DAY\". On the second call
        // the last element of each is "DAY", which has no dot, so the local reader takes it as a
        // folder.
        if (name.GetLength() >= 4 && name.Right(4).CompareNoCase("DATA") == 0) {
            list->Add(folder + "shase\\" + "DAY\\");
            list->Add(folder + "sznse\\" + "DAY\\");
        } else {
            list->Add(folder);
        }
        return nullptr;
    }
    if (HasExtension(text, "zip") || IsZipFile(text)) {
        if (list)
            ExpandArchive(text, list);
        return nullptr;
    }
    const bool dataMap = HasExtension(text, "dad") != 0;
    if (dataMap || HasExtension(text, "vbq")) {
        if (list) {
            list->Add(text);
            return nullptr;
        }
        if (dataMap)
            return new CKeyedRecordFile();
        return new CVbqDataFile();
    }
    // Other files are listed too; InstallSourceFile then gets null for them and reports that they
    // could not be opened.
    if (list) {
        list->Add(text);
        return nullptr;
    }
    // 0x6000 includes the 0x2000 folder bit, so the null result has to be tested before
    // kSourceFolder, as InstallSourceFile does.
    f |= kSourceUnknown;
    return nullptr;
}

void InstallData(const InstallRequest* request)
{
    if (!request || (request->m_wFlags & INSTALL_NO_OPERATION))
        return;
    // A window that is already set is kept and receives the messages, whatever window the request
    // names.
    if (!GetInstallationWindow())
        SetInstallationWindow(request->m_hWnd);
    CPtrArray stocks;
    CollectStocks(&stocks, 0);
    CString report = "提示信息开始\r\n\r\n";
    int32_t localFlag = 0;
    int32_t* flag = &localFlag;
    int32_t result = 1;
    HWND window = GetInstallationWindow();
    try {
        if (request->m_wFlags & INSTALL_HISTORY_DATA) {
            // The window answers INSTALL_START with the address of the flag it will clear to stop
            // the work. Without an answer the local flag serves, which the window cannot reach.
            if (auto* given = reinterpret_cast<int32_t*>(SendInstallProgress(window, INSTALL_START, -1, 0)))
                flag = given;
            // Must precede the installation, since the first check would take a 0 as a stop by the
            // user.
            WriteContinueFlag(flag, 1);
            if (request->m_wFlags & INSTALL_FINANCE_STATEMENTS) {
                report += "操作:\r\n安装财务报表分析数据文件\r\n\r\n路径:\r\n" + request->m_strPath + "\r\n\r\n信息:\r\n";
                InstallRequest finance = *request;
                if (!finance.m_hWnd)
                    finance.m_hWnd = window;
                FinanceStatmentFile installer;
                report += installer.InstallFile(finance, flag) + "\r\n\r\n";
                if (window)
                    PostMessage(window, RWM_COMPILE_DRAG_DATA, 0x1002, 0);
            } else {
                CStringArray files;
                int flags = 0;
                CQKDiskBase* made = OpenDataSource(request->m_strPath, &flags, &files);
                DestroyDataSource(made);
                // Empty for an empty path and for an archive that fails to unpack or has no files
                // at its top level.
                if (files.GetSize() == 0) {
                    report += "无法识别的数据格式!!!\r\n\r\n";
                    result = -1;
                }
                for (INT_PTR i = 0; i < files.GetSize(); ++i) {
                    // An exception costs only the file it came from; the loop goes on with the
                    // next and the result stays as it was.
                    try {
                        if (!InstallSourceFile(files[i], stocks, flag, report, window)) {
                            result = -1;
                            break;
                        }
                    } catch (const std::exception&) {
                        SendInstallProgress(window, INSTALL_FILE_FAILED, 0, 0);
                    }
                }
            }
        } else if (request->m_wFlags & INSTALL_GENERATE_FILE) {
            CDataGenerator generator;
            report += generator.Generate(request->m_generate);
        }
    } catch (const std::exception&) {
        report += "处理过程中出现异常错误,不能完整进行!!!\r\n\r\n";
        SendInstallProgress(window, INSTALL_EXCEPTION, 0, 0);
        SetInstallationWindow(nullptr);
        // With the window cleared, neither INSTALL_END nor the report follows INSTALL_EXCEPTION.
        window = nullptr;
    }
    if (window) {
        SendInstallProgress(window, INSTALL_END, result, 0);
        report += "提示信息终止\r\n\r\n";
        SendReport(window, report);
    }
    // The flag is written once more after the last message, so a window that supplied it must keep
    // it alive until InstallData returns.
    WriteContinueFlag(flag, 0);
}
