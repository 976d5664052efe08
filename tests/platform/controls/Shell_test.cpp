// The shell's name space, file information and the folder browser's result.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/Com.h"
#include "platform/base/DataRoot.h"
#include "platform/base/PathMap.h"
#include "platform/base/Registry.h"
#include "platform/base/SystemInfo.h"
#include "platform/controls/Controls.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

using namespace controls_test;
using testing_support::TempDir;

namespace {

// A display name as the program's code reads one, from any of the three forms.
std::string FromStrRet(const STRRET& name)
{
    // In this form the string was allocated for the caller. It is converted to UTF-8 first and
    // freed afterwards; the other branch reads the buffer inside the structure, which needs no
    // freeing.
    if (name.uType == STRRET_WSTR) {
        std::string text = tidemark::com::Utf16ToUtf8(tidemark::com::WideView(name.pOleStr));
        CoTaskMemFree(name.pOleStr);
        return text;
    }
    return name.cStr;
}

// Lists the display names of a folder's children that match the flags. The names are sorted by
// bytes, so the expected lists do not depend on the order of enumeration.
std::vector<std::string> Children(IShellFolder* folder, SHCONTF flags)
{
    std::vector<std::string> names;
    IEnumIDList* items = nullptr;
    EXPECT_EQ(folder->EnumObjects(nullptr, flags, &items), S_OK);
    // The expectation above does not stop the function, so a missing enumerator has to end it here
    // with an empty list.
    if (!items)
        return names;
    LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    // Items are fetched one at a time until Next returns something other than S_OK. Each list
    // belongs to the caller and is freed once its name has been read.
    while (items->Next(1, &item, &fetched) == S_OK) {
        STRRET name{};
        EXPECT_EQ(folder->GetDisplayNameOf(item, SHGDN_NORMAL, &name), S_OK);
        names.push_back(FromStrRet(name));
        CoTaskMemFree(item);
    }
    items->Release();
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ShellFolder, TheNameSpaceIsWalkedFromTheDesktopByItemIdLists)
{
    TempDir dir;
    dir.write("数据/日线/sh.day", "x");
    dir.write("数据/说明.txt", "x");
    dir.write("数据/.hidden", "x");
    IShellFolder* desktop = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    EXPECT_EQ(Children(desktop, SHCONTF_FOLDERS), (std::vector<std::string>{"主文件夹", "计算机"}));

    // Parse a path into an absolute list, bind to it, walk its children.
    const std::string root = dir.path().string() + "/数据";
    std::u16string wide = tidemark::com::Utf8ToUtf16(root);
    LPITEMIDLIST pidl = nullptr;
    // An in and out value: the bits set here are the questions, and those left afterwards hold for
    // the item. Both remain because the folder contains another folder.
    ULONG attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
    ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, wide.data(), nullptr, &pidl, &attributes), S_OK);
    EXPECT_EQ(attributes, SFGAO_FOLDER | SFGAO_HASSUBFOLDER);
    IShellFolder* folder = nullptr;
    ASSERT_EQ(desktop->BindToObject(pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)), S_OK);
    EXPECT_EQ(Children(folder, SHCONTF_FOLDERS), std::vector<std::string>{"日线"});
    EXPECT_EQ(Children(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS), (std::vector<std::string>{"日线", "说明.txt"}));
    // Without SHCONTF_FOLDERS the subfolder drops out, and the dot file appears only because
    // hidden items are asked for; the call before this one does not list it.
    EXPECT_EQ(Children(folder, SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN),
              (std::vector<std::string>{".hidden", "说明.txt"}));

    // The byte form: records with a count, a zero record at the end; split and join as on Windows.
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(pidl, path));
    EXPECT_EQ(std::string(path), root);
    PCUITEMID_CHILD last = ILFindLastID(pidl);
    // The count in cb includes its own two bytes, so the name is cb - 2 bytes long: six bytes of
    // UTF-8 for these two characters give a cb of 8. The pointer leads into pidl and is no copy.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(last->mkid.abID), last->mkid.cb - 2), "数据");
    // ILRemoveLastID shortens a list in place, so it works on a clone; pidl stays whole for the
    // comparison below and keeps last valid.
    LPITEMIDLIST parent = ILClone(pidl);
    ASSERT_TRUE(ILRemoveLastID(parent));
    LPITEMIDLIST joined = ILCombine(parent, last);
    EXPECT_TRUE(ILIsEqual(joined, pidl));
    EXPECT_EQ(ILGetSize(joined), ILGetSize(pidl));

    // The shell's order: folders first, then names.
    IEnumIDList* items = nullptr;
    ASSERT_EQ(folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items), S_OK);
    LPITEMIDLIST a = nullptr, b = nullptr;
    ULONG fetched = 0;
    ASSERT_EQ(items->Next(1, &a, &fetched), S_OK);
    ASSERT_EQ(items->Next(1, &b, &fetched), S_OK);
    EXPECT_EQ(items->Next(1, &b, &fetched), S_FALSE);
    const HRESULT order = folder->CompareIDs(0, a, b);
    const HRESULT reverse = folder->CompareIDs(0, b, a);
    // The result of a comparison is a signed 16-bit number in the low half of the HRESULT. The
    // cast restores the sign: 0xFFFF becomes -1. Swapping the items must negate it.
    EXPECT_EQ(static_cast<short>(HRESULT_CODE(order)), -static_cast<short>(HRESULT_CODE(reverse)));
    ULONG attributesA = SFGAO_FOLDER;
    PCUITEMID_CHILD one[] = {a};
    folder->GetAttributesOf(1, one, &attributesA);
    // The attribute bit survives only if a is a folder. A negative order means a comes first, so
    // the two sides must agree whichever item the enumerator returned first.
    EXPECT_EQ(static_cast<short>(HRESULT_CODE(order)) < 0, attributesA == SFGAO_FOLDER);
    items->Release();

    // Released through the shell's allocator, as the folder browser does.
    IMalloc* malloc = nullptr;
    ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
    // The five lists come from parsing, cloning, combining and enumerating, and the one allocator
    // frees them all. The pointer last is left out because it lies inside pidl.
    for (LPITEMIDLIST list : {pidl, parent, joined, a, b})
        malloc->Free(list);
    malloc->Release();
    folder->Release();
    IShellFolder* none = nullptr;
    // Binding with no item list must fail and must leave the output pointer null, so there is
    // nothing to release.
    EXPECT_NE(desktop->BindToObject(nullptr, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&none)), S_OK);
    EXPECT_EQ(none, nullptr);
    desktop->Release();
}

TEST(ShellFolder, KnownFoldersLieBelowTheDataRootAndAppearInTheRegistry)
{
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_FAVORITES, TRUE));
    EXPECT_EQ(std::string(path), DataRoot() + "Favorites");
    LPITEMIDLIST pidl = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_FAVORITES, &pidl), S_OK);
    char fromList[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(pidl, fromList));
    EXPECT_STREQ(fromList, path);
    ILFree(pidl);

    // Read as the browser page reads it: the registry value, its variables expanded.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    char value[MAX_PATH];
    // On input the size of the buffer, on output the number of bytes stored.
    DWORD size = sizeof value;
    ASSERT_EQ(RegQueryValueExA(key, "Favorites", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    char expanded[MAX_PATH];
    // The stored value may contain environment variables, so it equals the folder's path only
    // after expansion.
    ExpandEnvironmentStringsA(value, expanded, sizeof expanded);
    EXPECT_STREQ(expanded, path);
    // This call passes path as its output buffer again, so it stands after the last comparison
    // that needs the old content.
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x7F, TRUE)) << "an unknown kind";

    // They are the data root's own, made anew each time: a saved registry does not hold them.
    HKEY own = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\TidemarkTest\\Shell", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &own, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExA(own, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    RegCloseKey(own);
    std::ifstream file(DataRoot() + "registry.ini");
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Finding the test's own key proves that the file was written and read. Without this check an
    // empty or missing file would satisfy the next expectation as well.
    EXPECT_NE(saved.find("TidemarkTest"), std::string::npos);
    EXPECT_EQ(saved.find("Favorites"), std::string::npos) << saved;
}

TEST(ShellFileInfo, SystemImageListAndKindsOfFiles)
{
    AfxWinInit();
    TempDir dir;
    dir.write("收藏/新浪.url", "[InternetShortcut]\r\nURL=http://www.sina.com.cn\r\n");
    dir.write("收藏/说明.txt", "x");
    SHFILEINFOA info{};
    // With SHGFI_SYSICONINDEX the return value is the handle of the system image list. The list is
    // shared, so the test does not destroy it.
    const auto small = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    ASSERT_NE(small, nullptr) << "the drive root of the folder trees";
    int cx = 0, cy = 0;
    ImageList_GetIconSize(small, &cx, &cy);
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    const auto large = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX));
    ASSERT_NE(large, small);
    ImageList_GetIconSize(large, &cx, &cy);
    EXPECT_EQ(cx, 32);
    EXPECT_EQ(SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON),
              reinterpret_cast<DWORD_PTR>(small))
        << "one system list for the process";

    const std::string folder = dir.path().string() + "/收藏";
    // One query and the answer expected: icon is an index into the system image list, type the
    // text shown for the kind of file. The same folder appears twice because SHGFI_OPENICON
    // changes its index from 1 to 2.
    struct Case {
        std::string path;
        UINT flags;
        int icon;
        const char* type;
    } cases[] = {
        {folder, 0, 1, "文件夹"},
        {folder, SHGFI_OPENICON, 2, "文件夹"},
        {folder + "/新浪.url", 0, 4, "Internet 快捷方式"},
        {folder + "/说明.txt", 0, 6, "文本文档"},
        {"x.DAT", SHGFI_USEFILEATTRIBUTES, 0, "DAT 文件"},
    };
    for (const Case& c : cases) {
        SHFILEINFOA got{};
        // The attributes passed here count only with SHGFI_USEFILEATTRIBUTES. That flag lets
        // "x.DAT" be answered from its name, although no such file was made; the other cases are
        // looked up on disk.
        ASSERT_NE(SHGetFileInfoA(c.path.c_str(), FILE_ATTRIBUTE_NORMAL, &got, sizeof got,
                                 c.flags | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_TYPENAME | SHGFI_DISPLAYNAME),
                  0u)
            << c.path;
        EXPECT_EQ(got.iIcon, c.icon) << c.path;
        EXPECT_STREQ(got.szTypeName, c.type) << c.path;
    }
    // Counted after the queries above, so it also shows that asking about particular files does
    // not add pictures to the list.
    EXPECT_EQ(ImageList_GetImageCount(small), 9) << "one image per kind";
    // Without SHGFI_USEFILEATTRIBUTES a path that does not exist gives 0.
    EXPECT_EQ(SHGetFileInfoA((folder + "/missing.url").c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX), 0u);

    // The pictures: each kind drawn on white, kept for a person to look at.
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // Made to match the screen, because a fresh memory context holds a one-pixel monochrome bitmap
    // and a bitmap made to match that would lose the colours.
    HBITMAP strip = ::CreateCompatibleBitmap(screen, 16 * 9, 16);
    HGDIOBJ old = ::SelectObject(dc, strip);
    RECT all{0, 0, 16 * 9, 16};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    for (int i = 0; i < 9; ++i)
        ImageList_Draw(small, i, dc, i * 16, 0, ILD_NORMAL);
    tidemark::testing::SavePng(dc, testing_support::PicturePath("system_icons.png"));
    // Picture i starts at x = 16 * i, so x = 24 is the middle of picture 1, the closed folder in
    // the table above, and x = 60 below falls into picture 3.
    EXPECT_EQ(::GetPixel(dc, 16 + 8, 10), RGB(240, 200, 80)) << "the folder's body";
    EXPECT_EQ(::GetPixel(dc, 16 + 0, 0), RGB(255, 255, 255)) << "the folder's corner lets the background through";
    EXPECT_EQ(::GetPixel(dc, 8, 8), RGB(255, 255, 255)) << "the document's paper";
    EXPECT_EQ(::GetPixel(dc, 3 * 16 + 12, 9), RGB(0, 160, 0)) << "the drive's light";
    ::SelectObject(dc, old);
    ::DeleteObject(strip);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);

    SHFILEINFOA withIcon{};
    // No image list is asked for here, so the return value is only success or failure, and the
    // results are in the structure.
    ASSERT_NE(SHGetFileInfoA(folder.c_str(), 0, &withIcon, sizeof withIcon, SHGFI_ICON | SHGFI_SMALLICON |
                                                                                  SHGFI_ATTRIBUTES | SHGFI_DISPLAYNAME),
              0u);
    ASSERT_NE(withIcon.hIcon, nullptr);
    EXPECT_STREQ(withIcon.szDisplayName, "收藏");
    EXPECT_TRUE(withIcon.dwAttributes & SFGAO_FOLDER);
    // An icon obtained through SHGFI_ICON belongs to the caller, unlike the shared image list.
    DestroyIcon(withIcon.hIcon);
}

TEST(ShellFolder, TheFolderBrowserGivesAnItemListOfThePathChosen)
{
    AfxWinInit();
    // The answer has to be waiting before the browser is called, since that call returns only when
    // a choice has been made.
    tidemark::testing::AnswerNextFolderBrowse(std::string("C:\\数据\\导出\\"));
    BROWSEINFOA bi{};
    // BROWSEINFO has no field for the length of this buffer; the interface expects room for
    // MAX_PATH characters.
    char name[MAX_PATH] = {};
    bi.pszDisplayName = name;
    LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
    ASSERT_NE(pidl, nullptr);
    char path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDListA(pidl, path));
    // The chosen path ended in a backslash. An item list holds names rather than separators, so
    // the path built from it comes back without one.
    EXPECT_STREQ(path, "C:\\数据\\导出");
    PCUITEMID_CHILD last = ILFindLastID(pidl);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(last->mkid.abID), last->mkid.cb - 2), "导出");
    IMalloc* malloc = nullptr;
    ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
    // The caller owns the returned list. It is freed last because last still points into it.
    malloc->Free(pidl);
}

}  // namespace
