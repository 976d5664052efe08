/*
 * Checks that a table file received in an answer is saved in the settings folder and read into its
 * table. The helpers make a real finance file through the table itself, then wrap its bytes in an
 * answer with a type, a name and a stated length. ApplyTableFileAnswer returns the number of
 * records read, or -1 when it refuses the answer. The tables and their files are shared by the
 * whole program, so each test empties them before applying an answer and the fixture clears them
 * afterwards.
 */
#include "frames/TableFileAnswer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/ExRightsTable.h"
#include "core/FinanceTable.h"
#include "core/FolderTable.h"
#include "core/StockCode.h"
#include "frames/ReceivedFiles.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"

namespace {

// Through the platform's files, which take the program's path forms.
std::vector<uint8_t> FileBytes(const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
    // A short read gives an empty result, so half a file is not taken for a whole one.
    if (!bytes.empty() && file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
        return {};
    return bytes;
}

// The stated length is the data's unless given.
std::vector<uint8_t> Answer(uint16_t type, const char* name, const std::vector<uint8_t>& data,
                            std::optional<int32_t> length = std::nullopt)
{
    std::vector<uint8_t> answer(DATA_FILE_DATA + data.size(), 0);
    std::memcpy(answer.data(), &type, 2);
    // Copies at most one byte less than the field, and the zero fill supplies the terminator.
    std::strncpy(reinterpret_cast<char*>(answer.data() + DATA_FILE_NAME), name, DATA_FILE_NAME_SIZE - 1);
    // Lets a test state a length that disagrees with the data, while the data itself stays whole.
    const int32_t stated = length.value_or(static_cast<int32_t>(data.size()));
    std::memcpy(answer.data() + DATA_FILE_LENGTH, &stated, 4);
    std::memcpy(answer.data() + DATA_FILE_DATA, data.data(), data.size());
    return answer;
}

bool HasFinance(const char* text)
{
    StockCode code{};
    code.Set(0x1101, text);
    // The lookup needs a full StockCode although the records were added by their text alone.
    return FindFinanceRecord(&code) != nullptr;
}

// A finance file of two stocks, written by the table itself; the table is left empty.
std::vector<uint8_t> FinanceFile()
{
    ResetFinanceTable();
    FinanceRecord record{};
    record.m_nValid = 1;
    record.m_fValues[0] = 7;
    AddFinanceRecord("600000", record);
    AddFinanceRecord("600036", record);
    // The file is read back right after this, so it must be on disk when the call returns.
    LoadFinanceFile(GetFinanceFilePath());
    std::vector<uint8_t> bytes = FileBytes(GetFinanceFilePath());
    ResetFinanceTable();
    // Removed so that records found later can come from the answer alone, not from this file.
    DeleteFileA(GetFinanceFilePath());
    return bytes;
}

class TableFileAnswerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Runs after a failed assertion too, so no records or files reach the next test.
        FreeFinanceMap(TRUE);
        FreeExRightsMap(TRUE);
        DeleteFileA(GetFinanceFilePath());
        DeleteFileA(GetExRightsFilePath());
    }
};

}  // namespace

TEST_F(TableFileAnswerTest, AFinanceFileIsSavedAndReadUnderAnyPlainName)
{
    const std::vector<uint8_t> file = FinanceFile();
    // More than a header means that stocks were written; without them the checks below would prove
    // little.
    ASSERT_GT(file.size(), static_cast<size_t>(FINANCE_FILE_HEADER_SIZE));
    for (const char* name : {"fin0612.fin", "CurFinance.fin"}) {
        // Emptied in each round, or the second name would pass on the records of the first.
        ResetFinanceTable();
        const auto answer = Answer(0x0811, name, file);
        EXPECT_EQ(ApplyTableFileAnswer(answer.data(), static_cast<int>(answer.size()), TableFileKind::Finance), 2)
            << name;
        EXPECT_TRUE(HasFinance("600000") && HasFinance("600036")) << name;
        // The saved copy must equal the sent data byte for byte, without the answer's header.
        EXPECT_EQ(FileBytes(GetFolderPath(FOLDER_SETTING) + name), file) << name;
        DeleteFileA(GetFolderPath(FOLDER_SETTING) + name);
    }
}

TEST_F(TableFileAnswerTest, AnExRightsFileIsReadIntoItsTable)
{
    ResetExRightsTable();
    StockCode code{};
    code.Set(0x1101, "600000");
    // The table was just reset, so this relies on the call making a list for a stock that has
    // none.
    GetExRightsListPtr(&code)->Add(new ExRightsEvent(MakeExRightsEvent(20240610, 0.1f, 0, 0, 0.2f)));
    LoadExRightsFile(GetExRightsFilePath());
    const std::vector<uint8_t> file = FileBytes(GetExRightsFilePath());
    // Clears the event added by hand, so the one found at the end was read from the answer.
    ResetExRightsTable();
    DeleteFileA(GetExRightsFilePath());

    const auto answer = Answer(0x0813, "exright.dat", file);
    EXPECT_EQ(ApplyTableFileAnswer(answer.data(), static_cast<int>(answer.size()), TableFileKind::ExRights), 1);
    CPtrArray events;
    EXPECT_EQ(GetExRightsList(&code, &events), 1);
    DeleteFileA(GetFolderPath(FOLDER_SETTING) + "exright.dat");
}

TEST_F(TableFileAnswerTest, HostileNamesAndLengthsAreRefusedAndNothingIsWritten)
{
    const std::vector<uint8_t> file = FinanceFile();
    // One byte more than the answer carries, the smallest excess.
    const int32_t past = static_cast<int32_t>(file.size()) + 1;
    struct Case {
        const char* name;
        // Without a value the true length is stated, so the first four cases can fail by their
        // name alone.
        std::optional<int32_t> length;
    } cases[] = {{"../outside.fin", {}}, {"sub/inside.fin", {}}, {"/tmp/abs.fin", {}}, {"", {}},
                 {"past.fin", past},     {"zero.fin", 0},        {"negative.fin", -5}};
    for (const Case& c : cases) {
        ResetFinanceTable();
        const auto answer = Answer(0x0811, c.name, file, c.length);
        EXPECT_EQ(ApplyTableFileAnswer(answer.data(), static_cast<int>(answer.size()), TableFileKind::Finance), -1)
            << c.name;
        // The table was reset for this case, so zero means that the refused answer added no
        // record.
        EXPECT_EQ(GetFinanceRecordCount(), 0) << c.name;
    }
    EXPECT_FALSE(PathFileExistsA(GetFolderPath(FOLDER_SETTING) + "past.fin"));
    EXPECT_FALSE(PathFileExistsA(GetFolderPath(FOLDER_SETTING) + "../outside.fin"));
    const auto cut = Answer(0x0811, "cut.fin", file);
    // One byte short of the header: the name and length must not be read at all.
    EXPECT_EQ(ApplyTableFileAnswer(cut.data(), DATA_FILE_DATA - 1, TableFileKind::Finance), -1);
}
