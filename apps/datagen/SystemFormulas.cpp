/*
 * Holds the built-in formulas as static tables of source text and parameters and turns them into
 * package records. MakeEntry builds an expression object from a table row, and the record
 * functions put a tree root in front of the entries made from one table. WriteSystemFormulas then
 * writes each record list to its own file in the settings folder. The tables are built on first
 * use and only read afterwards, while every call for records makes new entries that the returned
 * records own.
 */
#include "apps/datagen/SystemFormulas.h"

#include <memory>
#include <vector>

#include "core/FolderTable.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaPackage.h"
#include "formula/engine/NumericValue.h"

namespace {

struct Param {
    const char* name;
    // The initializers give the default first, then the limits: {"N1", 5, 1, 300} starts at 5 and
    // may run from 1 to 300.
    double value, minimum, maximum;
};

struct SystemFormula {
    const char* name;
    const char* fullName;  // 公式描述: what the trees show after the name
    uint32_t flags;
    const char* source;
    // The names must match the ones used in the source text, since the source refers to a
    // parameter by name only. An empty list is fine: the formula then gets no parameters.
    std::vector<Param> params;
};

// The indicators the charts show by default and the common ones a user
// picks; the moving averages are drawn over the K-line.
const std::vector<SystemFormula>& Formulas()
{
    // Each row gives name, full name, flags, source and parameters, in the order of
    // SystemFormula's fields, and the row order is the order of the records. A later statement may
    // use the result of an earlier one, so statements cannot be swapped freely: MACD needs DIF
    // before DEA. With DIF 0.5 and DEA 0.3 its stick is (0.5 - 0.3) * 2 = 0.4; in KDJ, K 80 and D
    // 70 give J = 240 - 140 = 100.
    static const std::vector<SystemFormula> formulas = {
        {"MA", "均线", kFormulaCommon | kFormulaMainChart,
         // A line named after its parameter is titled with the parameter's value: "MA5".
         "MAN1:MA(CLOSE,N1);MAN2:MA(CLOSE,N2);MAN3:MA(CLOSE,N3);MAN4:MA(CLOSE,N4);",
         {{"N1", 5, 1, 300}, {"N2", 10, 1, 300}, {"N3", 20, 1, 300}, {"N4", 60, 1, 300}}},
        {"VOL", "成交量", kFormulaCommon | kFormulaOwnPane,
         "VOLUME:VOL,VOLSTICK;MA1:MA(VOLUME,M1);MA2:MA(VOLUME,M2);", {{"M1", 5, 1, 300}, {"M2", 10, 1, 300}}},
        {"MACD", "平滑异同平均", kFormulaCommon | kFormulaOwnPane,
         "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;",
         {{"SHORT", 12, 2, 200}, {"LONG", 26, 2, 200}, {"MID", 9, 2, 200}}},
        {"KDJ", "随机指标", kFormulaCommon | kFormulaOwnPane,
         "RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;K:SMA(RSV,M1,1);D:SMA(K,M2,1);J:3*K-2*D;",
         {{"N", 9, 1, 100}, {"M1", 3, 2, 40}, {"M2", 3, 2, 40}}},
        {"RSI", "相对强弱指标", kFormulaCommon | kFormulaOwnPane,
         "LC:=REF(CLOSE,1);RSI1:SMA(MAX(CLOSE-LC,0),N1,1)/SMA(ABS(CLOSE-LC),N1,1)*100;"
         "RSI2:SMA(MAX(CLOSE-LC,0),N2,1)/SMA(ABS(CLOSE-LC),N2,1)*100;"
         "RSI3:SMA(MAX(CLOSE-LC,0),N3,1)/SMA(ABS(CLOSE-LC),N3,1)*100;",
         {{"N1", 6, 2, 120}, {"N2", 12, 2, 250}, {"N3", 24, 2, 500}}},
        {"BOLL", "布林线", kFormulaOwnPane,
         "BOLL:MA(CLOSE,M);UB:BOLL+2*STD(CLOSE,M);LB:BOLL-2*STD(CLOSE,M);", {{"M", 20, 2, 120}}},
        {"WR", "威廉指标", kFormulaOwnPane,
         "WR1:100*(HHV(HIGH,N)-CLOSE)/(HHV(HIGH,N)-LLV(LOW,N));WR2:100*(HHV(HIGH,N1)-CLOSE)/(HHV(HIGH,N1)-LLV(LOW,N1));",
         {{"N", 10, 2, 100}, {"N1", 6, 2, 100}}},
        {"BIAS", "乖离率", kFormulaOwnPane,
         "BIAS1:(CLOSE-MA(CLOSE,L1))/MA(CLOSE,L1)*100;BIAS2:(CLOSE-MA(CLOSE,L2))/MA(CLOSE,L2)*100;"
         "BIAS3:(CLOSE-MA(CLOSE,L3))/MA(CLOSE,L3)*100;",
         {{"L1", 6, 1, 300}, {"L2", 12, 1, 300}, {"L3", 24, 1, 300}}},
        {"CCI", "商品路径指标", kFormulaOwnPane,
         "TYP:=(HIGH+LOW+CLOSE)/3;CCI:(TYP-MA(TYP,N))/(0.015*AVEDEV(TYP,N));", {{"N", 14, 2, 100}}},
        // The arbitrage page's formula: 套利分析 writes its source anew from
        // the chosen instruments.
        {"TLFX", "套利分析", kFormulaOwnPane, "计算结果:CLOSE;", {}},
        {"OBV", "累积能量线", kFormulaOwnPane,
         "OBV:SUM(IF(CLOSE>REF(CLOSE,1),VOL,IF(CLOSE<REF(CLOSE,1),-VOL,0)),0);", {}},
    };
    return formulas;
}

// Builds the entry from the inside out: parameters go into the expression, the expression into the
// entry. Each object sits in a unique_ptr until release() passes its raw pointer to the object
// that takes it, so nothing here may use or delete it after that. The default type suits the
// indicator table; TreeRecords passes its own.
std::unique_ptr<CExpValue> MakeEntry(const SystemFormula& f, uint8_t type = kFormulaTechnical)
{
    auto formula = std::make_unique<CExpression>();
    formula->SetName(f.name);
    formula->SetFullName(f.fullName);
    // The chart menus of common indicators still read the usage text.
    formula->SetDescription(f.fullName);
    formula->SetType(type);
    formula->SetFlags(f.flags);
    formula->SetSource(f.source);
    for (const Param& p : f.params) {
        auto value = std::make_unique<CNumericValue>();
        value->SetValue(p.value);
        value->SetMinimum(p.minimum);
        value->SetMaximum(p.maximum);
        formula->AddParameter(p.name, value.release());
    }
    auto entry = std::make_unique<CExpValue>();
    entry->SetData(formula.release());
    return entry;
}

}  // namespace

namespace {
// Each tree name serves as the root record's name, the package name given to WriteFile and the
// file's base name, so changing one changes all three together.
constexpr const char* kTree = "技术指标";
constexpr const char* kScreeningTree = "条件选股";
constexpr const char* kTradingTree = "交易系统";

// The screening conditions: XGJY, which every traded stock meets on every bar
// (so a screening or an alarm over the generated market has hits to show),
// then the ones the intelligent screening's groups name.
const std::vector<SystemFormula>& ScreeningFormulas()
{
    // Each source ends in a single XG condition. XGMACD holds only on the bar where DIF gets above
    // DEA, because it also asks that DIF was not above it one bar before. XGVR with an average
    // volume of 1000 needs more than 1200 and a close above the previous one.
    static const std::vector<SystemFormula> formulas = {
        {"XGJY", "有成交价", kFormulaCommon, "XG:CLOSE>0;", {}},
        {"XGMA", "均线多头排列", 0, "XG:MA(CLOSE,N1)>MA(CLOSE,N2) AND MA(CLOSE,N2)>MA(CLOSE,N3);",
         {{"N1", 5, 1, 100}, {"N2", 10, 1, 200}, {"N3", 20, 1, 300}}},
        {"XGMACD", "MACD金叉", 0,
         "DIF:=EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:=EMA(DIF,MID);XG:DIF>DEA AND REF(DIF,1)<=REF(DEA,1);",
         {{"SHORT", 12, 2, 200}, {"LONG", 26, 2, 200}, {"MID", 9, 2, 200}}},
        {"XGVR", "放量上涨", 0, "XG:VOL>MA(VOL,N)*1.2 AND CLOSE>REF(CLOSE,1);", {{"N", 5, 2, 100}}},
    };
    return formulas;
}

// The trading systems the back-test and 交易系统优选 offer: ENTERLONG buys,
// EXITLONG sells.
const std::vector<SystemFormula>& TradingSystems()
{
    // Each exit is its entry's CROSS with the arguments swapped, so the two signals come from
    // opposite crossings of the same two lines. The lines before them use := as helpers for those
    // signals.
    static const std::vector<SystemFormula> formulas = {
        {"MA_E", "均线交易系统", kFormulaCommon,
         "ENTERLONG:CROSS(MA(CLOSE,SHORT),MA(CLOSE,LONG));EXITLONG:CROSS(MA(CLOSE,LONG),MA(CLOSE,SHORT));",
         {{"SHORT", 5, 2, 60}, {"LONG", 20, 5, 250}}},
        {"MACD_E", "MACD交易系统", kFormulaCommon,
         "DIF:=EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:=EMA(DIF,MID);ENTERLONG:CROSS(DIF,DEA);EXITLONG:CROSS(DEA,DIF);",
         {{"SHORT", 12, 2, 200}, {"LONG", 26, 2, 200}, {"MID", 9, 2, 200}}},
        {"KDJ_E", "KDJ交易系统", 0,
         "RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;K:=SMA(RSV,M1,1);D:=SMA(K,M2,1);"
         "ENTERLONG:CROSS(K,D);EXITLONG:CROSS(D,K);",
         {{"N", 9, 1, 100}, {"M1", 3, 2, 40}, {"M2", 3, 2, 40}}},
    };
    return formulas;
}

// A package of one tree: its root, then one record per formula.
std::vector<FormulaPackageRecord> TreeRecords(const char* tree, uint8_t type,
                                               const std::vector<SystemFormula>& formulas)
{
    std::vector<FormulaPackageRecord> records;
    FormulaPackageRecord root;
    root.level = kPackageRoot;
    root.type = type;
    root.name = tree;
    records.push_back(std::move(root));
    for (const SystemFormula& f : formulas) {
        FormulaPackageRecord record;
        record.owned = MakeEntry(f, type);
        // The entry pointer refers to the heap object held by owned, so it stays valid when the
        // record is moved into the vector, and lasts only as long as that ownership does.
        record.entry = record.owned.get();
        // The same type goes to the root, the record and, through MakeEntry, the expression, so
        // the three agree.
        record.type = type;
        record.name = f.name;
        record.level = kPackageFormula;
        records.push_back(std::move(record));
    }
    return records;
}
}  // namespace

std::vector<FormulaPackageRecord> SystemFormulaRecords()
{
    // Built here rather than by TreeRecords because this package ends with a second root. The
    // eleven indicators give 13 records: the tree's root, the formulas and the bin.
    std::vector<FormulaPackageRecord> records;
    FormulaPackageRecord root;
    root.level = kPackageRoot;
    root.type = kFormulaTechnical;
    root.name = kTree;
    records.push_back(std::move(root));
    for (const SystemFormula& f : Formulas()) {
        FormulaPackageRecord record;
        record.owned = MakeEntry(f);
        record.entry = record.owned.get();
        record.type = kFormulaTechnical;
        record.name = f.name;
        record.level = kPackageFormula;
        records.push_back(std::move(record));
    }
    // The bin is a root without formulas after it and must stay last, as records pushed behind it
    // would follow its root instead of the indicators' one.
    FormulaPackageRecord bin;
    bin.level = kPackageRoot;
    bin.type = 16;
    bin.name = "回收站";
    records.push_back(std::move(bin));
    return records;
}

std::vector<FormulaPackageRecord> ScreeningFormulaRecords()
{
    return TreeRecords(kScreeningTree, kFormulaScreening, ScreeningFormulas());
}

std::vector<FormulaPackageRecord> TradingSystemRecords()
{
    return TreeRecords(kTradingTree, kFormulaTradingSystem, TradingSystems());
}

bool WriteSystemFormulas()
{
    const CString folder = GetFolderPath(FOLDER_SETTING);
    // The && chain stops at the first failure: the packages after it are not written, while those
    // written before it stay on disk.
    return formula_package::WriteFile(folder + kTree + ".exp", kTree, SystemFormulaRecords()) &&
           formula_package::WriteFile(folder + kScreeningTree + ".exp", kScreeningTree, ScreeningFormulaRecords()) &&
           formula_package::WriteFile(folder + kTradingTree + ".exp", kTradingTree, TradingSystemRecords());
}
