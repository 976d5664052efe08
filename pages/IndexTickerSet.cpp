/*
 * Holds the ticker's stocks by page and field and moves them between memory and disk. The two show
 * flags live in the program profile, while the interval and the stocks go into a binary file. Load
 * and Save must keep the same sequence there: header, interval, then the stocks page by page. The
 * running quotes are not stored.
 */
#include "pages/IndexTickerSet.h"

#include <memory>

#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "draw/base/PublicData.h"
#include "platform/base/Archive.h"
#include "platform/base/DataRoot.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/MemFile.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/base/ShownPath.h"
#include "pages/ArchiveHeader.h"

namespace {

constexpr const char* kProfileSection = "指数状态条";
constexpr const char* kShowThirdKey = "是否显示第三个指数";
constexpr const char* kShowFourthKey = "是否显示第四个指数";

}  // namespace

CString GetIndexTickerPath() { return GetFolderPath(FOLDER_USER_INDEX_FILE); }

// Both market and code must match, since one code can exist in several markets. The position of
// the first match is returned through page and field; on a miss they hold kPages and kFields,
// which are no valid indexes.
bool IndexTickerSet::Find(const StockCode& code, int& page, int& field)
{
    for (page = 0; page < kPages; ++page) {
        for (field = 0; field < kFields; ++field) {
            const StockCode& entry = At(page, field).stock.m_code;
            if (entry.m_wMarket == code.m_wMarket && entry.GetCode() == code.GetCode())
                return true;
        }
    }
    return false;
}

// Empties stocks and quotes; the interval and the show flags keep their values.
void IndexTickerSet::Clear()
{
    static const CStockInfo empty;
    for (auto& page : m_entries) {
        for (auto& entry : page) {
            entry.stock.CopyFrom(&empty);
            entry.quote = TickerQuote{};
        }
    }
}

bool IndexTickerSet::Load(const char* path)
{
    const CString profile = GetProgramProfilePath();
    // The flags are read before the file is opened, so they are taken over even when the file is
    // missing or damaged. A missing key counts as 0.
    m_bShowThird = static_cast<uint8_t>(GetPrivateProfileIntA(kProfileSection, kShowThirdKey, 0, profile));
    m_bShowFourth = static_cast<uint8_t>(GetPrivateProfileIntA(kProfileSection, kShowFourthKey, 0, profile));
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return false;
    // Read into a scratch set so that a damaged file changes nothing.
    auto scratch = std::make_unique<IndexTickerSet>();
    try {
        CArchive ar(&file, CArchive::load);
        ArchiveHeader().Serialize(ar);
        int interval = 0;
        ar >> interval;
        scratch->m_nIntervalMs = interval;
        for (int page = 0; page < kPages; ++page)
            for (int field = 0; field < kFields; ++field)
                scratch->At(page, field).stock.Serialize(ar);
        ar.Close();
    } catch (CException&) {
        // Abort closes the file without throwing, which matters inside a handler.
        file.Abort();
        CString line;
        line.Format("指数状态条文件无法读取:%s", ShownPath(path).GetString());
        WriteErrorLog(MODULE_PROGRAM, "QKStatusBarWnd", __LINE__, line);
        // Tells a damaged file from a missing one: both return false, but a failed open leaves
        // this flag unchanged.
        m_bDamagedSource = true;
        return false;
    }
    m_bDamagedSource = false;
    // Reached only after the whole file was read, so the set changes completely or not at all. The
    // quotes already held are not touched.
    m_nIntervalMs = scratch->m_nIntervalMs;
    for (int page = 0; page < kPages; ++page)
        for (int field = 0; field < kFields; ++field)
            At(page, field).stock.CopyFrom(&scratch->At(page, field).stock);
    return true;
}

bool IndexTickerSet::Save(const char* path) const
{
    const CString profile = GetProgramProfilePath();
    CString value;
    // The flags are written separately from the file, and the return value says nothing about
    // them.
    value.Format("%d", m_bShowThird);
    WritePrivateProfileStringA(kProfileSection, kShowThirdKey, value, profile);
    value.Format("%d", m_bShowFourth);
    WritePrivateProfileStringA(kProfileSection, kShowFourthKey, value, profile);

    // Written whole in memory, then replacing the file: a failed write keeps
    // the old settings.
    CMemFile file;
    try {
        CArchive ar(&file, CArchive::store);
        ArchiveHeader().Serialize(ar);
        ar << m_nIntervalMs;
        // Serialize serves loading and saving alike and is called here on non-const entries; the
        // archive is a storing one.
        auto& self = const_cast<IndexTickerSet&>(*this);
        for (int page = 0; page < kPages; ++page)
            for (int field = 0; field < kFields; ++field)
                self.At(page, field).stock.Serialize(ar);
        ar.Close();
    } catch (CException&) {
        return false;
    }
    // The length is right only because the archive was closed above and has flushed its buffer.
    return ReplaceFileContent(path, file.GetData(), static_cast<size_t>(file.GetLength())) != FALSE;
}
