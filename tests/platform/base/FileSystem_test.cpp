/*
 * These tests hold the C runtime, Win32 and class library file functions to Windows rules on a
 * POSIX file system: names match in any case, both slashes separate folders, and failures set
 * errno or the last error. Tests that touch the disk prepare files in a TempDir, call the
 * functions with other spellings, and check the real result through TempDir or std::filesystem.
 * The last error is read straight after the failing call, because a later call may replace it.
 * Splitting, joining and wildcard matching work on strings alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/FileSystem.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

// Clearing the write bits is what makes a file read-only for the functions tested here. ASSERT_EQ
// returns from this helper only, not from the calling test.
void MakeReadOnly(const std::string& path)
{
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
}

TEST(FileSystem, AccessChecksModesAndReadOnlyFiles)
{
    TempDir dir;
    dir.write("rw.txt", "x");
    dir.write("ro.txt", "x");
    MakeReadOnly(dir.str() + "ro.txt");
    // Mode 0 asks whether the path exists, 2 whether it can be written, 4 whether it can be read,
    // and 6 both. Mode 1 is none of these and gives -1 even for an existing file.
    struct Case {
        const char* name;
        int mode;
        int expected;
    } cases[] = {
        {"RW.TXT", 0, 0}, {"rw.txt", 2, 0}, {"rw.txt", 4, 0}, {"rw.txt", 6, 0},
        {"ro.txt", 0, 0}, {"ro.txt", 4, 0}, {"ro.txt", 2, -1}, {"RO.txt", 6, -1},
        {"missing.txt", 0, -1}, {"rw.txt", 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_access((dir.str() + c.name).c_str(), c.mode), c.expected) << c.name << " mode " << c.mode;
    EXPECT_EQ(_access((dir.str() + "Setting\\").c_str(), 0), -1);
    EXPECT_EQ(_access(dir.path().c_str(), 0), 0) << "folders exist too";
}

TEST(FileSystem, MakesAndRemovesFoldersOneLevelAtATime)
{
    TempDir dir;
    std::string a = dir.str() + "Setting";
    EXPECT_EQ(_mkdir(a.c_str()), 0);
    EXPECT_EQ(_mkdir((dir.str() + "SETTING").c_str()), -1) << "same folder in another case";
    EXPECT_EQ(errno, EEXIST);
    // Only the last folder of a path is created; x does not exist, so the call fails with ENOENT.
    EXPECT_EQ(_mkdir((dir.str() + "x\\y").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);

    dir.write("Setting/f.txt", "");
    EXPECT_EQ(_rmdir((dir.str() + "setting").c_str()), -1) << "not empty";
    // std::filesystem takes names exactly as written, so the case must match here, unlike in the
    // calls around it.
    fs::remove(dir.path() / "Setting/f.txt");
    EXPECT_EQ(_rmdir((dir.str() + "setting").c_str()), 0);
    EXPECT_FALSE(fs::exists(a));
}

TEST(FileSystem, Win32FolderAndFileCallsSetLastError)
{
    TempDir dir;
    const std::string d = dir.str();
    dir.write("f.txt", "abc");
    dir.write("ro.txt", "abc");
    MakeReadOnly(d + "ro.txt");

    EXPECT_TRUE(CreateDirectoryA((d + "New").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA((d + "NEW").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryA((d + "a\\b").c_str(), nullptr));
    // A missing parent folder gives this code; a missing file in an existing folder gives
    // ERROR_FILE_NOT_FOUND, as the next check shows.
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    EXPECT_FALSE(DeleteFileA((d + "missing.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(DeleteFileA((d + "nodir\\missing.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(DeleteFileA((d + "new").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "a folder is not deleted as a file";
    // POSIX lets a file be unlinked if its folder is writable, whatever the file's own mode, so
    // DeleteFileA has to refuse by looking at the mode itself.
    EXPECT_FALSE(DeleteFileA((d + "RO.TXT").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "read-only files stay";
    EXPECT_TRUE(fs::exists(d + "ro.txt"));
    EXPECT_TRUE(DeleteFileA((d + "F.TXT").c_str()));
    EXPECT_FALSE(fs::exists(d + "f.txt"));

    dir.write("new/inner.txt", "");
    EXPECT_FALSE(RemoveDirectoryA((d + "new").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    // The path exists but is a file, which has its own error code, apart from those for a missing
    // path.
    EXPECT_FALSE(RemoveDirectoryA((d + "ro.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST(FileSystem, CopyFileHonoursFailIfExistsAndNeverEmptiesItsSource)
{
    TempDir dir;
    const std::string d = dir.str();
    dir.write("src.dat", "source");
    dir.write("dst.dat", "old");
    // TRUE means fail if the target exists, and dst.dat counts as existing under the name DST.dat.
    EXPECT_FALSE(CopyFileA((d + "src.dat").c_str(), (d + "DST.dat").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(dir.read("dst.dat"), "old");
    EXPECT_TRUE(CopyFileA((d + "SRC.DAT").c_str(), (d + "dst.dat").c_str(), FALSE));
    EXPECT_EQ(dir.read("dst.dat"), "source");
    EXPECT_TRUE(CopyFileA((d + "src.dat").c_str(), (d + "Copy.dat").c_str(), TRUE));
    EXPECT_EQ(dir.read("Copy.dat"), "source");

    // Both names lead to one file. Opening the target for writing would empty it before it was
    // read, so the copy must be refused and the content is checked afterwards.
    EXPECT_FALSE(CopyFileA((d + "src.dat").c_str(), (d + "Src.Dat").c_str(), FALSE)) << "onto itself";
    EXPECT_EQ(dir.read("src.dat"), "source");
    EXPECT_FALSE(CopyFileA((d + "missing").c_str(), (d + "x").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileSystem, MoveFileRefusesExistingTargetsUnlessAskedToReplace)
{
    TempDir dir;
    const std::string d = dir.str();
    dir.write("a.txt", "A");
    dir.write("b.txt", "B");
    // The plain move finds b.txt under another case and refuses; the next one replaces it because
    // the flag asks for that.
    EXPECT_FALSE(MoveFileA((d + "a.txt").c_str(), (d + "B.TXT").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileExA((d + "A.TXT").c_str(), (d + "b.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(dir.read("b.txt"), "A");
    EXPECT_FALSE(fs::exists(d + "a.txt"));

    EXPECT_TRUE(MoveFileA((d + "b.txt").c_str(), (d + "Sub.Name").c_str()));
    // The target name finds the source file itself, which must not count as an existing target.
    EXPECT_TRUE(MoveFileA((d + "sub.name").c_str(), (d + "SUB.NAME").c_str())) << "a change of case only";
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    // One entry in the new spelling shows that the file was renamed and not copied beside the old
    // name.
    EXPECT_EQ(names, std::vector<std::string>{"SUB.NAME"});
    EXPECT_FALSE(MoveFileA((d + "gone").c_str(), (d + "x").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileSystem, AttributesTellFoldersFilesAndReadOnly)
{
    TempDir dir;
    const std::string d = dir.str();
    dir.write("Setting/a.ini", "12345");
    EXPECT_EQ(GetFileAttributesA((d + "setting").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA((d + "SETTING\\A.INI").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(SetFileAttributesA((d + "setting\\a.ini").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA((d + "setting\\a.ini").c_str()), FILE_ATTRIBUTE_READONLY);
    // Setting NORMAL takes the read-only mark away again.
    EXPECT_TRUE(SetFileAttributesA((d + "setting\\a.ini").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA((d + "setting\\a.ini").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA((d + "missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(PathFileExistsA((d + "Setting\\A.ini").c_str()));
    EXPECT_FALSE(PathFileExistsA((d + "Setting\\B.ini").c_str()));
    EXPECT_EQ(GetFileLength((d + "setting\\a.ini").c_str()), 5);
    // A folder has no file length; -1 cannot be mistaken for a real one.
    EXPECT_EQ(GetFileLength((d + "setting").c_str()), -1);
}

TEST(FileSystem, SplitsAndMakesPathsTheWindowsWay)
{
    // Either slash ends the folder part, and only the last dot after it starts the extension:
    // "a.b.ini" gives "a.b" and ".ini", while the dot in "dir.d/name" belongs to the folder.
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    } cases[] = {
        {"C:\\x\\ab.txt", "C:", "\\x\\", "ab", ".txt"},
        {"/root/Setting\\a.b.ini", "", "/root/Setting\\", "a.b", ".ini"},
        {"noext", "", "", "noext", ""},
        {"dir.d/name", "", "dir.d/", "name", ""},
        {"C:", "C:", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        char drive[_MAX_DRIVE], dirPart[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dirPart, fname, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dirPart, c.dir) << c.path;
        EXPECT_STREQ(fname, c.fname) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
        char joined[_MAX_PATH];
        // The split parts keep their own colon, slashes and dot, so joining them must give the
        // input back without doubling any.
        _makepath(joined, drive, dirPart, fname, ext);
        EXPECT_STREQ(joined, c.path) << "rejoined";
    }
    char path[_MAX_PATH];
    // Parts given without punctuation get it added: a colon after the drive, a backslash after the
    // folder and a dot before the extension. No slash is put between drive and folder.
    _makepath(path, "D", "data", "file", "txt");
    EXPECT_STREQ(path, "D:data\\file.txt");
    _splitpath("C:\\only\\drive.and", nullptr, nullptr, nullptr, nullptr); // null outputs are allowed

    // The folder part is 401 characters with its backslash, more than the buffer holds. It is cut
    // to leave room for the null, and the file name after it still comes out whole.
    std::string longDir(400, 'd');
    char fname[_MAX_FNAME], dirPart[_MAX_DIR];
    _splitpath((longDir + "\\name.x").c_str(), nullptr, dirPart, fname, nullptr);
    EXPECT_EQ(std::string(dirPart).size(), _MAX_DIR - 1u) << "cut to its buffer";
    EXPECT_STREQ(fname, "name");
}

TEST(FileSystem, MatchesWildcardsWithoutCase)
{
    // "*.*" also matches names without a dot, so "a*.*" takes "abc". A question mark stands for
    // one character, not one byte, as "板" shows. The pattern must cover the whole name: "*a*b"
    // fits "xaxxb" but not "xaxxbc".
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "noext", true},     {"*.*", "a.b", true},        {"*", ".", true},
        {"*.txt", "A.TXT", true},   {"*.txt", "a.txt.bak", false}, {"?.txt", "b.txt", true},
        {"?.txt", "ab.txt", false}, {"a*.*", "abc", true},       {"*.day", "SH600000.DAY", true},
        {"SH6*", "sh600000.day", true}, {"?.blk", "板.blk", true}, {"*a*b", "xaxxb", true},
        {"*a*b", "xaxxbc", false},  {"exact.ini", "EXACT.INI", true}, {"", "x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchFileNamePattern(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

// Lists the names a pattern finds. If error is given, it receives the last error from the failed
// search or from the end of the listing.
std::vector<std::string> FindAll(const std::string& pattern, DWORD* error = nullptr)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    // A failed search leaves no handle to close.
    if (h == INVALID_HANDLE_VALUE) {
        if (error)
            *error = GetLastError();
        return names;
    }
    // FindFirstFileA has already filled in the first entry, so it is stored before the next one is
    // asked for.
    do
        names.push_back(data.cFileName);
    while (FindNextFileA(h, &data));
    // Read before FindClose, which could change the last error.
    if (error)
        *error = GetLastError();
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST(FileSystem, FindFirstFileListsMatchingEntriesInNameOrder)
{
    TempDir dir;
    dir.write("Data/b.TXT", "12");
    dir.write("Data/a.txt", "1");
    dir.write("Data/noext", "");
    dir.write("Data/Sub/x", "");
    const std::string d = dir.str();
    using V = std::vector<std::string>;
    DWORD error = 0;
    // The dot entries come first and the rest are sorted without regard to case; in byte order
    // "Sub" would stand before "a.txt".
    EXPECT_EQ(FindAll(d + "data\\*.*", &error), (V{".", "..", "a.txt", "b.TXT", "noext", "Sub"}));
    EXPECT_EQ(error, ERROR_NO_MORE_FILES);
    EXPECT_EQ(FindAll(d + "DATA\\*.txt"), (V{"a.txt", "b.TXT"}));
    EXPECT_EQ(FindAll(d + "Data/?.TXT"), (V{"a.txt", "b.TXT"}));
    EXPECT_EQ(FindAll(d + "Data\\NOEXT"), (V{"noext"}));
    EXPECT_EQ(FindAll(d + "Data\\*.zip", &error), V{});
    // The folder exists but nothing in it matches; a missing folder gives ERROR_PATH_NOT_FOUND
    // instead, as checked below.
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindAll(d + "Nowhere\\*.*", &error), V{});
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);

    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((d + "data\\b.txt").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 2u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    // File times count 100-nanosecond steps from 1601, so a present-day time always has a high
    // half above zero.
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    FindClose(h);
    h = FindFirstFileA((d + "data\\sub").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "Sub");
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);

    // h still holds the value of the search just closed; using it must fail with an error code,
    // and closing it twice must fail too.
    EXPECT_FALSE(FindNextFileA(h, &data)) << "closed handle";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(h));
}

TEST(FileSystem, FileFindWalksEntriesTheClassLibraryWay)
{
    TempDir dir;
    dir.write("Block/a.blk", "1234");
    dir.write("Block/Old/x", "");
    CFileFind finder;
    std::vector<std::string> files, folders, paths;
    // FindFile only starts the search; an entry can be read after the first FindNextFile.
    BOOL more = finder.FindFile((dir.str() + "block\\*.*").c_str());
    ASSERT_TRUE(more);
    EXPECT_EQ(finder.GetFileName(), "") << "nothing before the first FindNextFile";
    int steps = 0;
    while (more) {
        // The result tells whether another entry follows, not whether this one is valid. The last
        // entry comes with FALSE and must still be handled, so the body runs four times for four
        // entries.
        more = finder.FindNextFile();
        ++steps;
        if (finder.IsDots())
            continue;
        paths.push_back(finder.GetFilePath().str());
        if (finder.IsDirectory()) {
            folders.push_back(finder.GetFileName().str());
        } else {
            files.push_back(finder.GetFileName().str());
            EXPECT_EQ(finder.GetLength(), 4u);
            EXPECT_EQ(finder.GetFileTitle(), "a");
        }
    }
    EXPECT_EQ(steps, 4) << ". .. a.blk Old";
    EXPECT_EQ(files, std::vector<std::string>{"a.blk"});
    EXPECT_EQ(folders, std::vector<std::string>{"Old"});
    // The folder keeps the spelling of the search pattern, "block\", while the entry names are as
    // on disk.
    EXPECT_EQ(paths, (std::vector<std::string>{dir.str() + "block\\a.blk", dir.str() + "block\\Old"}));
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_FALSE(finder.FindFile((dir.str() + "block\\*.none").c_str()));
}

} // namespace
