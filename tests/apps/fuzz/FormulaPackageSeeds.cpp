// Writes seeds of the formula package fuzz entry with the package writer
// the manager saves its trees and exports with: a tree with groups, a
// frequently used formula and a recycle bin; protected formulas with
// parameters, notes and long sources; several kinds of roots in one file.
//
//   formula_package_seeds <corpus folder>   (writes <folder>/formula_packages)

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaPackage.h"
#include "formula/engine/NumericValue.h"

namespace {

// Fills in what root, group and formula records have in common. The image depends only on the
// level, 27 for a root and 28 for anything below, and is the same selected or not; Formula() later
// replaces it with 4.
FormulaPackageRecord Item(uint8_t level, uint8_t type, const char* name)
{
    FormulaPackageRecord record;
    record.level = level;
    record.type = type;
    record.name = name;
    record.image = level == kPackageRoot ? 27 : 28;
    record.selectedImage = record.image;
    return record;
}

// Describes one formula as a brace list in member order. The defaults let a seed stop early, but
// giving a later member means writing out the ones before it, as MA passes an empty password to
// reach its parameters and flags. The texts are bare pointers, so they must outlive the Formula()
// call.
struct SeedFormula {
    const char* name;
    uint8_t type;
    const char* source;
    const char* description = "";
    const char* password = "";
    std::vector<std::pair<const char*, double>> parameters = {};
    uint32_t flags = 0;
};

FormulaPackageRecord Formula(const SeedFormula& seed)
{
    auto* formula = new CExpression;
    formula->SetName(CString(seed.name));
    formula->SetType(seed.type);
    formula->SetSource(CString(seed.source));
    formula->SetDescription(CString(seed.description));
    // The full name repeats the description, so one seed text fills both.
    formula->SetFullName(CString(seed.description));
    formula->SetPassword(CString(seed.password));
    formula->SetNotes(CString("参数说明：N 为周期"));
    formula->SetFlags(seed.flags);
    for (const auto& [name, value] : seed.parameters) {
        auto* number = new CNumericValue;
        number->SetValue(value);
        // Every parameter gets the range 1 to 250, so a seed's values should lie within it.
        number->SetMinimum(1);
        number->SetMaximum(250);
        formula->AddParameter(CString(name), number);
    }
    FormulaPackageRecord record = Item(kPackageFormula, seed.type, seed.name);
    record.owned = std::make_unique<CExpValue>();
    record.owned->SetData(formula);
    // The entry is a plain pointer to the value the record itself owns, so it is good only as long
    // as that value lives.
    record.entry = record.owned.get();
    record.image = record.selectedImage = 4;
    return record;
}

// Takes the records by value: callers move their list in and must not use it afterwards.
bool Write(const std::filesystem::path& path, const char* tree, std::vector<FormulaPackageRecord> records)
{
    return formula_package::WriteFile(CString(path.string().c_str()), CString(tree), records);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: formula_package_seeds <corpus folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "formula_packages";
    std::filesystem::create_directories(folder);
    bool ok = true;

    // A flat list in tree order: a root, then its groups, each followed by its formulas. OLD comes
    // straight after its root, with no group between.
    std::vector<FormulaPackageRecord> grouped;
    grouped.push_back(Item(kPackageRoot, 1, "技术指标"));
    grouped.push_back(Item(kPackageGroup, 1, "趋势"));
    grouped.push_back(Formula({"MA", 1, "MA1:MA(CLOSE,N);MA2:MA(CLOSE,M);", "均线", "", {{"N", 5}, {"M", 10}}, 1}));
    grouped.push_back(Formula({"BOLL", 1, "MID:MA(CLOSE,N);UPPER:MID+2*STD(CLOSE,N);LOWER:MID-2*STD(CLOSE,N);", "布林线"}));
    grouped.push_back(Item(kPackageGroup, 1, "自定义"));
    grouped.push_back(Formula({"MYK", 1, "{自编}K:CLOSE/REF(CLOSE,1);", "我的"}));
    grouped.push_back(Item(kPackageRoot, 16, "回收站"));
    grouped.push_back(Formula({"OLD", 16, "X:OPEN;", "旧的"}));
    // Write() stands before "&& ok", so a failed file does not keep the later ones from being
    // written.
    ok = Write(folder / "manager-tree-groups-and-bin", "技术指标", std::move(grouped)) && ok;

    std::vector<FormulaPackageRecord> protectedOnes;
    protectedOnes.push_back(Item(kPackageRoot, 8, "五彩Ｋ线"));
    protectedOnes.push_back(Formula({"KSTAR", 8, "REF(CLOSE,2)<REF(OPEN,2) AND CLOSE>OPEN;", "早晨之星", "777"}));
    std::string longSource;
    // Gives L0:=MA(CLOSE,2); up to L59:=MA(CLOSE,61);, and the OUT line after the loop uses L1 and
    // L2.
    for (int i = 0; i < 60; ++i)
        longSource += "L" + std::to_string(i) + ":=MA(CLOSE," + std::to_string(i + 2) + ");";
    longSource += "OUT:L1>L2;";
    protectedOnes.push_back(Formula({"LONGK", 8, longSource.c_str(), "长公式", "密码Ab", {{"P1", 3}, {"P2", 12}, {"P3", 60}}}));
    ok = Write(folder / "export-protected-with-parameters", "五彩Ｋ线", std::move(protectedOnes)) && ok;

    // Two roots of different types in one file; the tree name passed to Write() is the first
    // root's.
    std::vector<FormulaPackageRecord> kinds;
    kinds.push_back(Item(kPackageRoot, 2, "条件选股"));
    kinds.push_back(Formula({"UPN", 2, "EVERY(CLOSE>REF(CLOSE,1),N);", "连涨", "", {{"N", 3}}}));
    kinds.push_back(Item(kPackageRoot, 4, "交易系统"));
    kinds.push_back(Item(kPackageGroup, 4, "均线"));
    kinds.push_back(Formula({"MTX", 4, "ENTERLONG:CROSS(MA(CLOSE,5),MA(CLOSE,20));EXITLONG:CROSS(MA(CLOSE,20),MA(CLOSE,5));", "均线交易"}));
    ok = Write(folder / "export-screening-and-trading", "条件选股", std::move(kinds)) && ok;
    return ok ? 0 : 1;
}
