/*
 * Stores the line studies of a minute figure in a file chosen by stock and loads them into a
 * second figure, then checks sizes, contents and return values. The figure builds studies through
 * a factory set for the length of each test, and the stub study writes just its rectangle, so file
 * sizes can be worked out by hand: 20 bytes of header and count, then 4 bytes of id and 16 of
 * rectangle per study. SaveUserLines stores when its second argument is TRUE and loads when it is
 * FALSE. The fixture removes the files afterwards, so a test must record in its members any stock
 * it stores for.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/StockCode.h"
#include "draw/figures/LineStudy.h"
#include "draw/figures/LineStudyFile.h"
#include "draw/figures/MinuteFigure.h"
#include "platform/base/Archive.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"

namespace {

namespace fs = std::filesystem;

// A study whose settings are its rectangle (16 bytes).
class BoxStudy : public CLineStudy {
public:
    void Draw(CDC*, const RECT*) override {}
    RECT* GetRect(RECT* out) const override
    {
        *out = rect;
        return out;
    }
    BOOL SetRect(const RECT* r, CQKView*) override
    {
        rect = *r;
        return TRUE;
    }
    void CopyFrom(const CLineStudy& other) override { rect = static_cast<const BoxStudy&>(other).rect; }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << static_cast<int>(rect.left) << static_cast<int>(rect.top) << static_cast<int>(rect.right)
               << static_cast<int>(rect.bottom);
            return;
        }
        // The four values are read into a local array first, and the rectangle is replaced in one
        // step after the last read.
        int v[4] = {};
        for (int& x : v)
            ar >> x;
        rect = RECT{v[0], v[1], v[2], v[3]};
    }
    RECT rect{};
};

class FactoryScope {
public:
    FactoryScope()
    {
        // Only command 30294 yields a study; other ids give null, which is how a test can present
        // an id that cannot be loaded.
        SetLineStudyFactory([](UINT command) -> std::unique_ptr<CLineStudy> {
            return command == 30294 ? std::make_unique<BoxStudy>() : nullptr;
        });
    }
    ~FactoryScope() { SetLineStudyFactory(nullptr); }
};

std::string Native(const CString& path) { return ToNativePath(path.GetString()); }

std::string ReadAll(const CString& path)
{
    // Binary mode keeps the byte count exact. A file that cannot be opened reads as an empty
    // string, so a missing file shows up as a size mismatch.
    std::ifstream in(Native(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const CString& path, const std::string& bytes)
{
    // The stream does not create folders, so they are made first. The temporary stream closes at
    // the end of its statement, so the bytes are on disk when the function returns.
    fs::create_directories(fs::path(Native(path)).parent_path());
    std::ofstream(Native(path), std::ios::binary) << bytes;
}

// A main chart figure (object id 0x20000) and a stock whose code is unique to
// the test, so that tests may run side by side on one line-study folder.
class LineStudyFileTest : public ::testing::Test {
protected:
    LineStudyFileTest()
    {
        figure.SetObjectId(0x20000, 0);
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        char code[7] = {};
        // The remainder has at most five digits, so the letter, the padded digits and the
        // terminating zero fill the 7-byte buffer exactly.
        std::snprintf(code, sizeof code, "T%05zu", std::hash<std::string>{}(name) % 100000);
        stock.Set(MARKET_SHANGHAI, code);
    }
    ~LineStudyFileTest() override
    {
        // remove_all is needed because one test puts a folder at the file's path, and it accepts
        // paths that do not exist. Files under the older name are removed too, or a later run
        // could load them.
        for (const CString& p : {LineStudyFilePath(stock), LegacyLineStudyFilePath(stock), LineStudyFilePath(other)})
            fs::remove_all(Native(p));
    }
    void AddBox(CQKMinuteFigure& f, RECT r) { f.AddLineStudy(f.CreateLineStudy(30294, &r)); }

    // Declared before the figure, so the factory is set before the figure exists and reset after
    // the figure is destroyed.
    FactoryScope factory;
    RECT area{0, 0, 400, 300};
    CQKMinuteFigure figure{&area, 0, 0, 0, 0};
    StockCode stock{};
    StockCode other{};
};

TEST_F(LineStudyFileTest, StoredStudiesLoadBack)
{
    AddBox(figure, RECT{1, 2, 3, 4});
    AddBox(figure, RECT{10, 20, 30, 40});
    ASSERT_TRUE(figure.SaveUserLines(&stock, TRUE));
    // Two studies give 20 + 2 * 20 = 60 bytes.
    EXPECT_EQ(ReadAll(LineStudyFilePath(stock)).size(), 20u + 2 * (4 + 16));
    EXPECT_FALSE(fs::exists(Native(LineStudyFilePath(stock) + ".pym"))) << "no temporary file left";

    CQKMinuteFigure loaded(&area, 0, 0, 0, 0);
    loaded.SetObjectId(0x20000, 0);
    ASSERT_TRUE(loaded.SaveUserLines(&stock, FALSE));
    ASSERT_EQ(loaded.LineStudies().size(), 2u);
    EXPECT_EQ(static_cast<const BoxStudy&>(*loaded.LineStudies()[1]).rect.bottom, 40);
}

TEST_F(LineStudyFileTest, AnEmptyStoreIsTwentyBytesAndReplacesTheOldContent)
{
    // The filler is far longer than an empty store, so any part of the old content left behind
    // would make the size differ from 20.
    WriteAll(LineStudyFilePath(stock), std::string(500, 'x'));
    ASSERT_TRUE(figure.SaveUserLines(&stock, TRUE));
    const std::string bytes = ReadAll(LineStudyFilePath(stock));
    ASSERT_EQ(bytes.size(), 20u);
    // The length is passed because the expected bytes contain zeros, and a plain literal would end
    // at the first one.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\0\0\0\0\1\0\0\0", 8));
}

TEST_F(LineStudyFileTest, SameCodeInAnotherMarketKeepsItsOwnFile)
{
    // Only the market differs, so the two paths can differ through nothing but the market. Using
    // the fixture's member also gets the second file deleted.
    other = stock;
    other.m_wMarket = MARKET_SHENZHEN;
    AddBox(figure, RECT{1, 2, 3, 4});
    ASSERT_TRUE(figure.SaveUserLines(&stock, TRUE));
    CQKMinuteFigure second(&area, 0, 0, 0, 0);
    second.SetObjectId(0x20000, 0);
    ASSERT_TRUE(second.SaveUserLines(&other, TRUE));
    EXPECT_NE(LineStudyFilePath(stock), LineStudyFilePath(other));
    EXPECT_EQ(ReadAll(LineStudyFilePath(stock)).size(), 40u) << "not overwritten by the other market's empty list";
}

TEST_F(LineStudyFileTest, TheOldCodeOnlyNameIsReadWhenTheNewOneIsAbsent)
{
    AddBox(figure, RECT{5, 6, 7, 8});
    // Here FALSE means store, the reverse of SaveUserLines. Writing straight to the older path
    // leaves the new one absent, so the load below has to fall back.
    ASSERT_TRUE(SerializeObjectFile(&figure, LegacyLineStudyFilePath(stock), FALSE));
    CQKMinuteFigure loaded(&area, 0, 0, 0, 0);
    loaded.SetObjectId(0x20000, 0);
    ASSERT_TRUE(loaded.SaveUserLines(&stock, FALSE));
    EXPECT_EQ(loaded.LineStudies().size(), 1u);
}

TEST_F(LineStudyFileTest, ADamagedFileIsKeptAndWhatCanBeReadIsLoaded)
{
    AddBox(figure, RECT{1, 2, 3, 4});
    AddBox(figure, RECT{10, 20, 30, 40});
    ASSERT_TRUE(figure.SaveUserLines(&stock, TRUE));
    const std::string whole = ReadAll(LineStudyFilePath(stock));
    // The whole file is 60 bytes and the second study starts at byte 40. Cutting 6 bytes leaves
    // 54, which ends inside its rectangle; the other case replaces its id in bytes 40 to 43 with
    // one the factory answers with null.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated in the second study", whole.substr(0, whole.size() - 6)},
        {"an unknown id second", whole.substr(0, 40) + std::string("\x99\x76\0\0", 4) + whole.substr(44)},
    };
    for (const auto& c : cases) {
        WriteAll(LineStudyFilePath(stock), c.bytes);
        CQKMinuteFigure loaded(&area, 0, 0, 0, 0);
        loaded.SetObjectId(0x20000, 0);
        // A partial load returns FALSE yet keeps the studies read so far, so a caller must not
        // take FALSE to mean an empty list.
        EXPECT_FALSE(loaded.SaveUserLines(&stock, FALSE)) << c.what;
        EXPECT_EQ(loaded.LineStudies().size(), 1u) << c.what << ": the first study stays";
        EXPECT_EQ(ReadAll(LineStudyFilePath(stock)), c.bytes) << c.what << ": the file is left for the user";
    }
}

TEST_F(LineStudyFileTest, AStoreThatCannotReplaceTheTargetSaysSo)
{
    // A folder where the file should be: nothing can replace it.
    fs::create_directories(Native(LineStudyFilePath(stock)));
    AddBox(figure, RECT{1, 2, 3, 4});
    EXPECT_FALSE(figure.SaveUserLines(&stock, TRUE));
    EXPECT_TRUE(fs::is_directory(Native(LineStudyFilePath(stock))));
    EXPECT_FALSE(fs::exists(Native(LineStudyFilePath(stock) + ".pym"))) << "the temporary file is removed";
}

TEST_F(LineStudyFileTest, OnlyTheMainChartKeepsAFile)
{
    CQKMinuteFigure sub(&area, 0, 0, 0, 0);
    // The id differs from the main chart's 0x20000 by one, which is enough for the store to be
    // refused without creating a file.
    sub.SetObjectId(0x20001, 0);
    AddBox(sub, RECT{1, 2, 3, 4});
    EXPECT_FALSE(sub.SaveUserLines(&stock, TRUE));
    EXPECT_FALSE(fs::exists(Native(LineStudyFilePath(stock))));
    EXPECT_FALSE(figure.SaveUserLines(nullptr, TRUE));
}

}  // namespace
