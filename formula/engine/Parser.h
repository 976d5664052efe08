#pragma once
// The compiler of the formula language: a lexer (Lexer.cpp) and a
// recursive-descent parser with one function per precedence level
// (Parser.cpp), working on one CExpression's source text and scan position.
// Internal to the engine; callers use CExpression::Compile and ParseFormula.

#include <cstdint>
#include <string_view>

#include "formula/engine/ExprNode.h"

class CExpression;
class CExpValue;
class CFunExpresion;
class CValue;

// Trees deeper than this are refused (error -1002), so evaluation, copies and
// comparisons of a tree never run out of stack whatever the text.
inline constexpr int kMaxTreeDepth = 300;
// Grammar calls nested deeper than this are refused the same way.
inline constexpr int kMaxParseNesting = 1200;
// Formulas compiled inside the compilation of a reference, at most.
inline constexpr int kMaxCompileNesting = 12;

// Flattens the comma list of a call's arguments into list, in written order;
// a tree without commas is the single argument.
void FlattenArguments(ExprNode* tree, CalcArgList& list);
bool CheckArgumentCount(const CFunExpresion* function, const CalcArgList& list);
// The first of base, base(1), base(2), ... that is not a key of the table.
CString UniqueName(const CString& base, const class CSymbolMap* table);

class FormulaParser {
public:
    explicit FormulaParser(CExpression& formula);

    int ParseSource();

    // Grammar, lowest precedence first.
    ExprNode* ParseStatementList();
    ExprNode* ParseCommaList();
    ExprNode* ParseDeclaration();
    ExprNode* ParseOr();
    ExprNode* ParseAnd();
    ExprNode* ParseComparison();
    ExprNode* ParseAdditive();
    ExprNode* ParseMultiplicative();
    ExprNode* ParsePower();
    ExprNode* ParseNot();
    ExprNode* ParsePrimary();
    ExprNode* ParseIntrinsic(uint8_t nodeType);

    // Lexer.
    ExprNode* ScanToken();
    void SkipBlanks();
    void SkipComments();
    int IsUnaryMinus() const;
    bool MatchAndOperator();
    bool MatchOrOperator();

private:
    enum class Mode { Plain, Quoted, StockOrFunction, Period };

    // Counts nested grammar calls for the time of one call.
    class NestingGuard {
    public:
        explicit NestingGuard(FormulaParser& parser) : m_parser(parser) { ++m_parser.m_nesting; }
        ~NestingGuard() { --m_parser.m_nesting; }
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;

    private:
        FormulaParser& m_parser;
    };

    // The text ends at its length or at a NUL.
    bool AtEnd(int pos) const
    {
        return pos < 0 || static_cast<size_t>(pos) >= m_text.size() || m_text[static_cast<size_t>(pos)] == '\0';
    }
    bool HasErrors() const;
    bool TooDeep();
    // A node over two subtrees; nullptr (and the subtrees freed, error
    // queued) when the tree would grow too deep.
    ExprNode* MakeNode(uint8_t type, ExprNode* left, ExprNode* right);
    void LevelError(int code, const char* operatorText);
    CString RestOfText(int from) const;
    int NameEnd(int pos) const;

    ExprNode* ScanNumber(int start);
    ExprNode* ScanName(int start);
    ExprNode* ScanString(int start);
    ExprNode* ScanQuotedReference(int start);
    ExprNode* ResolveName(const CString& working, int start, int end, Mode mode, int formulaType,
                          const CString& lineName, const CString& prefix);
    ExprNode* MakeBuiltinCall(CFunExpresion* function, const CString& name, int start, int end, Mode mode,
                              const CString& prefix);
    ExprNode* MakeFormulaReference(CValue* entry, const CString& name, int start, int end, Mode mode,
                                   const CString& lineName, const CString& prefix);
    ExprNode* MakeSwitchNode(const CString& prefix, uint16_t requestType);

    CExpression& m_f;
    std::string_view m_text;
    int32_t& m_pos;
    int m_nesting = 0;
};
