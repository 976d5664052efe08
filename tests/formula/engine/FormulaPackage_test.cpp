// Formula package files: the packed form behind its header, the plain form,
// and the damaged files the reader refuses.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaPackage.h"
#include "formula/engine/NumericValue.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fp = formula_package;

// Copies the four bytes with memcpy because header and archive fields need not lie on a 4-byte
// boundary. The value is read in the machine's own byte order, and at + 4 must not pass the end of
// b.
int32_t At32(const Bytes& b, size_t at)
{
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A root record carries no formula: owned and entry stay unset, which is why the recycle bin is
// expected back with a null entry.
FormulaPackageRecord Root(const char* name, uint8_t type)
{
    FormulaPackageRecord r;
    r.level = kPackageRoot;
    r.type = type;
    r.name = name;
    return r;
}

// Builds the record of one stored formula with a parameter N of 12. The two image numbers differ,
// so a reader that swapped them would fail the test.
FormulaPackageRecord Formula(const char* name, const char* source)
{
    auto* formula = new CExpression;
    formula->SetName(name);
    formula->SetType(1);
    formula->SetSource(source);
    auto n = std::make_unique<CNumericValue>();
    n->SetValue(12);
    // release() gives up the pointer, so this function no longer deletes the parameter after
    // handing it over.
    formula->AddParameter("N", n.release());
    FormulaPackageRecord r;
    r.owned = std::make_unique<CExpValue>();
    r.owned->SetData(formula);
    // entry is a plain pointer to the object held by owned. Moving the record moves only the
    // unique_ptr, so entry stays valid when the record goes into a vector.
    r.entry = r.owned.get();
    r.type = 1;
    r.name = name;
    r.level = kPackageFormula;
    r.image = 5;
    r.selectedImage = 6;
    return r;
}

// A tree of a root, many alike formulas (so the archive packs well) and the recycle bin.
std::vector<FormulaPackageRecord> SampleTree()
{
    std::vector<FormulaPackageRecord> records;
    // The order fixes the indexes used below: the root is 0, F0 to F19 are 1 to 20 and the recycle
    // bin is 21, 22 records in all.
    records.push_back(Root("技术指标", 1));
    for (int i = 0; i < 20; ++i)
        records.push_back(Formula(("F" + std::to_string(i)).c_str(), "A:MA(CLOSE,N);B:EMA(CLOSE,N);"));
    records.push_back(Root("回收站", 16));
    return records;
}

TEST(FormulaPackage, APackedFileCarriesItsHeaderAndReadsBackItsRecords)
{
    const Bytes plain = fp::WriteArchive("技术指标", SampleTree());
    // The result is optional, and a value is expected here because twenty formulas with the same
    // source compress well.
    const auto file = fp::BuildExpFileHeader(plain);
    ASSERT_TRUE(file.has_value()) << "the sample packs smaller";
    EXPECT_TRUE(fp::CheckExpSignature(file->data(), file->size()));
    EXPECT_TRUE(std::all_of(file->begin() + 28, file->begin() + 256, [](uint8_t b) { return b == 0; }));
    // The packed stream starts at byte 272, so its length is the file size less 272; the length of
    // the unpacked archive follows it at 264.
    EXPECT_EQ(At32(*file, 260), static_cast<int32_t>(file->size() - 272)) << "packed length";
    EXPECT_EQ(At32(*file, 264), static_cast<int32_t>(plain.size())) << "plain length";
    // The archive: the count, the version, the tree's name.
    EXPECT_EQ(At32(plain, 0), 22);
    EXPECT_EQ(At32(plain, 4), 100001001);

    const auto archive = fp::ArchiveOfFile(*file);
    ASSERT_TRUE(archive.has_value());
    EXPECT_EQ(*archive, plain);
    const auto records = fp::ReadArchive(*archive, false);
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 22u);
    // Index 3 is F2: the root comes first, then F0 and F1.
    const FormulaPackageRecord& f = (*records)[3];
    ASSERT_NE(f.entry, nullptr);
    EXPECT_EQ(f.entry->GetFormula()->GetName(), "F2");
    EXPECT_EQ(f.entry->GetFormula()->GetSource(), "A:MA(CLOSE,N);B:EMA(CLOSE,N);");
    EXPECT_EQ(f.image, 5);
    EXPECT_EQ(f.selectedImage, 6);
    EXPECT_EQ((*records)[21].name, "回收站");
    EXPECT_EQ((*records)[21].type, 16);
    EXPECT_EQ((*records)[21].entry, nullptr);
    // Comparing whole archives also covers the fields that have no check of their own above.
    EXPECT_EQ(fp::WriteArchive("技术指标", *records), plain) << "what reads writes the same bytes";
}

TEST(FormulaPackage, APlainArchiveIsReadAsItStands)
{
    std::vector<FormulaPackageRecord> one;
    one.push_back(Formula("ONE", "X:C;"));
    const Bytes plain = fp::WriteArchive("技术指标", one);
    // These bytes have no header in front, and ArchiveOfFile still yields an archive that
    // ReadArchive accepts.
    const auto records = fp::ReadArchive(*fp::ArchiveOfFile(plain), false);
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ((*records)[0].entry->GetFormula()->GetName(), "ONE");
}

TEST(FormulaPackage, TemporaryReadsMarkTheirFormulasAndTheseAreWrittenWithout)
{
    const Bytes plain = fp::WriteArchive("技术指标", SampleTree());
    // The second argument makes this a temporary read, which sets kFormulaNotStored on the
    // formulas.
    auto records = fp::ReadArchive(plain, true);
    ASSERT_TRUE(records.has_value());
    EXPECT_TRUE((*records)[1].entry->GetFormula()->TestFlags(kFormulaNotStored));
    // Writing leaves out a flagged formula but keeps its record, so the count stays 22 while entry
    // comes back null.
    const auto again = fp::ReadArchive(fp::WriteArchive("技术指标", *records), false);
    ASSERT_TRUE(again.has_value());
    ASSERT_EQ(again->size(), 22u) << "the items stay";
    EXPECT_EQ((*again)[1].entry, nullptr) << "without their formulas";
}

TEST(FormulaPackage, DamagedFilesAreRefused)
{
    const Bytes plain = fp::WriteArchive("技术指标", SampleTree());
    const Bytes packed = *fp::BuildExpFileHeader(plain);
    // Takes the bytes by value, so each case damages its own copy and packed stays whole for the
    // next one.
    auto with = [](Bytes b, size_t at, int32_t v) {
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    Bytes otherYear = packed;
    std::memcpy(otherYear.data() + 24, "1999", 4);
    Bytes badVersion = plain;
    // Flips the lowest bit of the version's first byte: on a little-endian machine 100001001
    // becomes 100001000.
    badVersion[4] ^= 1;
    Bytes unknownKind = plain;
    // The first record (the root) starts after the count, version and name ("技术指标": 8 bytes and its length).
    unknownKind[4 + 4 + 1 + 8] = 3;
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"a packed file of the header alone", Bytes(packed.begin(), packed.begin() + 272)},
        {"a packed length beyond the file", with(packed, 260, static_cast<int32_t>(packed.size()))},
        {"a plain length the stream does not give", with(packed, 264, At32(packed, 264) + 1)},
        {"a version that is not the package's", badVersion},
        {"an object kind not 0, 1 or 2", unknownKind},
        {"an archive cut short", Bytes(plain.begin(), plain.begin() + static_cast<long>(plain.size() / 2))},
    };
    for (const auto& c : cases) {
        const auto archive = fp::ArchiveOfFile(c.file);
        // Either step may refuse the file. The && reads the archive only if the first step gave
        // one.
        EXPECT_FALSE(archive && fp::ReadArchive(*archive, false)) << c.what;
    }
    // Another year still reads as packed, though the signature check wants 1970.
    EXPECT_FALSE(fp::CheckExpSignature(otherYear.data(), otherYear.size()));
    // An empty optional never equals a Bytes value, so this also checks that the file was
    // accepted.
    EXPECT_EQ(fp::ArchiveOfFile(otherYear), plain);
}

}  // namespace
