/*
 * Turns the records of a formula tree into file bytes and back. Writing runs WriteArchive, then
 * BuildExpFileHeader, and replaces the target file; reading runs ArchiveOfFile, then ReadArchive,
 * and these steps also work on bytes in memory. ReadRecord and the loop in WriteArchive share one
 * field order and must change together. Reading reports failure as an empty optional, and a
 * CException thrown by the archive is caught inside ReadArchive.
 */
#include "formula/engine/FormulaPackage.h"

#include <zlib.h>

#include <cstring>

#include "core/FileReplace.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaFileHeader.h"
#include "formula/engine/Value.h"
#include "platform/base/Archive.h"
#include "platform/base/Exception.h"
#include "platform/base/MemFile.h"

namespace formula_package {

namespace {

// Offsets within the 272-byte header: the signature fills bytes 0 to 27, the lengths sit at 260 to
// 263 and 264 to 267, and the bytes between and after them stay zero.
constexpr size_t kPackedLengthAt = 260;
constexpr size_t kPlainLengthAt = 264;
// A package of the formula trees is small; a file claiming more than this
// unpacked is damaged, not a tree.
constexpr int32_t kMaxPlainLength = 256 << 20;

enum : uint8_t { kObjectNone = 0, kObjectFormula = 1, kObjectConditions = 2 };

// Copies the bytes instead of casting the pointer, so the address need not be aligned. The value
// is in the machine's own byte order, the same as PutInt32 writes.
int32_t ReadInt32(const uint8_t* at)
{
    int32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void PutInt32(uint8_t* at, int32_t v) { std::memcpy(at, &v, sizeof v); }

// One record from the archive; false for an unknown object kind.
bool ReadRecord(CArchive& ar, bool temporary, FormulaPackageRecord& record)
{
    uint8_t kind = 0;
    ar >> kind;
    if (kind > kObjectConditions)
        return false;
    // Roots and groups have kind 0 and carry no object, so their item fields follow the kind byte
    // directly.
    if (kind != kObjectNone) {
        record.owned = std::make_unique<CExpValue>();
        if (kind == kObjectConditions)
            record.owned->SetFlags(kValueConditionList);
        record.owned->Serialize(ar);
        // Points into owned. Moving the record into the vector moves only the unique_ptr, so the
        // object keeps its address and entry stays valid.
        record.entry = record.owned.get();
        if (temporary && kind == kObjectFormula)
            if (CExpression* formula = record.owned->GetFormula())
                formula->SetFlags(kFormulaNotStored);
    }
    // These five fields must be read in the order and with the types WriteArchive uses; a change
    // on one side shifts everything after it.
    ar >> record.type;
    ar >> record.name;
    ar >> record.level;
    ar >> record.image;
    ar >> record.selectedImage;
    return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> BuildExpFileHeader(const std::vector<uint8_t>& plain)
{
    if (plain.empty())
        return std::nullopt;
    std::vector<uint8_t> file(kHeaderSize + plain.size(), 0);
    // On entry this is the room compress may use, on return the bytes it produced. A stream that
    // would need more than plain.size() makes compress fail, and the result is none.
    uLongf packed = static_cast<uLongf>(plain.size());
    if (compress(file.data() + kHeaderSize, &packed, plain.data(), static_cast<uLong>(plain.size())) != Z_OK)
        return std::nullopt;
    std::memcpy(file.data(), kSignature, kSignatureLength);
    PutInt32(file.data() + kPackedLengthAt, static_cast<int32_t>(packed));
    PutInt32(file.data() + kPlainLengthAt, static_cast<int32_t>(plain.size()));
    // Drops the unused tail: 1000 plain bytes packed into 400 give a file of 272 + 400 = 672
    // bytes.
    file.resize(kHeaderSize + packed);
    return file;
}

bool CheckExpSignature(const uint8_t* bytes, size_t length)
{
    return bytes && length >= kSignatureLength && std::memcmp(bytes, kSignature, kSignatureLength) == 0;
}

std::optional<std::vector<uint8_t>> ArchiveOfFile(const std::vector<uint8_t>& file)
{
    if (file.size() < kReaderSignatureLength || std::memcmp(file.data(), kSignature, kReaderSignatureLength) != 0)
        return file;
    // Must come before the lengths are read, as they lie inside the header; it also keeps
    // file.size() - kHeaderSize below from wrapping around.
    if (file.size() <= kHeaderSize)
        return std::nullopt;
    const int32_t packed = ReadInt32(file.data() + kPackedLengthAt);
    const int32_t plain = ReadInt32(file.data() + kPlainLengthAt);
    // The lengths come from the file as signed numbers, so the sign is tested before the casts to
    // unsigned types. The plain length is capped before the output buffer is allocated from it.
    if (packed <= 0 || plain <= 0 || plain > kMaxPlainLength || static_cast<size_t>(packed) > file.size() - kHeaderSize)
        return std::nullopt;
    std::vector<uint8_t> out(static_cast<size_t>(plain));
    uLongf produced = static_cast<uLongf>(plain);
    uncompress(out.data(), &produced, file.data() + kHeaderSize, static_cast<uLong>(packed));
    if (produced != static_cast<uLongf>(plain))
        return std::nullopt;
    return out;
}

std::optional<std::vector<FormulaPackageRecord>> ReadArchive(const std::vector<uint8_t>& archive, bool temporary)
{
    // The memory file works on this writable copy. It is declared before file and ar and therefore
    // outlives both.
    std::vector<uint8_t> bytes = archive;
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    std::vector<FormulaPackageRecord> records;
    try {
        CArchive ar(&file, CArchive::load);
        FormulaFileHeader header;
        header.Serialize(ar);
        // In a package the header's first field is the number of records, so a negative value is
        // refused.
        if (!header.IsValid() || header.first < 0)
            return std::nullopt;
        for (int32_t i = 0; i < header.first; ++i) {
            FormulaPackageRecord record;
            if (!ReadRecord(ar, temporary, record))
                return std::nullopt;
            // The vector grows record by record instead of reserving room for the stored count. A
            // count larger than the archive holds ends in the catch below.
            records.push_back(std::move(record));
        }
    } catch (CException&) {
        return std::nullopt;
    }
    return records;
}

std::vector<uint8_t> WriteArchive(const CString& treeName, const std::vector<FormulaPackageRecord>& records)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        FormulaFileHeader header;
        // Replaces the default 0 with the record count that ReadArchive loops over; the text field
        // carries the tree name.
        header.first = static_cast<int32_t>(records.size());
        header.text = treeName;
        header.Serialize(ar);
        for (const FormulaPackageRecord& record : records) {
            if (record.entry)
                record.entry->Serialize(ar);
            else
                ar << static_cast<uint8_t>(kObjectNone);
            ar << record.type << record.name << record.level << record.image << record.selectedImage;
        }
        // The archive buffers its output, so it has to be closed before GetData and GetLength are
        // used below.
        ar.Close();
    }
    const BYTE* data = file.GetData();
    return std::vector<uint8_t>(data, data + file.GetLength());
}

std::optional<std::vector<FormulaPackageRecord>> ReadFile(const CString& path, bool temporary)
{
    std::vector<uint8_t> bytes;
    // The limit for unpacked archives, 256 << 20 = 268435456 bytes, also serves for the file
    // itself, which may be a plain archive.
    if (!ReadWholeFileBytes(path.GetString(), bytes, static_cast<uint64_t>(kMaxPlainLength)))
        return std::nullopt;
    std::optional<std::vector<uint8_t>> archive = ArchiveOfFile(bytes);
    if (!archive)
        return std::nullopt;
    return ReadArchive(*archive, temporary);
}

bool WriteFile(const CString& path, const CString& treeName, const std::vector<FormulaPackageRecord>& records)
{
    const std::vector<uint8_t> plain = WriteArchive(treeName, records);
    // Packing that does not shrink the archive leaves it plain; every reader takes both.
    const std::optional<std::vector<uint8_t>> packed = BuildExpFileHeader(plain);
    return ReplaceFileContent(path.GetString(), packed ? *packed : plain) != FALSE;
}

}  // namespace formula_package
