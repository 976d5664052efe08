#pragma once
// CExpression: one formula of the formula language (technical indicator,
// screening condition, trading system, colour K-line), its texts, kind, flags
// and parameters, and once compiled its parse tree and the table of the lines
// and variables it defines. The same class is the private expression of one
// line or variable (its parent is the defining formula) and the bound copy of
// a formula referenced with arguments. Lexer, parser and evaluator are its
// member operations (Lexer.cpp, Parser.cpp, Evaluator.cpp).

#include <cstdint>

#include "formula/engine/ExprNode.h"
#include "formula/engine/ExprResult.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/Object.h"

class CArchive;
class CNumericValue;
class CQKDataSource;
class CSymbolMap;
class CValue;
struct IndicatorLine;
struct LineRange;

// Formula kinds (the type byte).
enum : uint8_t {
    kFormulaTechnical = 1,
    kFormulaScreening = 2,
    kFormulaTradingSystem = 4,
    kFormulaColourKLine = 8,
    kFormulaSixthKind = 16,
    kFormulaCombined = 17,
};

// Flags of a formula.
enum : uint32_t {
    kFormulaCommon = 0x1,           // frequently used indicator
    kFormulaMainChart = 0x8,        // drawn over the main chart
    kFormulaOwnPane = 0x10,         // drawn in a pane of its own (default)
    kFormulaEditorOption = 0x20,
    kFormulaNotStored = 0x8000,
    kFormulaBoundArgument = 0x4000000,
    kFormulaNoKeyboard = 0x20000000,
};

// Kinds of CExpression::Resolve.
enum : int16_t {
    kResolveNone = 0,
    kResolveFormula = 1,
    kResolveShared = 2,
    kResolveBuiltin = 3,
    kResolveLocal = 4,
    kResolveParameter = 6,
};

// One output line of a formula as the screening and back-test dialogs list it.
struct OutputLineRecord {
    char name[256];      // key of the line (GBK), empty for unnamed lines
    char reserved[256];
    uint32_t flags;      // 0x200000 | first style value
    int32_t style2;
    int32_t style3;
    int32_t style4;
};

// A formula read from a foreign formula file by the formula manager's import.
// Texts are length-prefixed (a 32-bit length, then the GBK characters).
struct ExternalFormulaRecord {
    const int32_t* head = nullptr;         // second word: the external kind
    const CPtrArray* params = nullptr;     // items: 3 floats (min, max, value), name from byte 16
    const uint8_t* fullName = nullptr;
    const uint8_t* source = nullptr;
    const uint8_t* description = nullptr;
    const uint8_t* notesRecord = nullptr;  // the notes text begins at byte 9
};

class CExpressionBase : public CObject {
    DECLARE_DYNCREATE(CExpressionBase)
public:
    CExpressionBase() = default;
    ~CExpressionBase() override = default;
    virtual double Evaluate(ExprNode* node, ExprResult* result) { return kInvalidValue; }
    virtual CQKDataSource* GetDataSource() { return nullptr; }
};

class CExpression : public CExpressionBase {
    DECLARE_DYNCREATE(CExpression)
public:
    CExpression();
    // The table pointers are accepted and ignored, as the class always did.
    CExpression(CSymbolMap* formulas, CSymbolMap* shared, CSymbolMap* builtins);
    ~CExpression() override;
    CExpression(const CExpression&) = delete;
    CExpression& operator=(const CExpression&) = delete;

    // ---- virtual operations ----
    void Serialize(CArchive& ar) override;
    double Evaluate(ExprNode* node, ExprResult* result) override;
    CQKDataSource* GetDataSource() override;
    virtual void CopyFrom(const CExpression* source);
    virtual void ImportExternal(const ExternalFormulaRecord* record);
    virtual void CopyFromReference(CExpression* caller, FormulaReferenceRecord* reference);

    // ---- the object ----
    CString GetKey() const;
    int CommonIcon() const { return (m_flags & kFormulaCommon) ? 3 : 4; }
    uint32_t TestFlags(uint32_t mask) const { return m_flags & mask; }
    void SetFlags(uint32_t mask) { m_flags |= mask; }
    void ClearFlags(uint32_t mask) { m_flags &= ~mask; }
    uint32_t GetFlags() const { return m_flags; }
    CSymbolMap* GetSymbols() const { return m_params ? m_params : m_parentParams; }
    CSymbolMap* GetLocals() const { return m_locals; }
    CSymbolMap* GetParams() const { return m_params; }
    CExpression* GetParent() const { return m_parent; }
    ExprNode* GetRoot() const { return m_root; }
    int32_t GetScanPos() const { return m_scanPos; }

    CString GetName() const { return m_name; }
    CString GetFullName() const { return m_fullName; }
    CString GetDescription() const { return m_description; }
    CString GetNotes() const { return m_notes; }
    CString GetSource() const { return m_source; }
    CString GetPassword() const { return m_password; }
    CString GetExtraText() const { return m_extraText; }
    void SetName(const CString& text) { m_name = text; }
    void SetFullName(const CString& text) { m_fullName = text; }
    void SetDescription(const CString& text) { m_description = text; }
    void SetNotes(const CString& text) { m_notes = text; }
    void SetSource(const CString& text) { m_source = text; }
    void SetPassword(const CString& text) { m_password = text; }
    void SetExtraText(const CString& text) { m_extraText = text; }
    BOOL CheckPassword(const CString& text) const { return text == m_password; }

    uint8_t GetType() const { return m_type; }
    void SetType(uint8_t type) { m_type = type; }
    uint16_t GetPeriods() const { return m_periods; }
    void SetPeriods(uint16_t periods) { m_periods = periods; }
    int16_t GetReserved16() const { return m_reserved16; }
    void SetReserved16(int16_t value) { m_reserved16 = value; }

    // The data source in force for built-in calls of this formula.
    void SetSourceSlot(CQKDataSource** slot) { m_sourceSlot = slot; }
    CQKDataSource** GetSourceSlot() const { return m_sourceSlot; }

    BOOL IsCompiled() const { return m_root != nullptr || m_scanPos == -1; }
    // True while the parser runs on this object.
    bool IsCompiling() const { return m_compiling; }
    int EvaluateRoot(double* out, ExprResult* result);
    // Frees the parse tree and the locals; the parameters stay.
    void ResetCompiled();
    // Makes this object the private expression of one line of parent.
    void BindSubExpression(CExpression* parent, ExprNode* root);

    // Parameter prompts ("N:Param#1(2-100)"), in a process-wide array.
    CStringArray& GetParamPrompts();
    int GetOutputLines(CString* paramText, CArray<OutputLineRecord>& records);
    static CString ParameterValuesText(const CExpression* formula);
    CString FirstLineParameterText();
    int Search(const CString& text, CString* out, uint32_t fields);

    // ---- names ----
    CValue* Resolve(const CString& name, int16_t& kind, int32_t type);
    void AddVariable(const CString& name, CValue* value);
    void AddParameter(const CString& name, CValue* value);

    // ---- compiler (Parser.cpp) ----
    int Compile();
    int ParseFormula(const CString& text);
    int ParseSource();
    void RegisterAnonymousOutput(ExprNode* statement);

    // ---- evaluator (Evaluator.cpp) ----
    double EvaluateIdentifier(ExprNode* node, ExprResult* result);
    int CalculateLine(IndicatorLine* line, int32_t begin, int32_t end, ExprResult* copyTo, LineRange* range);
    static int ContainsNodeType(const ExprNode* node, const uint8_t* types, int count);

    // ---- lexer support (Lexer.cpp) ----
    ExprNode* ScanToken();
    void SkipBlanks();
    void SkipComments();
    int IsUnaryMinus() const;
    bool MatchAndOperator();
    bool MatchOrOperator();

private:
    friend class FormulaParser;
    friend class FormulaLexer;

    void FreeTree();
    void ClearForFill();
    void CopyParametersFrom(const CSymbolMap* table);

    CSymbolMap* m_locals = nullptr;        // owned
    CSymbolMap* m_params = nullptr;        // owned
    CSymbolMap* m_parentLocals = nullptr;  // borrowed
    void* m_reserved = nullptr;
    CSymbolMap* m_parentParams = nullptr;  // borrowed
    CExpression* m_parent = nullptr;       // borrowed
    CString m_source;
    int32_t m_scanPos = 0;
    ExprNode* m_root = nullptr;            // owned
    CString m_name;
    CString m_fullName;
    CString m_description;
    CString m_notes;
    CString m_password;
    CString m_extraText;
    int16_t m_reserved16 = 0;
    uint16_t m_periods = 0x40;
    uint8_t m_type = 0;
    uint32_t m_flags = kFormulaOwnPane;
    CQKDataSource** m_sourceSlot = nullptr;  // borrowed
    // True while the parser runs on this object: a formula that reaches
    // itself through references must not be compiled again inside itself.
    bool m_compiling = false;
};

char TypeKeyChar(uint8_t type);
// Fills the evaluator's process-wide handler table; later calls return at
// once. Evaluate fills it on first use, so calling it is optional.
void InitOperatorTable();
int FormulaTypeIcon(uint8_t type);
