// Formula packages as files: the bytes of the 272-byte header and of the
// archive behind it, a round trip that gives every formula field back, a
// package the test builds byte by byte as users' files are laid out, and
// damaged, truncated or hostile files that are refused with the tree and the
// formula table left as they were; a destination that cannot be written is
// a failure.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formgate/trees/FormulaTreeCtrl.h"
#include "formula/engine/FormulaPackage.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "platform/base/PathMap.h"
#include "platform/base/TextEncoding.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/formgate/FormulaTreeTesting.h"
#include "tests/support/TempDir.h"

namespace {

using namespace formgate_test;
using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& path)
{
    std::ifstream file(ToNativePath(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(ToNativePath(path), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int32_t Int32At(const Bytes& bytes, size_t at)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

void PutInt32(Bytes& bytes, int32_t value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + 4);
}

// An archive string: a one-byte length (short texts), then the GBK bytes.
void PutString(Bytes& bytes, const std::string& utf8)
{
    const std::string gbk = Utf8ToGbk(utf8);
    bytes.push_back(static_cast<uint8_t>(gbk.size()));
    bytes.insert(bytes.end(), gbk.begin(), gbk.end());
}

// The packed form as the layout gives it: the signature padded with NUL to
// 256, two reserved words, the lengths at 260 and 264, the zlib stream at 272.
Bytes Pack(const Bytes& archive)
{
    uLongf packedLength = compressBound(static_cast<uLong>(archive.size()));
    Bytes packed(packedLength);
    EXPECT_EQ(compress(packed.data(), &packedLength, archive.data(), static_cast<uLong>(archive.size())), Z_OK);
    packed.resize(packedLength);
    Bytes file(272, 0);
    std::memcpy(file.data(), "!@#$%^&*()QWAZXSDDCFVGH-1970", 28);
    const auto packedSize = static_cast<int32_t>(packed.size());
    const auto plainSize = static_cast<int32_t>(archive.size());
    std::memcpy(file.data() + 260, &packedSize, 4);
    std::memcpy(file.data() + 264, &plainSize, 4);
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}

class FormulaPackageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        ASSERT_TRUE(host.CreateHost());
        table.AddUsualFormulas();
        ASSERT_TRUE(Make(source, kTreeManager));
        source.LoadTree(CString("技术指标"), 1, 0);
    }
    void TearDown() override
    {
        source.DestroyWindow();
        host.DestroyWindow();
    }
    bool Make(CFormulaTreeCtrl& tree, int mode)
    {
        if (!tree.Create(WS_CHILD | TVS_HASBUTTONS, CRect(0, 0, 200, 300), &host, ++id))
            return false;
        tree.SetMode(mode);
        return true;
    }
    CExpression* Formula(const char* name, uint8_t type = 1)
    {
        CValue* entry = nullptr;
        return LookupFormula(&table.Formulas(), CString(name), type, entry) ? entry->GetFormula() : nullptr;
    }

    CTestHostWnd host;
    FormulaTable table;
    CFormulaTreeCtrl source{CString("技术指标")};
    testing_support::TempDir folder;
    UINT id = 1000;
};

TEST_F(FormulaPackageFileTest, APackageIsTheHeaderThenTheArchiveAndGivesEveryFieldBack)
{
    CExpression* ma = Formula("MA");
    ma->SetSource(CString("MA1: MA(CLOSE, N);\nMA2: MA(CLOSE, M);"));
    ma->SetPassword(CString("Pw"));
    ma->SetNotes(CString("均线用法"));
    const std::string path = folder.str() + "out.FNC";
    ASSERT_TRUE(source.TransferPackage(FALSE, CString(path.c_str()), 0));

    const Bytes file = ReadBytes(path);
    ASSERT_GT(file.size(), 272u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 28), "!@#$%^&*()QWAZXSDDCFVGH-1970");
    for (size_t at = 28; at < 256; ++at)
        ASSERT_EQ(file[at], 0) << "at " << at;
    EXPECT_EQ(Int32At(file, 260), static_cast<int32_t>(file.size() - 272));
    Bytes archive(static_cast<size_t>(Int32At(file, 264)));
    uLongf plain = archive.size();
    ASSERT_EQ(uncompress(archive.data(), &plain, file.data() + 272, file.size() - 272), Z_OK);
    ASSERT_EQ(plain, archive.size()) << "exactly the plain length comes out";
    // Count (roots, formulas and the bin), version, the tree's name.
    EXPECT_EQ(Int32At(archive, 0), 7);
    EXPECT_EQ(Int32At(archive, 4), 100001001);
    EXPECT_EQ(archive[8], 8) << "the name's GBK length";
    EXPECT_EQ(GbkToUtf8(std::string(archive.begin() + 9, archive.begin() + 17)), "技术指标");

    // Read into a tree of its own and a table of its own: all comes back.
    FormulaTable other;
    CFormulaTreeCtrl copy(CString("技术指标"));
    ASSERT_TRUE(Make(copy, kTreeManager));
    ASSERT_TRUE(copy.TransferPackage(TRUE, CString(path.c_str()), 0));
    EXPECT_EQ(TreeText(copy), "技术指标{BOLL  布林线,KDJ  随机指标,MA  均线,MACD,SELF},回收站");
    CValue* entry = nullptr;
    ASSERT_TRUE(LookupFormula(&other.Formulas(), CString("MA"), 1, entry));
    const CExpression* back = entry->GetFormula();
    EXPECT_EQ(back->GetSource(), ma->GetSource());
    EXPECT_EQ(back->GetPassword(), "Pw");
    EXPECT_EQ(back->GetNotes(), "均线用法");
    EXPECT_EQ(back->GetFullName(), "均线");
    EXPECT_EQ(back->GetFlags(), ma->GetFlags());
    EXPECT_EQ(back->GetType(), 1);
    copy.DestroyWindow();
}

// A package laid out byte by byte: the root, a group, a formula; the
// object kind byte 1 and the formula's own form are the engine's.
TEST_F(FormulaPackageFileTest, APackageBuiltFromTheLayoutIsReadIntoTheTree)
{
    auto record = [](Bytes& bytes, uint8_t type, const std::string& name, uint8_t level) {
        bytes.push_back(type);
        PutString(bytes, name);
        bytes.push_back(level);
        PutInt32(bytes, 27);
        PutInt32(bytes, 27);
    };
    Bytes archive;
    PutInt32(archive, 3);
    PutInt32(archive, 100001001);
    PutString(archive, "技术指标");
    archive.push_back(0);  // the root: no object
    record(archive, 1, "技术指标", 1);
    archive.push_back(0);
    record(archive, 1, "外来", 2);
    {
        CExpValue entry;
        auto* formula = new CExpression;
        formula->SetName(CString("OUTX"));
        formula->SetType(1);
        formula->SetFullName(CString("外来指标"));
        entry.SetData(formula);
        CMemFile memory;
        {
            CArchive ar(&memory, CArchive::store);
            entry.Serialize(ar);
            ar.Close();
        }
        ASSERT_EQ(memory.GetData()[0], 1) << "a formula entry's kind byte";
        archive.insert(archive.end(), memory.GetData(), memory.GetData() + memory.GetLength());
    }
    record(archive, 1, "OUTX", 4);
    const std::string path = folder.str() + "made.DTA";
    WriteBytes(path, Pack(archive));

    ASSERT_TRUE(source.TransferPackage(TRUE, CString(path.c_str()), 0));
    EXPECT_NE(TreeText(source).find("外来{OUTX  外来指标}"), std::string::npos) << TreeText(source);
    ASSERT_NE(Formula("OUTX"), nullptr);
}

// What a damaged file does: nothing; the tree and the table stay.
TEST_F(FormulaPackageFileTest, DamagedTruncatedAndHostilePackagesChangeNothing)
{
    const std::string good = folder.str() + "good.exp";
    ASSERT_TRUE(source.TransferPackage(FALSE, CString(good.c_str()), 0));
    const Bytes file = ReadBytes(good);
    ASSERT_GT(file.size(), 300u);
    Bytes archive(static_cast<size_t>(Int32At(file, 264)));
    uLongf plain = archive.size();
    ASSERT_EQ(uncompress(archive.data(), &plain, file.data() + 272, file.size() - 272), Z_OK);

    auto with = [&](size_t at, int32_t value) {
        Bytes bytes = file;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    Bytes corrupt = file;
    for (size_t at = 280; at < corrupt.size(); at += 7)
        corrupt[at] ^= 0x5A;
    Bytes otherVersion = archive;
    otherVersion[4] ^= 1;
    Bytes unknownKind = archive;
    unknownKind[17] = 9;  // the first record's object kind
    Bytes cutArchive(archive.begin(), archive.begin() + static_cast<long>(archive.size() / 2));
    Bytes hugeCount = archive;
    const int32_t many = 0x7FFFFFFF;
    std::memcpy(hugeCount.data(), &many, 4);
    const std::pair<const char*, Bytes> cases[] = {
        {"header only", Bytes(file.begin(), file.begin() + 272)},
        {"cut in the stream", Bytes(file.begin(), file.begin() + static_cast<long>(file.size() - 20))},
        {"packed length beyond the file", with(260, static_cast<int32_t>(file.size()))},
        {"plain length too long", with(264, Int32At(file, 264) + 1)},
        {"plain length too short", with(264, Int32At(file, 264) - 1)},
        {"plain length negative", with(264, -5)},
        {"plain length of gigabytes", with(264, 0x7FFFFFF0)},
        {"corrupt stream", corrupt},
        {"another version", Pack(otherVersion)},
        {"unknown object kind", Pack(unknownKind)},
        {"archive cut in half", Pack(cutArchive)},
        {"count beyond the records", Pack(hugeCount)},
        {"plain archive cut", cutArchive},
    };
    CFormulaTreeCtrl tree(CString("技术指标"));
    ASSERT_TRUE(Make(tree, kTreeManager));
    tree.LoadTree(CString("技术指标"), 1, 0);
    const std::string treeBefore = TreeText(tree);
    const int32_t formulasBefore = table.Formulas().GetCount();
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::string path = folder.str() + "bad.exp";
        WriteBytes(path, bytes);
        EXPECT_FALSE(tree.TransferPackage(TRUE, CString(path.c_str()), 0));
        EXPECT_EQ(TreeText(tree), treeBefore);
        EXPECT_EQ(table.Formulas().GetCount(), formulasBefore);
    }
    tree.DestroyWindow();
}

TEST_F(FormulaPackageFileTest, WritingSaysWhenNothingWasWritten)
{
    // A folder that does not exist cannot take the file.
    EXPECT_FALSE(source.TransferPackage(FALSE, CString((folder.str() + "no/such/folder/x.exp").c_str()), 0));

    // A picker is never written, nor an empty tree; the file stays.
    const std::string kept = folder.str() + "kept.exp";
    WriteBytes(kept, Bytes{1, 2, 3});
    CFormulaTreeCtrl picker;
    CFormulaTreeCtrl empty(CString("交易系统"));
    ASSERT_TRUE(Make(picker, kTreePicker));
    ASSERT_TRUE(Make(empty, kTreeManager));
    picker.CopyFrom(&source, 0, 0);
    EXPECT_FALSE(picker.TransferPackage(FALSE, CString(kept.c_str()), 0));
    EXPECT_FALSE(empty.TransferPackage(FALSE, CString(kept.c_str()), 0));
    EXPECT_EQ(ReadBytes(kept), (Bytes{1, 2, 3}));
    picker.DestroyWindow();
    empty.DestroyWindow();
}

}  // namespace
