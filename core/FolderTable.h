#pragma once
// The program folder and its fixed sub-folders: the one place where a folder
// id becomes a path. Paths are Windows-style below the program folder (the
// data root), which the platform's file functions accept as they are.

#include "platform/base/CString.h"

// Folder ids of GetFolderPath.
enum FolderId : int {
    FOLDER_MARKET_BLOCK = 0,    // market prefix + "Block\\"
    FOLDER_SAVE_DRAW = 1,
    FOLDER_SAVE_GRID = 2,
    FOLDER_SAVE_PAGE = 3,
    FOLDER_SETTING = 4,         // settings folder
    FOLDER_SELF_DIR = 5,
    FOLDER_SELF_MENU = 6,
    FOLDER_SELF_TEMP = 7,
    FOLDER_DOWNLOAD_TEMP = 8,
    FOLDER_DEFAULT = 9,
    FOLDER_INFO_DATA = 10,
    FOLDER_INFO_ROOT = 11,      // information-data root from the profile; not created
    FOLDER_QQ_BASE = 12,
    FOLDER_MEMO = 13,
    FOLDER_FINANCIAL = 14,
    FOLDER_HTML = 15,
    FOLDER_KEYBOARD = 16,
    FOLDER_USER_INDEX_FILE = 17, // a file path; only its folder is created
    FOLDER_FENSHI = 18,
    FOLDER_INIT_DAT = 19,
    FOLDER_XIADAN = 20,
    FOLDER_EDITED_DATA = 21,
    FOLDER_BLOCK_INDEX = 22,
    FOLDER_EXTERN_DLL = 23,
    FOLDER_SPLIT_DIR = 24,
    FOLDER_SPLIT_RESTORE = 25,
    FOLDER_SPLIT_SETTING = 26,
    FOLDER_MARKET_BLOCK2 = 27,   // same as 0
    FOLDER_FACE = 28,
    FOLDER_SPLIT_TEMPLATE = 29,
    FOLDER_SPLIT_STOCK_POOL = 30,
    FOLDER_BLOCK_DLL = 31,
    FOLDER_BLOCK = 32,
    FOLDER_NOTICE_SET = 33,
    FOLDER_DATA = 34,
};

// Full path of the folder (or, for id 17, the file) of the id, creating the
// last folder level when it is missing. Never fails.
CString GetFolderPath(int folderId, int marketType = 0);
// "HQ", "GG", "QH", "WH" or empty, by the market class of the type.
CString GetMarketFolderPrefix(int marketType);
// The folder of the running module, ending in a separator; computed once.
CString GetProgramFolder();
// "<program folder>Face\<n>\": the folder of skin set n.
CString GetFaceFolder(int face);
// Settings folder + "AdvanceFile.cfg".
CString GetAdvanceFilePath();
// Name of the packed archive of a user folder, empty for other ids.
CString GetFolderBackupName(int folderId);

// 1 when the path exists or was created; 0 at the first level that cannot be
// created. Without createAll only the last level is attempted (result 1).
BOOL CreateFolderPath(const CString& path, BOOL createAll);
// Deletes a folder with everything in it: 0 for an empty path, 1 when the
// path does not exist, else whether the folder itself could be removed.
BOOL DeleteFolderTree(const CString& path);
// Cuts the file name at its first character that a file name cannot hold;
// always 1.
BOOL MakeValidFileName(CString& path);
