/*
 * Turns a stock code, file kind and period into the path of a local history file, and holds small
 * helpers for opening, sizing and scaling history data. Both public path functions go through
 * BuildHistoryFilePath and differ only in whether missing folders are created. It tries the fixed
 * names under the root first, then combines a base folder, the kind's subfolder, a checked file
 * name and an extension. An empty string is the answer when a path cannot be formed, so callers
 * must test for it. The import folder is separate state shared by the whole process.
 */
#include "comm/local/HistoryFiles.h"

#include <cmath>

#include "comm/local/FuturesCode.h"
#include "comm/local/LocalDataRoots.h"
#include "comm/local/MarketFolderName.h"
#include "core/FolderTable.h"

namespace {

struct KindPlace {
    const char* subfolder;
    const char* extension;
};

// Subfolder and extension of a kind; false for kinds without a place.
bool FindPlace(int kind, const int16_t* period, KindPlace& place)
{
    // A missing period counts as 1, which ends in the default branch of both families. Minute
    // periods are in units of five, so 6 selects the 30-minute files, and a value without its own
    // case falls back to the plain day or min folder.
    int p = period ? *period : 1;
    switch (kind) {
    case HISTORY_KIND_DAY:
        switch (p) {
        case 7: place = {"week\\", ".week"}; return true;
        case 30: place = {"month\\", ".month"}; return true;
        case 90: place = {"season\\", ".season"}; return true;
        case 360: place = {"year\\", ".year"}; return true;
        default: place = {"day\\", ".day"}; return true;
        }
    case HISTORY_KIND_MINUTE:
        switch (p) {
        case 3: place = {"min15\\", ".15"}; return true;
        case 6: place = {"min30\\", ".30"}; return true;
        case 12: place = {"min60\\", ".60"}; return true;
        case 24: place = {"min120\\", ".120"}; return true;
        default: place = {"min\\", ".nmn"}; return true;
        }
    case HISTORY_KIND_ONE_MINUTE: place = {"min1\\", ".nmn"}; return true;
    case HISTORY_KIND_TREND:
    case 0x0309: place = {"tend\\", ".ten"}; return true;
    case HISTORY_KIND_TICK: place = {"TICK\\", ".tik"}; return true;
    case HISTORY_KIND_DETAIL: place = {"tend\\", ".bso"}; return true;
    case HISTORY_KIND_FINANCE: place = {"FINANCE\\", ".fin"}; return true;
    case HISTORY_KIND_BASE_TEXT: place = {"BASE\\", ".txt"}; return true;
    case HISTORY_KIND_GEN:
    // The empty extension is never used, as BuildHistoryFilePath returns just the folder for these
    // two kinds.
    case HISTORY_KIND_MASS: place = {"OTHER\\", ""}; return true;
    default: return false;
    }
}

// Files directly under the after-close root.
const char* RootFileName(int kind)
{
    switch (kind) {
    case 0x0B01: return "shNew.txt";
    case 0x0B02: return "szNew.txt";
    case 0x0B03: return "qlNew.txt";
    case 0x0B04: return "qsNew.txt";
    case 0x0B06: return "qtNew.txt";
    case 0x0505: return "notice.txt";
    default: return nullptr;
    }
}

// The code characters up to the first zero byte, without the blank padding.
CString CodeCharacters(const StockCode& code, int first, int count)
{
    CString text;
    for (int i = first; i < first + count && i < 6 && code.m_szCode[i] != 0; ++i)
        text += code.m_szCode[i];
    text.TrimRight(' ');
    return text;
}

CString FileNameOf(const StockCode& code, int mode)
{
    // Short names drop the first two characters for markets whose upper twelve bits are 0x120, so
    // 000001 becomes 0001. This mode also bypasses the futures conversion below.
    if (mode == HISTORY_PATH_SHORT_NAME)
        return (code.m_wMarket & 0xFFF0) == 0x1200 ? CodeCharacters(code, 2, 4) : CodeCharacters(code, 0, 6);
    StockCode normalised{};
    if (NormalizeFuturesCode(&code, &normalised))
        return CodeCharacters(normalised, 0, 6);
    return CodeCharacters(code, 0, 6);
}

// A code comes from a packet or a file: it names a file inside its folder
// and never another folder, so separators, drive colons and dot names are
// refused, as is a code of blanks.
bool IsPlainFileName(const CString& name)
{
    if (name.IsEmpty() || name == "." || name == "..")
        return false;
    for (int i = 0; i < name.GetLength(); ++i)
        if (name[i] == '\\' || name[i] == '/' || name[i] == ':')
            return false;
    return true;
}

}  // namespace

namespace {

CString BuildHistoryFilePath(const StockCode* code, int kind, int mode, const char* folder, const int16_t* period,
                             bool createFolders)
{
    CString root = GetAfterCloseRoot();
    // These kinds ignore code, folder and mode, so they are settled before any of those is
    // checked.
    if (const char* name = RootFileName(kind))
        return root.IsEmpty() ? CString() : root + name;

    KindPlace place{};
    if (!FindPlace(kind, period, place))
        return CString();

    bool givenFolder = folder && folder[0] != 0;
    CString base;
    if (givenFolder) {
        base = folder;
        // The index is valid because givenFolder guarantees at least one character.
        if (base[base.GetLength() - 1] != '\\' && base[base.GetLength() - 1] != '/')
            base += '\\';
    } else {
        if (!code || root.IsEmpty())
            return CString();
        base = root + GetMarketFolderName(code->m_wMarket) + "\\";
    }

    bool barFamily = kind == HISTORY_KIND_DAY || kind == HISTORY_KIND_MINUTE;
    // A given folder takes the file directly unless the mode asks for the subfolder. Weekly bars
    // of 600000 are then named 600000 without extension, while HISTORY_PATH_CREATE gives
    // week\600000.week below the same folder; other kinds keep their extension either way.
    bool placeInSubfolder = mode == HISTORY_PATH_CREATE || !givenFolder;
    CString extension = place.extension;
    if (placeInSubfolder) {
        base += place.subfolder;
        if (createFolders)
            CreateFolderPath(base, TRUE);
    } else if (barFamily) {
        extension.Empty();
    }
    // Comes before the test for a null code, since a given folder is enough to answer for these
    // kinds.
    if (kind == HISTORY_KIND_GEN || kind == HISTORY_KIND_MASS)
        return base;
    if (!code)
        return CString();

    // The name is checked after conversion and trimming, so the test sees exactly the characters
    // that enter the path.
    CString name = FileNameOf(*code, mode);
    if (!IsPlainFileName(name))
        return CString();
    base.TrimRight(' ');
    return base + name + extension;
}

}  // namespace

CString GetHistoryFilePath(const StockCode* code, int kind, int mode, const char* folder, const int16_t* period)
{
    return BuildHistoryFilePath(code, kind, mode, folder, period, true);
}

CString FindHistoryFilePath(const StockCode* code, int kind, int mode, const char* folder, const int16_t* period)
{
    return BuildHistoryFilePath(code, kind, mode, folder, period, false);
}

std::unique_ptr<CFile> OpenHistoryFile(const char* path, bool existing)
{
    if (!path || !path[0])
        return nullptr;
    // shareDenyNone lets other handles read and write the same file meanwhile, so nothing here
    // keeps two writers apart.
    UINT flags = CFile::modeReadWrite | CFile::typeBinary | CFile::shareDenyNone;
    if (!existing)
        flags |= CFile::modeCreate;
    auto file = std::make_unique<CFile>();
    if (!file->Open(path, flags))
        return nullptr;
    return file;
}

int64_t GetFileSizeOf(const char* path)
{
    if (!path || !path[0])
        return 0;
    // Asks for the status only, so the size is found without opening the file.
    CFileStatus status;
    if (!CFile::GetStatus(path, status))
        return 0;
    return static_cast<int64_t>(status.m_size);
}

void ScaleKLineAmounts(KLineRecord* records, int count, double divisor)
{
    if (!records || count <= 0)
        return;
    // With divisor 100 an amount of 1999 becomes 19 and -1999 becomes -19. A divisor of 0 makes
    // the factor infinite: positive amounts end at INT32_MAX, negative ones at INT32_MIN, and 0
    // gives NaN, which is stored as 0.
    double factor = 1.0 / divisor;
    for (int i = 0; i < count; ++i) {
        double scaled = std::trunc(records[i].m_nAmount * factor);
        // Out-of-range results (a divisor of 0, absurd amounts) saturate
        // instead of invoking an undefined conversion.
        if (!(scaled >= INT32_MIN))
            scaled = std::isnan(scaled) ? 0.0 : INT32_MIN;
        if (scaled > INT32_MAX)
            scaled = INT32_MAX;
        records[i].m_nAmount = static_cast<int32_t>(scaled);
    }
}

namespace {
// A local static is built on first use, so the folder can be set or read even while other static
// objects are being initialised.
CString& ImportFolder()
{
    static CString folder;
    return folder;
}
}  // namespace

void SetHistoryImportFolder(const char* folder) { ImportFolder() = folder ? folder : ""; }
CString GetHistoryImportFolder() { return ImportFolder(); }
