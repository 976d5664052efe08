// The line-study file: header, body, atomic replacement, damaged files kept.
#include "draw/figures/LineStudyFile.h"

#include <cstdint>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/RecordHelpers.h"
#include "core/RunLog.h"
#include "draw/figures/MinuteFigure.h"
#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/ShownPath.h"

namespace {

// The header: 0, 1 and two ints readers skip.
void SerializeHeader(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<int>(0) << static_cast<int>(1) << static_cast<int>(0) << static_cast<int>(0);
        return;
    }
    int skipped = 0;
    for (int k = 0; k < 4; ++k)
        ar >> skipped;
}

void LogFailure(const char* what, const CString& path)
{
    CString line;
    line.Format("%s: %s", what, ShownPath(path).GetString());
    WriteRunLog(line);
}

}  // namespace

CString LineStudyFilePath(const StockCode& stock)
{
    CString path;
    path.Format("%s%04X%s.dawline", GetFolderPath(FOLDER_SAVE_DRAW, 0).GetString(), stock.m_wMarket,
                GetCodeString(&stock).GetString());
    return path;
}

CString LegacyLineStudyFilePath(const StockCode& stock)
{
    return GetFolderPath(FOLDER_SAVE_DRAW, 0) + GetCodeString(&stock) + ".dawline";
}

BOOL SerializeObjectFile(CObject* object, const CString& path, BOOL load)
{
    if (!object || path.IsEmpty())
        return FALSE;
    if (load) {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
            return FALSE;
        try {
            CArchive ar(&file, CArchive::load);
            SerializeHeader(ar);
            object->Serialize(ar);
            ar.Close();
        } catch (...) {
            // The user's file stays; what was read before the damage stays loaded.
            file.Abort();
            LogFailure("line-study file damaged, loaded what could be read", path);
            return FALSE;
        }
        file.Abort();
        return TRUE;
    }

    // Written whole in memory and then in the old file's place in one step:
    // a failure at any point leaves the old file as it was.
    const BOOL written = ReplaceFileWithArchive(path.GetString(), [&](CArchive& ar) {
        SerializeHeader(ar);
        object->Serialize(ar);
    });
    if (!written) {
        LogFailure("line-study file not stored", path);
        return FALSE;
    }
    return TRUE;
}

BOOL CQKMinuteFigure::SaveUserLines(const StockCode* stock, BOOL store)
{
    // Only the main K-line chart keeps the user's studies.
    if (GetObjectId() != 0x20000 || !stock || GetCodeString(stock).IsEmpty())
        return FALSE;
    const CString path = LineStudyFilePath(*stock);
    if (store)
        return SerializeObjectFile(this, path, FALSE);
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        // Files stored before the market was part of the name.
        const CString legacy = LegacyLineStudyFilePath(*stock);
        if (GetFileAttributesA(legacy) == INVALID_FILE_ATTRIBUTES)
            return FALSE;
        return SerializeObjectFile(this, legacy, TRUE);
    }
    return SerializeObjectFile(this, path, TRUE);
}
