// Shortcuts, the URL history and help files.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/base/Profile.h"
#include "platform/base/KnownFolders.h"
#include "platform/base/Time.h"
#include "tests/platform/frame/FrameTestSupport.h"
#include "tests/support/TempDir.h"

using namespace frame_test;
using testing_support::TempDir;
using tidemark::com::Utf16ToUtf8;
using tidemark::com::Utf8ToUtf16;

namespace {

// Creates an in-process COM object and hands its one reference to the caller, who must release it.
// A failure is recorded and normally gives null, but does not stop the test. Interface and iid
// must name the same interface, as the cast to void** hides a mismatch from the compiler.
template <class Interface>
Interface* Make(REFCLSID clsid, REFIID iid)
{
    Interface* object = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&object)), S_OK);
    return object;
}

// The pointer is good only as long as the string. A temporary passed within a call lasts until
// that statement ends, so the result must not be stored.
LPCOLESTR Wide(const std::u16string& text) { return text.c_str(); }

TEST(ShellLinkTest, ALinkSavedAndLoadedLeadsToItsTarget)
{
    TempDir dir;
    const std::string target = dir.write("数据/说明.txt", "x");
    const std::u16string linkFile = Utf8ToUtf16(dir.str() + "说明.lnk");

    IShellLinkA* link = Make<IShellLinkA>(CLSID_ShellLink, IID_IShellLinkA);
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(link->SetPath(target.c_str()), S_OK);
    link->SetArguments("--root \"D:\\行情\"");
    link->SetDescription("说明文件");
    IPersistFile* file = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    // S_OK means unsaved changes and S_FALSE none. Both are success codes, so they have to be
    // compared exactly. The Save below, told to remember the file, clears the state.
    EXPECT_EQ(file->IsDirty(), S_OK);
    ASSERT_EQ(file->Save(Wide(linkFile), TRUE), S_OK);
    EXPECT_EQ(file->IsDirty(), S_FALSE);
    // The persistence interface holds a reference of its own, so file and link are each released.
    file->Release();
    link->Release();

    IShellLinkA* again = Make<IShellLinkA>(CLSID_ShellLink, IID_IShellLinkA);
    ASSERT_EQ(again->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    ASSERT_EQ(file->Load(Wide(linkFile), STGM_READ), S_OK);
    char text[MAX_PATH];
    ASSERT_EQ(again->GetPath(text, sizeof text, nullptr, 0), S_OK);
    EXPECT_EQ(std::string(text), target);
    again->GetArguments(text, sizeof text);
    EXPECT_EQ(std::string(text), "--root \"D:\\行情\"");
    // The size of 5 leaves 4 bytes for text besides the terminator. Each of these characters takes
    // 3 bytes in UTF-8, so one fits and the second is dropped whole instead of being split.
    again->GetDescription(text, 5);
    EXPECT_EQ(std::string(text), "说") << "cut on a whole character";
    EXPECT_EQ(again->Resolve(nullptr, SLR_NO_UI), S_OK);
    file->Release();
    again->Release();

    char resolved[MAX_PATH];
    EXPECT_TRUE(AfxResolveShortcut(nullptr, Utf16ToUtf8(linkFile).c_str(), resolved, sizeof resolved));
    EXPECT_EQ(std::string(resolved), target);
    // A plain text file gives FALSE, yet its name is still copied to the buffer, so a caller can
    // use the buffer either way.
    EXPECT_FALSE(AfxResolveShortcut(nullptr, target.c_str(), resolved, sizeof resolved)) << "not a link";
    EXPECT_EQ(std::string(resolved), target) << "the name passes through";

    // Only the target goes; the link file stays. Load therefore still succeeds and it is Resolve
    // that reports the loss, whereas a missing link file already fails in Load.
    std::remove(target.c_str());
    IShellLinkA* stale = Make<IShellLinkA>(CLSID_ShellLink, IID_IShellLinkA);
    stale->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    ASSERT_EQ(file->Load(Wide(linkFile), STGM_READ), S_OK);
    EXPECT_EQ(stale->Resolve(nullptr, SLR_NO_UI), S_FALSE) << "the target is gone";
    EXPECT_EQ(file->Load(Wide(Utf8ToUtf16(dir.str() + "none.lnk")), STGM_READ), STG_E_FILENOTFOUND);
    file->Release();
    stale->Release();
    // An interface ID is used as the class ID here, and no class is registered under it.
    EXPECT_EQ(CoCreateInstance(IID_IShellLinkA, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&stale)),
              REGDB_E_CLASSNOTREG);
}

TEST(ShellLinkTest, InternetShortcutsInTheFavouritesReadAsTheBrowserReadsThem)
{
    char favourites[MAX_PATH];
    // TRUE creates the favourites folder if it does not exist yet, so the Save below has somewhere
    // to write.
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, favourites, CSIDL_FAVORITES, TRUE));
    const std::string file = std::string(favourites) + "/新浪财经.url";
    IUniformResourceLocatorA* url = Make<IUniformResourceLocatorA>(CLSID_InternetShortcut, IID_IUniformResourceLocatorA);
    ASSERT_NE(url, nullptr);
    ASSERT_EQ(url->SetURL("http://finance.example.com/", 0), S_OK);
    IPersistFile* persist = nullptr;
    ASSERT_EQ(url->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)), S_OK);
    ASSERT_EQ(persist->Save(Wide(Utf8ToUtf16(file)), TRUE), S_OK);
    persist->Release();
    url->Release();

    char address[2048];
    // Reads the file as an INI file, past the shortcut object, so the format on disk is checked
    // and not just that the object can read its own output.
    GetPrivateProfileStringA("InternetShortcut", "URL", "", address, sizeof address, file.c_str());
    EXPECT_STREQ(address, "http://finance.example.com/");

    IUniformResourceLocatorA* loaded = Make<IUniformResourceLocatorA>(CLSID_InternetShortcut, IID_IUniformResourceLocatorA);
    loaded->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
    ASSERT_EQ(persist->Load(Wide(Utf8ToUtf16(file)), STGM_READ), S_OK);
    LPSTR got = nullptr;
    ASSERT_EQ(loaded->GetURL(&got), S_OK);
    EXPECT_STREQ(got, "http://finance.example.com/");
    // GetURL allocates the string and the caller frees it with the COM task allocator.
    CoTaskMemFree(got);
    persist->Release();
    loaded->Release();
    // The favourites folder is not a temporary one, so the test removes its own file.
    std::remove(file.c_str());
}

TEST(UrlHistoryTest, VisitsAreKeptUpdatedEnumeratedAndDeleted)
{
    IUrlHistoryStg2* history = Make<IUrlHistoryStg2>(CLSID_CUrlHistory, IID_IUrlHistoryStg2);
    ASSERT_NE(history, nullptr);
    // The history is kept in a file, so entries left by earlier runs must go before the list is
    // compared.
    ASSERT_EQ(history->ClearHistory(), S_OK);
    ASSERT_EQ(history->AddUrl(Wide(u"http://a.example/"), Wide(u"行情\t首页"), 0), S_OK);
    ASSERT_EQ(history->AddUrl(Wide(u"http://b.example/"), nullptr, 0), S_OK);
    // The same address again updates the entry: the list below has one line for it, with the new
    // title, still ahead of the second address.
    ASSERT_EQ(history->AddUrl(Wide(u"http://a.example/"), Wide(u"行情首页"), 0), S_OK) << "a second visit";

    IEnumSTATURL* entries = nullptr;
    ASSERT_EQ(history->EnumUrls(&entries), S_OK);
    std::vector<std::string> seen;
    STATURL entry{};
    entry.cbSize = sizeof entry;
    ULONG fetched = 0;
    // Next gives S_OK only when it delivers as many entries as asked for, so the first short
    // answer ends the loop.
    while (entries->Next(1, &entry, &fetched) == S_OK) {
        seen.push_back(Utf16ToUtf8(tidemark::com::WideView(entry.pwcsUrl)) + "|" +
                       (entry.pwcsTitle ? Utf16ToUtf8(tidemark::com::WideView(entry.pwcsTitle)) : "-"));
        EXPECT_GT(CompareFileTime(&entry.ftExpires, &entry.ftLastVisited), 0);
        // Both strings belong to the caller and must be freed before the next round overwrites the
        // pointers. A title may be null, which CoTaskMemFree accepts.
        CoTaskMemFree(entry.pwcsUrl);
        CoTaskMemFree(entry.pwcsTitle);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"http://a.example/|行情首页", "http://b.example/|-"}));
    // The loop left the enumerator at its end, so it has to be rewound before the filter can find
    // anything. The filter matches the beginning of an address.
    entries->Reset();
    entries->SetFilter(Wide(u"http://b"), 0);
    ASSERT_EQ(entries->Next(1, &entry, &fetched), S_OK);
    EXPECT_EQ(Utf16ToUtf8(tidemark::com::WideView(entry.pwcsUrl)), "http://b.example/");
    CoTaskMemFree(entry.pwcsUrl);
    entries->Release();

    EXPECT_EQ(history->QueryUrl(Wide(u"http://a.example/"), 0, nullptr), S_OK);
    ASSERT_EQ(history->DeleteUrl(Wide(u"http://a.example/"), 0), S_OK);
    EXPECT_EQ(history->QueryUrl(Wide(u"http://a.example/"), 0, nullptr), E_FAIL);

    // A damaged line in the store is left out; the rest stays.
    const std::string store = tidemark::KnownFolderPath(CSIDL_HISTORY) + "/urlhistory.txt";
    // The temporary stream closes at the end of this statement, so both lines are on disk before
    // the next enumeration. The second line is not valid UTF-8.
    std::ofstream(store, std::ios::app) << "garbage without fields\n\xFF\xFE\n";
    ASSERT_EQ(history->EnumUrls(&entries), S_OK);
    ULONG count = 0;
    STATURL many[4]{};
    entries->Next(4, many, &count);
    // Four entries are asked for and one comes: the first address was deleted, the two bad lines
    // are skipped, and the second address remains.
    EXPECT_EQ(count, 1u);
    for (ULONG i = 0; i < count; ++i) {
        CoTaskMemFree(many[i].pwcsUrl);
        CoTaskMemFree(many[i].pwcsTitle);
    }
    entries->Release();
    history->Release();
}

TEST(HelpTest, HelpFilesOpenWithTheDesktopsHandlerWhenTheyExist)
{
    TempDir dir;
    const std::string file = dir.write("Help/help.chm", "x");
    std::vector<std::string> opened;
    // The opener refers to the local list, so it has to be replaced before the test ends; the last
    // SetHelpOpener call takes it out.
    tidemark::frame::SetHelpOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    EXPECT_TRUE(::WinHelpA(nullptr, (dir.str() + "HELP\\HELP.CHM").c_str(), HELP_CONTEXT, 300));
    // The result is null even though the file was opened, so success shows only in the last error.
    // The topic after "::" and the window name after ">" do not reach the opener.
    EXPECT_EQ(::HtmlHelpA(nullptr, (dir.str() + "help/help.chm::/topic.htm>main").c_str(), HH_DISPLAY_TOPIC, 0),
              nullptr);
    EXPECT_EQ(::GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(opened, (std::vector<std::string>{file, file})) << "the file part of the name, found without case";

    EXPECT_FALSE(::WinHelpA(nullptr, (dir.str() + "Tidemark.hlp").c_str(), HELP_PARTIALKEY, 0)) << "no such file";
    // Quitting needs no file and succeeds without calling the opener.
    EXPECT_TRUE(::WinHelpA(nullptr, nullptr, HELP_QUIT, 0));
    tidemark::frame::SetHelpOpener([](const std::string&) { return false; });  // no viewer on the machine
    EXPECT_FALSE(::WinHelpA(nullptr, file.c_str(), HELP_FINDER, 0));
    tidemark::frame::SetHelpOpener(nullptr);
    // Still the two opens from above: the missing file and the quit never reached the first
    // opener, and the second one records nothing.
    EXPECT_EQ(opened.size(), 2u);
}

TEST(SplitterLayoutTest, RowsAndColumnsGetTheirIdealSizesAndTheLastTheRest)
{
    // Each entry holds the minimum, the ideal and the current size, in that order; the layout
    // fills in the last.
    CSplitterWnd::CRowColInfo info[3] = {{10, 100, 0}, {50, 30, 0}, {10, 80, 0}};
    AfxLayoutRowCol(info, 3, 300, 6);
    EXPECT_EQ(info[0].nCurSize, 100);
    EXPECT_EQ(info[1].nCurSize, 0) << "an ideal size below the minimum hides the row";
    // The last row takes what is left, 300 - 100 - 6 - 0 - 6 = 188, and not its ideal 80. The bar
    // beside the hidden row still takes its 6.
    EXPECT_EQ(info[2].nCurSize, 300 - 100 - 6 - 0 - 6);
}

}  // namespace
