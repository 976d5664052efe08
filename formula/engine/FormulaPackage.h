#pragma once
// Formula packages: the file form of a formula tree (its roots, groups,
// formulas and recycle bin). An archive of a FormulaFileHeader and one
// record per tree item, normally packed with zlib behind a 272-byte header;
// a file without the header's signature is the plain archive.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/CString.h"

class CExpValue;

// Levels of a package record.
enum : uint8_t {
    kPackageRoot = 1,
    kPackageGroup = 2,
    kPackageFormula = 4,
};

struct FormulaPackageRecord {
    // The formula or combined-condition entry read or to be written; null
    // for roots and groups. A read record owns its entry until it is given
    // to a table.
    std::unique_ptr<CExpValue> owned;
    CExpValue* entry = nullptr;
    uint8_t type = 0;  // type of the root the item stands under
    CString name;
    uint8_t level = kPackageFormula;
    int32_t image = 0;
    int32_t selectedImage = 0;
};

namespace formula_package {

inline constexpr size_t kHeaderSize = 272;
inline constexpr char kSignature[] = "!@#$%^&*()QWAZXSDDCFVGH-1970";
inline constexpr size_t kSignatureLength = 28;
// The tree reader compares the signature without its year.
inline constexpr size_t kReaderSignatureLength = 24;

// The packed file: header with the signature and both lengths, then the
// zlib stream; none when packing fails or does not fit in plain.size().
std::optional<std::vector<uint8_t>> BuildExpFileHeader(const std::vector<uint8_t>& plain);
// True when the bytes start with the whole signature (year included).
bool CheckExpSignature(const uint8_t* bytes, size_t length);
// The archive of a package file's bytes: unpacked when the file starts
// with the signature (without its year), the bytes themselves otherwise;
// none when a packed file is short, its lengths do not hold or the stream
// does not unpack to exactly its plain length.
std::optional<std::vector<uint8_t>> ArchiveOfFile(const std::vector<uint8_t>& file);

// Reads the records of an archive; none when the archive is damaged (its
// version is not the package version, an object kind is unknown, it ends
// early). The records read before a damage are lost with it.
// Temporary marks every formula read as imported for now (flag 0x8000).
std::optional<std::vector<FormulaPackageRecord>> ReadArchive(const std::vector<uint8_t>& archive, bool temporary);
// The archive of the records under the tree's name.
std::vector<uint8_t> WriteArchive(const CString& treeName, const std::vector<FormulaPackageRecord>& records);

// Whole files: the records of a package file (none when it cannot be read
// or is damaged), and a package file written from records (packed when that
// shrinks it, plain otherwise; FALSE when the file cannot be written).
std::optional<std::vector<FormulaPackageRecord>> ReadFile(const CString& path, bool temporary);
bool WriteFile(const CString& path, const CString& treeName, const std::vector<FormulaPackageRecord>& records);

}  // namespace formula_package
