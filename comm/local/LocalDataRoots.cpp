/*
 * Works out once where the local data lies and creates the folders below those places.
 * InitLocalDataRoots reads the two roots through ReadRoot, fills in defaults, then derives the
 * information folder; the getters hand out copies of the result and give empty strings until it
 * has run.
 */
#include "comm/local/LocalDataRoots.h"

#include "core/AppProfile.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"

namespace {

constexpr const char* kSection = "数据读取路径";

struct Roots {
    bool initialised = false;
    CString afterClose;
    CString intraday;
    CString info;
};

Roots& State()
{
    static Roots roots;
    return roots;
}

bool EndsWithSeparator(const CString& path)
{
    return !path.IsEmpty() && (path[path.GetLength() - 1] == '\\' || path[path.GetLength() - 1] == '/');
}

// An empty value is written back as an empty value; a set one gets its "\".
CString ReadRoot(const char* key, const CString& iniPath)
{
    CString value = ReadIniStringOr(kSection, key, "", iniPath);
    if (value.IsEmpty()) {
        // Puts the empty key into the settings file. The default is not written there, so it is
        // worked out afresh in each run.
        WriteIniString(kSection, key, "", iniPath);
        return value;
    }
    // Callers append folder names directly, so "D:\x" has to become "D:\x\"; a path ending in "/"
    // is left as it is.
    if (!EndsWithSeparator(value))
        value += '\\';
    return value;
}

}  // namespace

CString GetFormgateIniPath() { return GetFolderPath(FOLDER_SETTING) + "Formgate.INI"; }

void InitLocalDataRoots()
{
    Roots& roots = State();
    if (roots.initialised)
        return;
    // Set before the folders are made, so a folder that could not be created is not tried again
    // until ResetLocalDataRoots clears the flag.
    roots.initialised = true;

    CString iniPath = GetFormgateIniPath();
    roots.afterClose = ReadRoot("盘后数据", iniPath);
    roots.intraday = ReadRoot("盘中数据", iniPath);
    CString program = GetProgramFolder();
    if (roots.afterClose.IsEmpty())
        roots.afterClose = program + "data\\";
    if (roots.intraday.IsEmpty())
        roots.intraday = program + "LOND\\dat\\";

    CreateFolderPath(roots.afterClose + "qsinfo\\", TRUE);
    CreateFolderPath(roots.afterClose + "OTHER\\", TRUE);
    CreateFolderPath(roots.intraday, TRUE);

    CString infoName = "wsat";
    // The profile reader is optional; without one the name stays "wsat".
    if (AppProfileStringReader reader = GetAppProfileReader())
        infoName = reader(kSection, "当前缺省资讯数据路径", "wsat");
    roots.info = GetFolderPath(FOLDER_INFO_DATA) + infoName;
    if (!EndsWithSeparator(roots.info))
        roots.info += '\\';
    CreateFolderPath(roots.info, TRUE);
    for (const char* exchange : {"SHASE\\", "SZNSE\\"}) {
        CString folder = roots.info + exchange;
        CreateFolderPath(folder, FALSE);
        for (const char* sub : {"INFO2\\", "INFO1\\", "F10\\"})
            CreateFolderPath(folder + sub, FALSE);
    }
    CreateFolderPath(roots.info + "spec\\", FALSE);
}

void ResetLocalDataRoots() { State() = Roots{}; }

CString GetAfterCloseRoot() { return State().afterClose; }
CString GetIntradayRoot() { return State().intraday; }
CString GetLocalInfoFolder() { return State().info; }
