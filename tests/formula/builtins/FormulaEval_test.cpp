// End to end through the formula tool: bars from a file, a formula text, the
// output lines as CSV, and compile errors.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "core/KLineRecord.h"
#include "tests/support/TempDir.h"

namespace {

// Finds the tool beside the running test executable, so the working directory does not matter.
// readlink writes no terminator, which is why the string is built from the returned length. If the
// link cannot be read, the path falls back to a bare "formula_eval".
std::filesystem::path ToolPath()
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return std::filesystem::path(std::string(self, n > 0 ? static_cast<size_t>(n) : 0)).parent_path() / "formula_eval";
}

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Wraps a text in single quotes for the shell, because formula texts hold characters such as ; and
// ( that the shell would act on. A quote inside closes the string, adds an escaped quote and opens
// it again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// popen hands back standard output alone, so standard error goes to a file in the test's directory
// and is read after pclose, when the command has ended. File names are appended straight to
// dir.str(), which therefore has to end in a separator.
ToolRun RunTool(const testing_support::TempDir& dir, const std::string& arguments)
{
    const std::string errFile = dir.str() + "stderr.txt";
    const std::string command = Quote(ToolPath().string()) + " " + arguments + " 2>" + Quote(errFile);
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer{};
    for (size_t got; (got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        run.out.append(buffer.data(), got);
    const int status = pclose(pipe);
    // An exit code of -1 means the pipe could not be opened or the command did not end by a normal
    // exit.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = dir.read("stderr.txt");
    return run;
}

class FormulaEvalTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a tool that was not built
    // shows up as its missing path.
    void SetUp() override { ASSERT_TRUE(std::filesystem::exists(ToolPath())) << ToolPath(); }

    testing_support::TempDir m_dir;
};

TEST_F(FormulaEvalTest, CsvBarsToOutputLines)
{
    const std::string csv = m_dir.write("bars.csv",
                                        "date,open,high,low,close,volume,amount\n"
                                        "20050725,1,1.5,0.5,1,100,1000\n"
                                        "20050726,2,2.5,1.5,2,100,1000\n"
                                        "20050727,3,3.5,2.5,,100,1000\n"
                                        "20050728,4,4.5,3.5,4,100,1000\n"
                                        "20050729,5,5.5,4.5,5,100,1000\n");
    // M:= assigns without adding a column, and the two unnamed outputs are headed NONE and
    // NONE(1). The blank close of 20050727 adds nothing to a window, yet MA still divides by 2:
    // SUM gives 2 and MA gives 2 / 2 = 1.
    const ToolRun run = RunTool(m_dir, "--csv " + Quote(csv) + " " + Quote("S:SUM(C,2);M:=MA(C,2);M;WEEKDAY"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "date,S,NONE,NONE(1)\n"
              "20050725,,,1\n"
              "20050726,3,1.5,2\n"
              "20050727,2,1,3\n"
              "20050728,4,2,4\n"
              "20050729,9,4.5,5\n");
}

TEST_F(FormulaEvalTest, CompileErrorsWithNumberAndText)
{
    const std::string csv = m_dir.write("bars.csv", "20050725,1,1,1,1\n");
    // MA gets one argument too many. A formula that does not compile ends with code 2, while
    // unusable input in the next test ends with 1.
    const ToolRun run = RunTool(m_dir, "--csv " + Quote(csv) + " " + Quote("MA(C,2,3)"));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("error -1012"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
}

TEST_F(FormulaEvalTest, BadInputIsReportedNotRead)
{
    const std::string csv = m_dir.write("bars.csv", "20050725,1,1,1,1\n20050726,1,x,1,1\n");
    const ToolRun run = RunTool(m_dir, "--csv " + Quote(csv) + " C");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("line 2: high"), std::string::npos) << run.err;
    EXPECT_EQ(RunTool(m_dir, "--csv " + Quote(m_dir.str() + "missing.csv") + " C").exitCode, 1);
    EXPECT_EQ(RunTool(m_dir, "C").exitCode, 1) << "no bars given";
}

TEST_F(FormulaEvalTest, HistoryFileBelowTheDataRoot)
{
    KLineRecord records[3] = {};
    for (int i = 0; i < 3; ++i) {
        records[i].m_nDate = 20050725 + i;
        // Stored prices are in thousandths: 1000 is read as 1, so C*2 gives 2, 4 and 6.
        records[i].m_nOpen = records[i].m_nHigh = records[i].m_nLow = records[i].m_nClose = (i + 1) * 1000;
        records[i].m_nVolume = 10 * (i + 1);
    }
    m_dir.write("data/day/600000.day", std::string(reinterpret_cast<const char*>(records), sizeof records) + "xx");
    const ToolRun run = RunTool(m_dir, "--root " + Quote(m_dir.str() + "data") + " --history day/600000.day " +
                                       Quote("VV:VOL;C*2"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "date,VV,NONE\n20050725,10,2\n20050726,20,4\n20050727,30,6\n") << "a partial record is not read";
}

}  // namespace
