/*
 * Covers a mix of base services: the reported system version, path and environment strings, debug
 * output, the exception classes and the word-to-string map. Several of these work on state of the
 * whole process, namely the environment, standard error and the exception reporter, so the tests
 * put back what they change before they end. Expected texts are UTF-8, which matters where a
 * length or a buffer size is given in bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/Archive.h"
#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/base/Map.h"
#include "platform/base/SystemInfo.h"

namespace {

TEST(SystemInfo, VersionIsTheNtPlatformAndTheRecordSizeIsChecked)
{
    OSVERSIONINFOA info{};
    // The size has to be filled in before the call, since it tells GetVersionEx which of the two
    // record layouts it has been given.
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionEx(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 5u);
    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionEx(&ex));
    EXPECT_EQ(ex.wServicePackMajor, 3);
    OSVERSIONINFOA wrong{};
    // 12 is the size of neither record, so the call must refuse it.
    wrong.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionEx(&wrong));
}

TEST(SystemInfo, ShortPathsAreTheLongOnesAndEnvironmentStringsExpand)
{
    char buffer[64];
    const char* path = "C:\\Program Files\\Tidemark\\Tidemark.exe";
    // On success the length leaves out the terminating NUL; when the buffer is too small the
    // result counts it. The path has 38 characters, so the calls return 38 and 39.
    EXPECT_EQ(GetShortPathNameA(path, buffer, sizeof buffer), std::strlen(path));
    EXPECT_STREQ(buffer, path);
    EXPECT_EQ(GetShortPathNameA(path, buffer, 5), std::strlen(path) + 1) << "too small: the size needed";
    std::strcpy(buffer, "in\\place");
    // Source and destination are the same buffer, which must come through unchanged.
    EXPECT_EQ(GetShortPathNameA(buffer, buffer, sizeof buffer), 8u);
    EXPECT_STREQ(buffer, "in\\place");

    ASSERT_TRUE(SetEnvironmentVariableA("TM_TEST_FOLDER", "/data/收藏"));
    // Holds a variable that is set, one that isn't, and a lone percent sign. Only the first is
    // replaced; the other two stay as written.
    const char* source = "%TM_TEST_FOLDER%\\Favorites %NO_SUCH_VARIABLE% 100%";
    const std::string expected = "/data/收藏\\Favorites %NO_SUCH_VARIABLE% 100%";
    // A null buffer of size 0 only measures. Here the result counts the terminating NUL both when
    // measuring and when the text fits.
    EXPECT_EQ(ExpandEnvironmentStringsA(source, nullptr, 0), expected.size() + 1);
    char expanded[128];
    ASSERT_EQ(ExpandEnvironmentStringsA(source, expanded, sizeof expanded), expected.size() + 1);
    EXPECT_EQ(std::string(expanded), expected);
    // A null value removes the variable, so the lookup that follows finds nothing and sets the
    // last error.
    ASSERT_TRUE(SetEnvironmentVariableA("TM_TEST_FOLDER", nullptr));
    EXPECT_EQ(GetEnvironmentVariableA("TM_TEST_FOLDER", expanded, sizeof expanded), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
}

TEST(SystemInfo, DebugOutputGoesToStandardErrorOneLineEach)
{
    ::testing::internal::CaptureStderr();
    // A text that ends in a newline gets no second one, a text without gets one added, and null
    // prints as an empty line.
    OutputDebugStringA("行情已连接\n");
    OutputDebugStringA("第二行");
    OutputDebugStringA(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "debug: 行情已连接\ndebug: 第二行\ndebug: \n");
}

TEST(Exceptions, ThrownByValueCaughtByReferenceWithTheirCausesAndMessages)
{
    try {
        AfxThrowFileException(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, "行情.dat");
        FAIL() << "not thrown";
    } catch (CException& e) {
        auto* file = dynamic_cast<CFileException*>(&e);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(file->m_strFileName, "行情.dat");
        // Room for five bytes and the NUL. The message's characters take three bytes each in
        // UTF-8, so a second one would need six and is dropped whole.
        char text[6];
        EXPECT_TRUE(e.GetErrorMessage(text, sizeof text));
        EXPECT_EQ(std::string(text), "行") << "cut to the buffer on a whole character";
        // The caught object belongs to the C++ runtime because it was thrown by value, so Delete
        // must not free it.
        e.Delete();
    }
    // The lambdas capture nothing, so they convert to plain function pointers. Each row is caught
    // as CException&, and its check uses dynamic_cast to prove the real type survived the throw.
    const struct {
        const char* name;
        void (*thrower)();
        bool (*check)(const CException&);
    } cases[] = {
        {"archive", [] { AfxThrowArchiveException(CArchiveException::badSchema); },
         [](const CException& e) {
             auto* a = dynamic_cast<const CArchiveException*>(&e);
             return a && a->m_cause == CArchiveException::badSchema;
         }},
        {"memory", [] { AfxThrowMemoryException(); },
         [](const CException& e) { return dynamic_cast<const CMemoryException*>(&e) != nullptr; }},
        {"resource", [] { AfxThrowResourceException(); },
         [](const CException& e) { return dynamic_cast<const CResourceException*>(&e) != nullptr; }},
        {"user", [] { AfxThrowUserException(); },
         [](const CException& e) {
             // Filled beforehand so that the check also proves the buffer was emptied, not just
             // that the call returned false.
             char text[8] = "x";
             return dynamic_cast<const CUserException*>(&e) && !e.GetErrorMessage(text, sizeof text) && !*text;
         }},
    };
    for (const auto& c : cases) {
        try {
            c.thrower();
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << c.name << " not thrown";
        } catch (CException& e) {
            EXPECT_TRUE(c.check(e)) << c.name;
        }
    }
}

TEST(Exceptions, ReportErrorShowsTheDescriptionOrTheFallbackText)
{
    // Static because the reporter is a plain function pointer: its lambda can't capture, but it
    // can reach static variables.
    static std::string shown;
    static UINT type = 0;
    tidemark::SetExceptionReporter([](const char* text, UINT t) {
        shown = text;
        type = t;
        return 1;
    });
    // The reporter's return value comes back through ReportError, hence the 1.
    EXPECT_EQ(CFileException(CFileException::accessDenied, ERROR_ACCESS_DENIED, "a.ini").ReportError(), 1);
    EXPECT_NE(shown.find("a.ini"), std::string::npos);
    EXPECT_EQ(type, 0x30u) << "an exclamation mark when no icon is given";
    CUserException().ReportError(0x10u);
    EXPECT_EQ(shown, "没有可用的错误信息。");
    EXPECT_EQ(type, 0x10u);
    // The reporter is shared by the whole process, so it is removed here; without one ReportError
    // returns 0.
    tidemark::SetExceptionReporter(nullptr);
    EXPECT_EQ(CMemoryException().ReportError(), 0) << "nothing shows without a reporter";
}

TEST(Maps, WordToStringKeepsTextsByNumber)
{
    CMapWordToString map;
    map.SetAt(30765, "我的收藏夹");
    // The index operator adds the missing key and returns a reference to its text, so the count
    // below is 2.
    map[30772] = "资讯";
    CString text;
    ASSERT_TRUE(map.Lookup(30765, text));
    EXPECT_EQ(text, "我的收藏夹");
    EXPECT_FALSE(map.Lookup(1, text));
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_TRUE(map.IsKindOf(RUNTIME_CLASS(CMapWordToString)));
}

}  // namespace
