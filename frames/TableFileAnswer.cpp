/*
 * Checks a received table file, saves it in the settings folder and loads it into the finance or
 * ex-rights table. The steps depend on their order: the name is checked before it joins a path,
 * and the loader reads what was just saved. The profile stamp comes last and needs at least one
 * record read.
 */
#include "frames/TableFileAnswer.h"

#include <cstring>

#include "comm/local/InfoServiceParts.h"
#include "core/ExRightsTable.h"
#include "core/FinanceTable.h"
#include "core/FolderTable.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "frames/ReceivedFiles.h"
#include "platform/base/CString.h"
#include "platform/window/WinApp.h"

namespace {

void Refuse(const CString& name, int length)
{
    CString line;
    line.Format("服务器文件被拒绝 (table file): \"%s\", 长度 %d", name.GetString(), length);
    WriteErrorLog(MODULE_PROGRAM, "TableFileAnswer", __LINE__, line);
}

}  // namespace

int ApplyTableFileAnswer(const uint8_t* answer, int length, TableFileKind kind)
{
    if (!answer || length < DATA_FILE_DATA) {
        Refuse(CString(), length);
        return -1;
    }
    const char* text = reinterpret_cast<const char*>(answer + DATA_FILE_NAME);
    // A name that fills its field has no terminator, so the scan stops at the field's size.
    CString name(text, static_cast<int>(strnlen(text, DATA_FILE_NAME_SIZE)));
    name.Trim();
    int32_t dataLength = 0;
    std::memcpy(&dataLength, answer + DATA_FILE_LENGTH, 4);
    // The subtraction cannot go negative after the first check. With 1420 bytes received, at most
    // 1000 may be claimed as data.
    if (!IsPlainFileName(name) || dataLength <= 0 || dataLength > length - DATA_FILE_DATA) {
        Refuse(name, dataLength);
        return -1;
    }
    const CString saved = WriteReceivedFile(answer + DATA_FILE_DATA, dataLength, GetFolderPath(FOLDER_SETTING) + name);
    if (saved.IsEmpty())
        return -1;
    const bool finance = kind == TableFileKind::Finance;
    // Given the table's own path the loaders save the table instead of
    // reading: the file sent under that name is read as the standard file.
    const CString standard = finance ? GetFinanceFilePath() : GetExRightsFilePath();
    const char* from = saved.CompareNoCase(standard) == 0 ? "" : saved.GetString();
    const int read = finance ? LoadFinanceFile(from) : LoadExRightsFile(from);
    CWinApp* app = AfxGetApp();
    // A file that yields nothing stays on disk but leaves the old stamp.
    if (const CMarketData* shanghai = GetMarketInfo(0x1100); read > 0 && app && shanghai)
        app->WriteProfileInt("LastUpdated", finance ? "curfinance.fin" : "exright.dat", shanghai->m_nTradeDate);
    return read;
}
