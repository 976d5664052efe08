/*
 * Keeps a small file on disk in step with the latest fund-flow record. Write compares the record's
 * slice with the bytes it last wrote, makes the folder if needed, replaces the file and only then
 * remembers the bytes, so a failed write is tried again on the next call.
 */
#include "draw/tables/MoneyFlowExchange.h"

#include <algorithm>
#include <cstring>

#include "core/FolderTable.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/MessageBox.h"

namespace {

constexpr const char* kFolderFailure = "创建沃澜目录失败";

bool FolderExists(const CString& folder)
{
    DWORD attributes = ::GetFileAttributesA(folder.GetString());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

CMoneyFlowExchange& MoneyFlowExchange()
{
    static CMoneyFlowExchange exchange;
    return exchange;
}

void CMoneyFlowExchange::SetFolder(const CString& folder)
{
    m_folder = folder;
    m_bWritten = false;
    m_bReported = false;
}

CString CMoneyFlowExchange::Folder() const
{
    return m_folder.IsEmpty() ? GetFolderPath(FOLDER_DATA) + "WLSS\\" : m_folder;
}

CString CMoneyFlowExchange::GetFilePath() const { return Folder() + "WL.css"; }

bool CMoneyFlowExchange::Write(const FundFlowRecord& record)
{
    const uint8_t* bytes = record.bytes.data() + MONEY_FLOW_FILE_OFFSET;
    if (m_bWritten && std::equal(m_last.begin(), m_last.end(), bytes))
        return true;
    CString folder = Folder();
    // CreateDirectoryA makes one level only, so the parent folder must already exist.
    if (!FolderExists(folder) && !::CreateDirectoryA(folder.GetString(), nullptr)) {
        if (!m_bReported) {
            // Set before reporting, because a message box runs its own message loop and a Write
            // entered from there must not open a second one.
            m_bReported = true;
            if (m_reporter)
                m_reporter(kFolderFailure);
            else
                AfxMessageBox(kFolderFailure);
        }
        return false;
    }
    if (!ReplaceFileContent(GetFilePath().GetString(), bytes, MONEY_FLOW_FILE_SIZE))
        return false;
    std::copy(bytes, bytes + MONEY_FLOW_FILE_SIZE, m_last.begin());
    m_bWritten = true;
    ++m_nWrites;
    return true;
}
