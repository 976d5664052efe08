/*
 * Turns folder ids into paths below the running module's folder, and creates, deletes and cleans
 * up paths. GetFolderPath starts from GetProgramFolder, adds the sub-folder for the id and creates
 * that level when it is missing. The information root is the exception: it comes from the
 * application profile and is cached under a mutex together with the reader that supplied it. The
 * program folder and the advance file path are computed once and then kept.
 */
#include "core/FolderTable.h"

#include <array>
#include <mutex>

#include "core/AppProfile.h"
#include "platform/base/DataRoot.h"
#include "platform/base/FileSystem.h"

namespace {

// Relative paths of the folder ids; null where the id has a rule of its own.
constexpr std::array<const char*, 35> kFolders = {
    nullptr,               // 0: market block folder
    "SaveDrawInfo\\",      // 1
    "SaveGridInfo\\",      // 2
    "SavePageInfo\\",      // 3
    "Setting\\",           // 4
    "SelfDir\\",           // 5
    "SelfMenu\\",          // 6
    "SelfTemp\\",          // 7
    "DownloadDataTemp\\",  // 8
    "Default\\",           // 9
    "InfoData\\",          // 10
    nullptr,               // 11: information-data root
    "QQBasePath\\",        // 12
    "Memo\\",              // 13
    "FinancialData\\",     // 14
    "html\\",              // 15
    "Keyboard\\",          // 16
    "UserDefineIndex\\",   // 17 (+ the file name)
    "FenshiDat\\",         // 18
    "InitDat\\",           // 19
    "XiaDan\\",            // 20
    "修改数据\\",          // 21
    "板块指数\\",          // 22
    "ExternDll\\",         // 23
    "SplitDir\\",          // 24
    "SplitRestoreDir\\",   // 25
    "SplitSetting\\",      // 26
    nullptr,               // 27: market block folder
    "Face\\",              // 28
    "SplitTempletDir\\",   // 29
    "SplitStockPoolDir\\", // 30
    "blockdll\\",          // 31
    "Block\\",             // 32
    "noticeset\\",         // 33
    "data\\",              // 34
};

// Guards g_infoRoot and g_infoRootReader, which must change together: the cached root counts only
// for the reader stored with it.
std::mutex g_infoRootMutex;
CString g_infoRoot;  // kept once computed; a later profile change needs a restart
AppProfileStringReader g_infoRootReader = nullptr;  // the profile it was read from

CString InfoDataRoot()
{
    std::lock_guard lock(g_infoRootMutex);
    AppProfileStringReader reader = GetAppProfileReader();
    if (!reader)
        return CString();  // no application object yet: try again later
    // Kept per profile: the application's reader is set once, but another
    // reader (a tool's, a test's) must not be answered from the first's value.
    if (reader == g_infoRootReader && !g_infoRoot.IsEmpty())
        return g_infoRoot;
    CString root = reader("数据读取路径", "当前缺省资讯数据路径", "wsat");
    // The root ends in a separator so that callers can append a name directly. An empty profile
    // value becomes a single backslash, so a cached root is never empty and IsEmpty can stand for
    // "not computed yet".
    if (root.IsEmpty() || (root[root.GetLength() - 1] != '\\' && root[root.GetLength() - 1] != '/'))
        root += '\\';
    g_infoRoot = root;
    g_infoRootReader = reader;
    return g_infoRoot;
}

// Mode 0 asks for existence only, so a plain file of that name counts as well.
bool PathExists(const CString& path) { return _access(path, 0) == 0; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

CString GetFaceFolder(int face)
{
    CString folder;
    folder.Format("%sFace\\%i\\", GetProgramFolder().GetString(), face);
    return folder;
}

CString GetProgramFolder()
{
    static const CString folder = [] {
        char name[4096] = {};
        DWORD n = GetModuleFileNameA(nullptr, name, sizeof(name));
        // A result equal to the buffer size means the name was cut off, so the last byte is left
        // out. On failure n is 0 and the folder becomes empty, which makes the paths built on it
        // relative.
        std::string path(name, n < sizeof(name) ? n : sizeof(name) - 1);
        size_t cut = path.find_last_of("\\/");
        // The separator is kept, as callers append to the result directly: "C:\app\main.exe" gives
        // "C:\app\".
        return CString(cut == std::string::npos ? path : path.substr(0, cut + 1));
    }();
    return folder;
}

CString GetMarketFolderPrefix(int marketType)
{
    // Keeps the top four bits as a signed 16-bit value, so classes from 0x8000 up become negative.
    auto cls = static_cast<int16_t>(static_cast<uint16_t>(marketType) & 0xF000);
    switch (cls) {
    case 0x1000:
        return "HQ";
    case 0x2000:
        return "GG";
    case 0x4000:
        return "QH";
    default:
        // Only class 0x8000 passes this test: it is -32768, below -28672, while 0x9000 is exactly
        // -28672 and gets the empty prefix like the classes above it.
        return cls < -0x7000 ? "WH" : "";
    }
}

CString GetFolderPath(int folderId, int marketType)
{
    if (folderId == FOLDER_INFO_ROOT)
        return InfoDataRoot();
    CString path = GetProgramFolder();
    if (folderId == FOLDER_MARKET_BLOCK || folderId == FOLDER_MARKET_BLOCK2) {
        // Type 0x1001 gives "HQBlock\"; a type without a prefix gives plain "Block\", the same
        // folder as id 32.
        path += GetMarketFolderPrefix(marketType) + "Block\\";
    } else if (folderId < 0 || folderId >= static_cast<int>(kFolders.size())) {
        path += "Default\\";
    } else {
        // The null entries 0, 11 and 27 were handled above. Another null entry in kFolders would
        // need a branch of its own before this line.
        path += kFolders[static_cast<size_t>(folderId)];
    }
    if (!PathExists(path))
        _mkdir(path);  // one level; a failure shows in the caller's own file operation
    // Added after the folder was created; any earlier, _mkdir would make a directory with the
    // file's name.
    if (folderId == FOLDER_USER_INDEX_FILE)
        path += "UserDefineIndex.dat";
    return path;
}

CString GetAdvanceFilePath()
{
    // The settings folder is checked and created only on the first call.
    static const CString path = GetFolderPath(FOLDER_SETTING) + "AdvanceFile.cfg";
    return path;
}

CString GetFolderBackupName(int folderId)
{
    // Id 0 stands for the same folder as 27 but has no archive name here.
    switch (folderId) {
    case 4:
        return "_selfSetting.zip";
    case 5:
        return "_selfSelfDir.zip";
    case 23:
        return "_selfExternDll.zip";
    case 24:
        return "_selfSplitDir.zip";
    case 25:
        return "_selfSplitRestoreDir.zip";
    case 26:
        return "_selfSplitSetting.zip";
    case 27:
        return "selfBlock.zip";
    case 28:
        return "_selfFace.zip";
    case 29:
        return "_selfSplitTempletDir.zip";
    case 30:
        return "_selfSplitStockPoolDir.zip";
    default:
        return "";
    }
}

BOOL CreateFolderPath(const CString& path, BOOL createAll)
{
    if (path.IsEmpty())
        return FALSE;
    if (PathExists(path))
        return TRUE;
    if (!createAll) {
        _mkdir(path);
        return TRUE;
    }
    const std::string& p = path.str();
    // Every prefix that ends before a separator, then the whole path.
    for (size_t i = 1; i <= p.size(); ++i) {
        // For "C:\a\b" the prefixes are "C:", which is skipped, then "C:\a" and "C:\a\b". With a
        // trailing separator the whole path is skipped as well, its last level having been made
        // one step before.
        if (i < p.size() && !IsSeparator(p[i]))
            continue;
        std::string prefix = p.substr(0, i);
        if (prefix.empty() || IsSeparator(prefix.back()) || (prefix.size() == 2 && prefix[1] == ':'))
            continue;  // root, doubled separator or bare drive
        if (_access(prefix.c_str(), 0) != 0 && _mkdir(prefix.c_str()) != 0)
            return FALSE;
    }
    return TRUE;
}

BOOL DeleteFolderTree(const CString& path)
{
    if (path.IsEmpty())
        return FALSE;
    if (!PathExists(path))
        return TRUE;
    CString folder = path;
    // Leaves exactly one trailing backslash, so that the search pattern and the entry names can be
    // appended.
    folder.Replace('/', '\\');
    folder.TrimRight('\\');
    folder += '\\';
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(folder + "*.*", &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            CString name = data.cFileName;
            // In a do-while loop continue goes on to the condition, so FindNextFileA still moves
            // to the next entry.
            if (name == "." || name == "..")
                continue;
            // Tested before the directory attribute, because a link to a directory carries both
            // and would otherwise be descended into.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                // A link goes, never what it points at (it may lie outside the tree).
                if (!DeleteFileA(folder + name))
                    break;
            } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // The result is not needed here: a sub-folder that stays keeps this folder from
                // being empty, so RemoveDirectoryA below fails and the failure travels up.
                DeleteFolderTree(folder + name);
            } else if (!DeleteFileA(folder + name)) {
                break;  // the rest stays; removing the folder then fails
            }
        } while (FindNextFileA(find, &data));
        // Closed before the removal, since an open search handle can keep the folder in use.
        FindClose(find);
    }
    return RemoveDirectoryA(folder) ? TRUE : FALSE;
}

BOOL MakeValidFileName(CString& path)
{
    char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
    // Only the name part is cut; drive, folder and extension are put back as they were.
    // "C:\x\a*b.txt" becomes "C:\x\a.txt".
    _splitpath(path, drive, dir, name, ext);
    CString fileName = name;
    int bad = fileName.FindOneOf("/\\:*?\"<>|");
    if (bad >= 0)
        fileName = fileName.Left(bad);
    path.Format("%s%s%s%s", drive, dir, fileName, ext);
    return TRUE;
}
