/*
 * Checks binary and text file access against real files in a temporary directory. Tests seed files
 * with dir.write, drive CFile or CStdioFile on a path, and compare raw bytes with dir.read only
 * once no file object still has the file open. Failures are checked in both their forms: Open
 * returns false and fills in a CFileException, while the opening constructor, Seek, Write and
 * Remove throw one. ReadAll and ReadLines are the shared readers, and ReadLines compares decoded
 * text, so GBK and UTF-8 input meet the same expected strings.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/File.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

// Returns the contents from the first byte wherever the position was, and leaves the position at
// the end of what was read. The file must be open with read access.
std::string ReadAll(CFile& f)
{
    std::string out(static_cast<size_t>(f.GetLength()), '\0');
    // Without this rewind a caller positioned at the end, as after SetLength, would get an empty
    // string.
    f.SeekToBegin();
    // Cut to the count Read returned, so a short read leaves no padding zeros in the result.
    out.resize(f.Read(out.data(), static_cast<UINT>(out.size())));
    return out;
}

TEST(File, CreateTruncatesUnlessNoTruncate)
{
    TempDir dir;
    dir.write("Setting/runlog.dat", "old content");
    // Case and separators differ from the name on disk on purpose of the check: the open must find
    // Setting/runlog.dat through this spelling.
    const std::string path = dir.str() + "SETTING\\RunLog.dat";
    {
        CFile f;
        // modeNoTruncate turns modeCreate into "open or create", so the 11 existing bytes stay.
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite |
                                             CFile::shareDenyNone | CFile::typeBinary));
        EXPECT_EQ(f.GetLength(), 11u);
        EXPECT_EQ(f.SeekToEnd(), 11u);
        f.Write("+", 1);
        // The file now holds 12 bytes, yet this value stays at the 11 found by Open until Close
        // resets it to 0.
        EXPECT_EQ(f.GetLengthAtOpen(), 11u) << "the length the open saw";
        f.Close();
        EXPECT_EQ(f.GetLengthAtOpen(), 0u);
    }
    EXPECT_EQ(dir.read("Setting/runlog.dat"), "old content+");
    {
        // Without modeNoTruncate the same create flag empties the existing file, so both lengths
        // start at 0.
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(f.GetLength(), 0u);
        EXPECT_EQ(f.GetLengthAtOpen(), 0u) << "emptied by the open";
        f.Write("new", 3);
    }
    EXPECT_EQ(dir.read("Setting/runlog.dat"), "new");
    {
        // With no file to keep, modeNoTruncate still lets modeCreate make one.
        CFile f((dir.str() + "Setting\\Fresh.DAT").c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        EXPECT_EQ(f.GetFileName(), "Fresh.DAT");
        EXPECT_EQ(f.GetFilePath(), dir.str() + "Setting\\Fresh.DAT");
    }
    EXPECT_TRUE(fs::exists(dir.path() / "Setting/Fresh.DAT")) << "new file keeps the caller's case";
}

TEST(File, ReadsShortAtTheEndAndSeeksEveryWay)
{
    TempDir dir;
    CFile f(dir.write("k.day", "0123456789").c_str(), CFile::modeRead | CFile::shareDenyNone);
    char buf[8];
    EXPECT_EQ(f.Read(buf, 4), 4u);
    EXPECT_EQ(f.GetPosition(), 4u);
    // Relative to the current position: 4 - 2 = 2.
    EXPECT_EQ(f.Seek(-2, CFile::current), 2u);
    // Relative to the end: 10 - 3 = 7, which leaves three bytes for the next read.
    EXPECT_EQ(f.Seek(-3, CFile::end), 7u);
    EXPECT_EQ(f.Read(buf, 8), 3u) << "short count at the end";
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(f.Read(buf, 8), 0u);
    // The seek succeeds beyond the 10 bytes, and the read that follows reports 0 bytes instead of
    // throwing.
    EXPECT_EQ(f.Seek(20, CFile::begin), 20u) << "past the end is allowed";
    EXPECT_EQ(f.Read(buf, 8), 0u);
    try {
        f.Seek(-1, CFile::begin);
        FAIL() << "seek before the start must throw";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badSeek);
    }
    try {
        // The access mode is enforced at the write itself, and the refusal arrives as an
        // exception, not as a return value.
        f.Write("x", 1);
        FAIL() << "writing a file opened for reading must throw";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    }
}

TEST(File, SetLengthCutsOrExtendsAndMovesThePosition)
{
    TempDir dir;
    CFile f(dir.write("h.dat", "abcdef").c_str(), CFile::modeReadWrite | CFile::shareDenyNone);
    // The position follows the new end: cutting "abcdef" to 3 leaves "abc" with the position at 3.
    f.SetLength(3);
    EXPECT_EQ(f.GetLength(), 3u);
    EXPECT_EQ(f.GetPosition(), 3u);
    f.SetLength(5);
    // The added bytes must read as zeros. The explicit length 5 is needed because a string built
    // from the bare literal would stop at the first zero.
    EXPECT_EQ(ReadAll(f), std::string("abc\0\0", 5));
    f.SetLength(0);
    // Cutting to 0 also moved the position to 0, so "z" lands in the first byte. A position left
    // at 5 would put a gap before it.
    f.Write("z", 1);
    f.Close();
    EXPECT_EQ(dir.read("h.dat"), "z");
    EXPECT_EQ(f.m_hFile, CFile::hFileNull);
}

TEST(File, FailedOpensReportTheCause)
{
    TempDir dir;
    dir.write("ro.dat", "keep");
    ::chmod((dir.str() + "ro.dat").c_str(), 0444);
    fs::create_directory(dir.path() / "folder");
    // One row per failing open. Both the cause and the system error are compared, since a caller
    // may look at either. A missing file in an existing folder gives fileNotFound, while a missing
    // folder gives badPath.
    struct Case {
        std::string path;
        UINT flags;
        int cause;
        DWORD osError;
    } cases[] = {
        {dir.str() + "missing.dat", CFile::modeRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
        {dir.str() + "nodir\\x.dat", CFile::modeCreate | CFile::modeWrite, CFileException::badPath, ERROR_PATH_NOT_FOUND},
        {dir.str() + "folder", CFile::modeRead, CFileException::accessDenied, ERROR_ACCESS_DENIED},
        {dir.str() + "RO.DAT", CFile::modeReadWrite, CFileException::accessDenied, ERROR_ACCESS_DENIED},
        {dir.str() + "ro.dat", CFile::modeCreate | CFile::modeWrite, CFileException::accessDenied, ERROR_ACCESS_DENIED},
        {"", CFile::modeRead, CFileException::badPath, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        CFile f;
        // Fresh for each row, so a cause left by the previous row cannot satisfy the check.
        CFileException e;
        EXPECT_FALSE(f.Open(c.path.c_str(), c.flags, &e)) << c.path;
        EXPECT_EQ(e.m_cause, c.cause) << c.path;
        EXPECT_EQ(static_cast<DWORD>(e.m_lOsError), c.osError) << c.path;
        // A failed Open must leave the object closed, with the null handle.
        EXPECT_EQ(f.m_hFile, CFile::hFileNull);
    }
    // The refused modeCreate on ro.dat must not have emptied it.
    EXPECT_EQ(dir.read("ro.dat"), "keep");

    try {
        // The constructor has no return value for a failure, so it throws, and the exception
        // carries the path as the caller spelled it.
        CFile f((dir.str() + "missing.dat").c_str(), CFile::modeRead);
        FAIL() << "the opening constructor must throw";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e.m_strFileName, dir.str() + "missing.dat");
    }
}

TEST(File, ExclusiveOpensShutOutOthersWithoutHarmingTheFile)
{
    TempDir dir;
    const std::string path = dir.write("page.qte", "layout");
    // While owner holds the file exclusively, even an open that shares everything is refused.
    CFile owner(path.c_str(), CFile::modeReadWrite | CFile::shareExclusive);
    CFile other;
    CFileException e;
    EXPECT_FALSE(other.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone, &e));
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    // The sharing check has to come before truncation, or this refused create would already have
    // destroyed the contents that owner reads back below.
    EXPECT_FALSE(other.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite, &e));
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(ReadAll(owner), "layout") << "a refused create must not truncate";
    owner.Close();
    // Closing owner releases its claim, so the file can be opened exclusively again.
    EXPECT_TRUE(other.Open(path.c_str(), CFile::modeRead | CFile::shareExclusive));
    other.Close();

    CFile a(path.c_str(), CFile::modeReadWrite | CFile::shareDenyNone);
    CFile b(path.c_str(), CFile::modeReadWrite | CFile::shareDenyNone);
    // This open must succeed while a and b hold the file for writing, because a throwing
    // constructor would fail the test.
    CFile c(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
    EXPECT_FALSE(other.Open(path.c_str(), CFile::modeRead, &e)) << "no share flag is exclusive";
}

TEST(File, StatusRemoveAndRename)
{
    TempDir dir;
    dir.write("Memo/a.txt", "12345");
    CFileStatus st;
    // The lookup ignores case, but m_szFullName below returns the path as it was asked for, not
    // the names stored on disk.
    ASSERT_TRUE(CFile::GetStatus((dir.str() + "memo\\A.TXT").c_str(), st));
    EXPECT_EQ(st.m_size, 5u);
    EXPECT_EQ(st.m_attribute, CFile::normal);
    // Allows a minute either way between the file's timestamp and the test's clock.
    EXPECT_LE(std::llabs(st.m_mtime.GetTime() - static_cast<int64_t>(std::time(nullptr))), 60);
    EXPECT_EQ(std::string(st.m_szFullName), dir.str() + "memo\\A.TXT");
    ASSERT_TRUE(CFile::GetStatus((dir.str() + "memo").c_str(), st));
    EXPECT_EQ(st.m_attribute & CFile::directory, CFile::directory);
    EXPECT_FALSE(CFile::GetStatus((dir.str() + "none").c_str(), st));

    // The folder is spelled in lower case, yet the file must stay inside the existing Memo folder.
    CFile::Rename((dir.str() + "memo\\a.txt").c_str(), (dir.str() + "memo\\b.txt").c_str());
    EXPECT_EQ(dir.read("Memo/b.txt"), "12345");
    CFile::Remove((dir.str() + "MEMO\\B.TXT").c_str());
    EXPECT_FALSE(fs::exists(dir.path() / "Memo/b.txt"));
    try {
        // The file went with the call above, so this second removal has to throw with both the
        // cause and the system error set.
        CFile::Remove((dir.str() + "memo\\b.txt").c_str());
        FAIL() << "removing a missing file must throw";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e.m_lOsError, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    }
}

TEST(File, ExceptionCausesFollowTheErrorCodes)
{
    // Pairs a system error with the cause it must map to. The last row uses a number outside the
    // named codes above it and must fall back to genericException.
    struct Case {
        DWORD os;
        int cause;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound}, {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},   {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_DISK_FULL, CFileException::diskFull},           {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
        {ERROR_NEGATIVE_SEEK, CFileException::badSeek},        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {12345u, CFileException::genericException},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileException::OsErrorToException(static_cast<LONG>(c.os)), c.cause) << c.os;
    // errno values go through a separate mapping that must end in the same set of causes.
    EXPECT_EQ(CFileException::ErrnoToException(ENOSPC), CFileException::diskFull);
    EXPECT_EQ(CFileException::ErrnoToException(EIO), CFileException::hardIO);
    try {
        CFileException::ThrowErrno(EACCES, "x.dat");
    } catch (const CException& e) {
        // Caught through the base class, so the cast proves both that the thrown type derives from
        // CException and that its real type survives.
        const auto* fe = dynamic_cast<const CFileException*>(&e);
        ASSERT_NE(fe, nullptr);
        EXPECT_EQ(fe->m_cause, CFileException::accessDenied);
        // The errno value is stored as its system error equivalent: EACCES becomes
        // ERROR_ACCESS_DENIED.
        EXPECT_EQ(fe->m_lOsError, static_cast<LONG>(ERROR_ACCESS_DENIED));
        EXPECT_NE(std::string(e.what()).find("x.dat"), std::string::npos);
    }
}

// Reads a file to its end as lines without their line ends. A failed open throws out of the
// helper.
std::vector<std::string> ReadLines(const std::string& path, UINT flags = CFile::modeRead | CFile::typeText)
{
    CStdioFile f(path.c_str(), flags);
    std::vector<std::string> lines;
    CString line;
    while (f.ReadString(line))
        lines.push_back(line.str());
    // The call that finds no more lines must also clear the string, so the last line is not left
    // behind in it.
    EXPECT_TRUE(line.IsEmpty());
    return lines;
}

TEST(StdioFile, ReadsLinesOfEitherEncodingAndLineEnd)
{
    TempDir dir;
    using V = std::vector<std::string>;
    // The bytes go to disk untouched, and the expected lines are UTF-8. A final line end opens no
    // extra line, a blank line in between counts as one, and a UTF-8 mark is dropped.
    struct Case {
        const char* name;
        std::string bytes;
        V lines;
    } cases[] = {
        {"crlf and lf", "a\r\nb\n\nc", {"a", "b", "", "c"}},
        {"final newline", "x\r\n", {"x"}},
        {"empty", "", {}},
        {"lone cr kept inside", "a\rb\r\n", {"a\rb"}},
        {"utf-8 with mark", "\xEF\xBB\xBF[设置]\r\n键=值\r\n", {"[设置]", "键=值"}},
        {"gbk", "[\xC9\xE8\xD6\xC3]\r\n\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0\r\n", {"[设置]", "浦发银行"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLines(dir.write("t.txt", c.bytes)), c.lines) << c.name;

    // The line end is still stripped in binary mode. Only the conversion to UTF-8 is skipped, so
    // the GBK bytes come back as they are.
    std::string gbk = "\xC6\xD6\xB7\xA2\r\n";
    EXPECT_EQ(ReadLines(dir.write("b.txt", gbk), CFile::modeRead | CFile::typeBinary), V{"\xC6\xD6\xB7\xA2"})
        << "binary mode passes bytes through";
}

TEST(StdioFile, DecidesEncodingOnTheWholeFile)
{
    TempDir dir;
    // UTF-8 over more than one read chunk, characters straddling its edge.
    std::string utf8;
    // Each line is four characters of 3 bytes plus CR LF, 14 bytes, so the loop makes 70000 bytes.
    for (int i = 0; i < 5000; ++i)
        utf8 += "行情数据\r\n";
    std::string longLine(70000, 'x');
    utf8 += longLine + "\r\n";
    auto lines = ReadLines(dir.write("utf8.txt", utf8));
    ASSERT_EQ(lines.size(), 5001u);
    EXPECT_EQ(lines[0], "行情数据");
    EXPECT_EQ(lines[4999], "行情数据");
    EXPECT_EQ(lines[5000], longLine) << "a line longer than the read chunk";

    // A GBK line far down makes the whole file GBK.
    std::string gbk = std::string(100000, 'a') + "\r\n\xC9\xE8\xD6\xC3\r\n";
    // The first 100002 bytes are plain ASCII and fit either encoding. Only the last line decides,
    // so judging by the start of the file would be too early.
    lines = ReadLines(dir.write("gbk.txt", gbk));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "设置");
}

TEST(StdioFile, WritesCrLfAndKeepsPositionsAcrossMixedCalls)
{
    TempDir dir;
    const std::string path = dir.str() + "out.txt";
    {
        CStdioFile f(path.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::typeText);
        // The bare LF gains a CR, while the CR LF already present is not doubled.
        f.WriteString("第一行\nsecond\r\n");
        f.WriteString("third");
    }
    EXPECT_EQ(dir.read("out.txt"), "第一行\r\nsecond\r\nthird");
    {
        CStdioFile f(path.c_str(), CFile::modeReadWrite | CFile::typeText);
        CString line;
        ASSERT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, "第一行");
        // Three characters of 3 bytes plus CR LF make 11. The position counts the bytes handed out
        // as lines, not bytes read ahead.
        EXPECT_EQ(f.GetPosition(), 11u);
        char buf[6];
        ASSERT_EQ(f.Read(buf, 6), 6u) << "Read continues after the line";
        EXPECT_EQ(std::string(buf, 6), "second");
        f.SeekToEnd();
        // "third" was written without a line end, so the leading newline closes it and "fourth"
        // becomes a line of its own.
        f.WriteString("\nfourth");
        // Reading after writing must start afresh from the first byte and see the appended text.
        f.SeekToBegin();
        std::vector<std::string> lines;
        while (f.ReadString(line))
            lines.push_back(line.str());
        EXPECT_EQ(lines, (std::vector<std::string>{"第一行", "second", "third", "fourth"}));
    }
    {
        // In binary mode the LF is written as it stands.
        CStdioFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        f.WriteString("a\nb");
    }
    EXPECT_EQ(dir.read("out.txt"), "a\nb");
}

} // namespace
