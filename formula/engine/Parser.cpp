// The parser of the formula language, lowest precedence first:
//   statements := commas { ";" [commas] }
//   commas     := decl { "," decl }
//   decl       := or [ or ]          when the first or-expression is a bare name:
//   or         := and { OR and }     OR  = "||", "or", "或"
//   and        := cmp { AND cmp }    AND = "&&", "and", "并且"
//   cmp        := add { CMP add }    CMP = < > = == <= >= <> != => >> and "!"
//   add        := mul { ("+"|"-") mul }
//   mul        := pow { ("*"|"/") pow }
//   pow        := not { "^" not }
//   not        := "!" not | primary
//   primary    := "-" pow | "(" commas ")" | "|" commas "|" | token
// Every statement is declared (and its attributes attached) as soon as it is
// read, so later statements can use its name.

#include "formula/engine/Parser.h"

#include <memory>

#include "formula/engine/CompileError.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaText.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/SymbolMap.h"

namespace {

// RegisterAnonymousOutput searches a statement for these node types and registers nothing when it
// finds one. The call there passes the length 2 separately, so a type added here needs that number
// raised too.
constexpr uint8_t kDeclarationTypes[] = {kNodeDefineVar, kNodeDefineLine};

// Counts the compilations open at once over different formulas, because compiling one formula may
// compile those it refers to. ParseSource refuses to start when kMaxCompileNesting (12) are
// already open, which also ends a chain of formulas that refer to each other in a circle.
int g_compileNesting = 0;

// The lexer's declaration name (name followed by ":" or ":="), not yet a statement.
bool IsDeclarationName(const ExprNode* node)
{
    // A finished declaration carries its name on the left and its expression on the right, so
    // having no children marks a name still waiting for its right side. A bracketed (A:1)
    // therefore passes as an ordinary operand and does not stop the operator loops.
    return node && (node->type == kNodeDefineVar || node->type == kNodeDefineLine) && !node->left && !node->right;
}

// Marks a formula as being compiled for the time of one parse.
class CompilingScope {
public:
    // The earlier flag value is kept, so a scope opened on a formula that is already marked leaves
    // it marked when it closes. The destructor undoes flag and counter on every return path of
    // ParseSource.
    explicit CompilingScope(bool& flag) : m_flag(flag), m_old(flag)
    {
        m_flag = true;
        ++g_compileNesting;
    }
    ~CompilingScope()
    {
        m_flag = m_old;
        --g_compileNesting;
    }
    CompilingScope(const CompilingScope&) = delete;
    CompilingScope& operator=(const CompilingScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

}  // namespace

void FlattenArguments(ExprNode* tree, CalcArgList& list)
{
    // Only the left spine of the commas separates arguments, so an argument
    // that holds a bracketed comma list keeps it whole.
    for (ExprNode* node = tree; node && node->type == kNodeComma; node = node->left) {
        // The spine is walked from the last argument to the first, so each one is put in front.
        // For a,b,c the tree is ((a,b),c): c goes in, then b before it, then a, giving a, b, c.
        list.InsertAt(0, node->right);
        // The lowest comma is the one whose left child is no comma; that child is the first
        // argument and no later step of the loop would reach it.
        if (node->left && node->left->type != kNodeComma)
            list.InsertAt(0, node->left);
    }
    // No comma was found, so the whole tree is the one argument. A null tree leaves the list
    // empty, which is a call without arguments.
    if (list.GetSize() == 0 && tree)
        list.Add(tree);
}

bool CheckArgumentCount(const CFunExpresion* function, const CalcArgList& list)
{
    if (!function)
        return false;
    const int32_t count = list.GetSize();
    // For functions with variable arguments the declared count is a minimum: with a declared count
    // of 2, calls with 2 or 5 arguments pass and one with 1 does not.
    if (function->TestFlags(kValueVariableArgs))
        return count >= function->GetArgCount();
    return count == function->GetArgCount();
}

CString UniqueName(const CString& base, const CSymbolMap* table)
{
    CValue* existing = nullptr;
    if (!table || !table->Lookup(base, existing))
        return base;
    const auto numbered = [&base](int i) {
        CString name;
        name.Format("%s(%i)", base, i);
        return name;
    };
    // A formula of many unnamed statements asks for the next name again and
    // again: resume after the last one handed out for the same table, so
    // compiling n statements stays linear instead of quadratic.
    struct Hint {
        const CSymbolMap* table = nullptr;
        CString base;
        int next = 1;
    };
    // One hint per thread, so parallel compilations do not disturb each other's numbering. It only
    // remembers the table's address and does not keep the table alive.
    thread_local Hint hint;
    int i = 1;
    // The last name handed out must still be a key before the count resumes. A new table may lie
    // at the address of a deleted one, and a caller may never have stored the name; in both cases
    // the lookup fails and the search starts at 1. After NONE(3) was stored, hint.next is 4 and
    // the search begins with NONE(4).
    if (hint.table == table && hint.base == base && hint.next > 1 && table->Lookup(numbered(hint.next - 1), existing))
        i = hint.next;
    for (;; ++i) {
        CString name = numbered(i);
        if (!table->Lookup(name, existing)) {
            hint = Hint{table, base, i + 1};
            return name;
        }
    }
}

// The parser owns neither text nor position: m_text views the formula's source and m_pos refers to
// its scan position. The source must stay unchanged while a parser exists, and a position moved by
// one parser is seen by the next one made for the same formula.
FormulaParser::FormulaParser(CExpression& formula)
    : m_f(formula), m_text(formula.m_source.str()), m_pos(formula.m_scanPos)
{
}

// ---- helpers ----

bool FormulaParser::TooDeep()
{
    // Callers create their NestingGuard first, so the current call is already counted. One pair of
    // brackets costs ten grammar calls, from ParseCommaList down to ParsePrimary. Starting at
    // ParseStatementList, a primary inside n brackets is call 11 + 10n: 118 brackets reach 1191
    // and pass, 119 reach 1201 and are refused.
    if (m_nesting <= kMaxParseNesting)
        return false;
    // While the calls unwind, further levels may fail as well; the error is queued only if nothing
    // has been reported yet.
    if (!HasErrors())
        AddCompileError(kErrUnknown, m_pos, static_cast<int>(m_text.size()), "嵌套过深");
    return true;
}

ExprNode* FormulaParser::MakeNode(uint8_t type, ExprNode* left, ExprNode* right)
{
    // Both subtrees are owned from here on, so a refusal frees them. Callers hand them over with
    // release() and must not touch them afterwards, whatever is returned.
    NodePtr l(left);
    NodePtr r(right);
    const int depth = std::max(left ? left->depth : 0, right ? right->depth : 0) + 1;
    // Chains of one operator grow to the left, one level per operator, so a long sum also counts
    // against kMaxTreeDepth. Statement nodes are exempt, as otherwise a formula with many
    // statements would be refused; MakeNode therefore never returns null for kNodeStatements.
    if (type != kNodeStatements && depth > kMaxTreeDepth) {
        if (!HasErrors())
            AddCompileError(kErrUnknown, m_pos, static_cast<int>(m_text.size()), "嵌套过深");
        return nullptr;
    }
    return new ExprNode(type, l.release(), r.release());
}

void FormulaParser::LevelError(int code, const char* operatorText)
{
    // The reported range runs from the scan position, where the right operand was expected, to the
    // end of the text.
    AddCompileError(code, m_pos, static_cast<int>(m_text.size()), operatorText);
}

// ---- top level ----

int FormulaParser::ParseSource()
{
    // An empty source returns before anything of the formula is touched and queues no error.
    if (m_text.empty())
        return 0;
    if (g_compileNesting >= kMaxCompileNesting) {
        AddCompileError(kErrReference, 0, static_cast<int>(m_text.size()), " 公式引用失败! ");
        return m_pos;
    }
    CompilingScope compiling(m_f.m_compiling);
    // The old tree goes before parsing starts, because statements are declared and evaluated while
    // the new one is still being read.
    m_f.FreeTree();
    // Declarations of an earlier compilation would read as duplicates.
    m_f.m_locals = CSymbolMap::DeleteAll(m_f.m_locals, true);
    m_pos = 0;
    NodePtr root(ParseStatementList());
    SkipBlanks();
    // The grammar stops at the first thing it cannot use, so text left here means the formula was
    // not read to its end. Dropping the root sends control to the failure path below, which adds
    // its own error after this one.
    if (!AtEnd(m_pos)) {
        AddCompileError(kErrLeftOver, m_pos, static_cast<int>(m_text.size()), RestOfText(m_pos));
        root.reset();
    }
    if (root && !HasErrors()) {
        // A formula of one expression has not been registered by ParseStatementList, which does so
        // only once a semicolon follows. Existing locals mean that a declaration was made, so no
        // unnamed output is added. Registration copies the tree, so the root can still be handed
        // over afterwards.
        if (!m_f.m_locals && root->type != kNodeStatements)
            m_f.RegisterAnonymousOutput(root.get());
        m_f.m_root = root.release();
        // A position of -1 marks a completed parse, and AtEnd treats it as the end of the text.
        // Failures return a position of 0 or more instead.
        m_pos = -1;
        return -1;
    }
    // Every failed compilation ends with -1034, also one whose statements
    // were read but raised errors while they were declared.
    AddCompileError(kErrNoStatement, m_pos, static_cast<int>(m_text.size()), RestOfText(m_pos));
    // A failed compilation leaves nothing behind: no tree, no declarations.
    m_f.m_locals = CSymbolMap::DeleteAll(m_f.m_locals, true);
    if (m_pos < 0)
        m_pos = 0;
    return m_pos;
}

// ---- grammar ----

ExprNode* FormulaParser::ParseStatementList()
{
    NestingGuard guard(*this);
    if (HasErrors() || TooDeep())
        return nullptr;
    // May be null, as when the text starts with a semicolon; the loop then builds a statement node
    // with an empty left side.
    NodePtr current(ParseCommaList());
    bool first = true;
    for (;;) {
        const int semicolon = MatchSymbolChar(';', m_text, m_pos);
        if (semicolon == 0)
            break;
        // From the second round on, current is a kNodeStatements node whose parts have been
        // declared already; handling it again would register them twice.
        if (first && current) {
            // The first statement is declared as soon as a second may follow.
            m_f.RegisterAnonymousOutput(current.get());
            ExprResult definition(kResultReport | kResultCompiling);
            m_f.Evaluate(current.get(), &definition);
        }
        first = false;
        // The node is made before its right side is known. A;B;C grows as (A,·), (A,B), ((A,B),·),
        // ((A,B),C), so the earlier statements are on the left.
        NodePtr statement(MakeNode(kNodeStatements, current.release(), nullptr));
        m_pos += semicolon;
        SkipBlanks();
        NodePtr next(ParseCommaList());
        // Nothing after the semicolon is allowed, so a trailing one is accepted. An error in the
        // next statement also ends here; ParseSource tells the two apart by HasErrors and by the
        // text left over.
        if (!next)
            return statement.release();
        m_f.RegisterAnonymousOutput(next.get());
        ExprResult definition(kResultReport | kResultCompiling);
        m_f.Evaluate(next.get(), &definition);
        statement->right = next.release();
        // MakeNode computed the depth without the right side, so it has to be brought up to date
        // once that is attached.
        statement->UpdateDepth();
        current = std::move(statement);
    }
    return current.release();
}

ExprNode* FormulaParser::ParseCommaList()
{
    NestingGuard guard(*this);
    if (HasErrors() || TooDeep())
        return nullptr;
    NodePtr left(ParseDeclaration());
    if (!left)
        return nullptr;
    while (const int comma = MatchSymbolChar(',', m_text, m_pos)) {
        m_pos += comma;
        SkipBlanks();
        NodePtr right(ParseDeclaration());
        if (!right) {
            LevelError(kErrAfterComma, ",");
            return nullptr;
        }
        left.reset(MakeNode(kNodeComma, left.release(), right.release()));
        // Tested here because the loop condition looks only for a comma; the operator levels below
        // test left in their conditions.
        if (!left)
            return nullptr;
        SkipBlanks();
    }
    return left.release();
}

ExprNode* FormulaParser::ParseDeclaration()
{
    NestingGuard guard(*this);
    if (HasErrors() || TooDeep())
        return nullptr;
    // Without a declaration name this first expression is the whole result. Otherwise the lexer
    // has already consumed the ":" or ":=", and the text from here on is the right side.
    NodePtr left(ParseOr());
    if (!IsDeclarationName(left.get()))
        return left.release();
    // Read before left is released into the new node, which takes over the same type.
    const uint8_t type = left->type;
    NodePtr right(ParseOr());
    if (!right) {
        if (type == kNodeDefineVar)
            LevelError(kErrAfterAssign, ":=");
        else
            LevelError(kErrAfterColon, ":");
        return nullptr;
    }
    NodePtr statement(MakeNode(type, left.release(), right.release()));
    if (!statement)
        return nullptr;
    // Declares the name now, so the statements after it can use it.
    statement->flags |= kNodeDefineNow;
    m_f.Evaluate(statement.get(), nullptr);
    // The flag is set for this one evaluation only and must not stay in the finished tree, which
    // is evaluated again later. An error raised by the evaluation stops the parse at the next
    // grammar call, as each of them begins by checking HasErrors.
    statement->flags &= ~kNodeDefineNow;
    return statement.release();
}

ExprNode* FormulaParser::ParseOr()
{
    NestingGuard guard(*this);
    if (HasErrors() || TooDeep())
        return nullptr;
    // Operands come from the next tighter level, which gives the precedence: A || B && C becomes A
    // || (B && C). MatchOrOperator moves the position past the operator itself, while after
    // MatchSymbolChar the caller adds the length.
    NodePtr left(ParseAnd());
    // A declaration name ends the expression: what follows is its right side.
    while (left && !IsDeclarationName(left.get()) && MatchOrOperator()) {
        SkipBlanks();
        NodePtr right(ParseAnd());
        if (!right) {
            LevelError(kErrAfterOr, "||");
            return nullptr;
        }
        left.reset(MakeNode(kNodeOr, left.release(), right.release()));
        SkipBlanks();
    }
    return left.release();
}

ExprNode* FormulaParser::ParseAnd()
{
    NestingGuard guard(*this);
    if (HasErrors() || TooDeep())
        return nullptr;
    NodePtr left(ParseComparison());
    // The test for a declaration name is repeated on each operator level, because the name has to
    // come up unchanged to ParseDeclaration.
    while (left && !IsDeclarationName(left.get()) && MatchAndOperator()) {
        SkipBlanks();
        NodePtr right(ParseComparison());
        if (!right) {
            LevelError(kErrAfterAnd, "&&");
            return nullptr;
        }
        left.reset(MakeNode(kNodeAnd, left.release(), right.release()));
        SkipBlanks();
    }
    return left.release();
}

ExprNode* FormulaParser::ParseComparison()
{
    NestingGuard guard(*this);
    if (HasErrors() || TooDeep())
        return nullptr;
    NodePtr left(ParseAdditive());
    // Comparisons chain to the left like the other operators: A<B<C compares the result of A<B
    // with C.
    while (left && !IsDeclarationName(left.get())) {
        char first = 0;
        int length = 0;
        for (char c : {'<', '>', '=', '!'}) {
            if ((length = MatchSymbolChar(c, m_text, m_pos)) > 0) {
                first = c;
                break;
            }
        }
        if (!first)
            break;
        char second = 0;
        int secondLength = 0;
        // The second character must follow the first directly, without blanks. It is consumed even
        // where it does not change the node type: == gives the same node as =.
        for (char c : {'=', '>'}) {
            if ((secondLength = MatchSymbolChar(c, m_text, m_pos + length)) > 0) {
                second = c;
                break;
            }
        }
        uint8_t type = kNodeBadRelation;
        const char* text = "!";
        switch (first) {
        case '<':
            type = second == '=' ? kNodeLessEqual : second == '>' ? kNodeNotEqual : kNodeLess;
            break;
        case '>':
            type = second == '=' ? kNodeGreaterEqual : kNodeGreater;
            break;
        case '=':
            type = kNodeEqual;
            break;
        default:
            type = second == '=' ? kNodeNotEqual : kNodeBadRelation;
            break;
        }
        // The spelling is used only for the error text and depends on the node type, so == is
        // reported as = and != as <>.
        switch (type) {
        case kNodeLess: text = "<"; break;
        case kNodeGreater: text = ">"; break;
        case kNodeEqual: text = "="; break;
        case kNodeGreaterEqual: text = ">="; break;
        case kNodeLessEqual: text = "<="; break;
        case kNodeNotEqual: text = "<>"; break;
        default: text = "!"; break;
        }
        m_pos += length + secondLength;
        SkipBlanks();
        NodePtr right(ParseAdditive());
        if (!right) {
            LevelError(kErrAfterComparison, text);
            return nullptr;
        }
        left.reset(MakeNode(type, left.release(), right.release()));
        SkipBlanks();
    }
    return left.release();
}

ExprNode* FormulaParser::ParseAdditive()
{
    NestingGuard guard(*this);
    if (HasErrors() || TooDeep())
        return nullptr;
    NodePtr left(ParseMultiplicative());
    // After the name in A:-5 the minus would otherwise be taken for a subtraction; stopping here
    // leaves -5 to ParseDeclaration as the right side.
    while (left && !IsDeclarationName(left.get())) {
        uint8_t type = kNodeAdd;
        int length = MatchSymbolChar('+', m_text, m_pos);
        if (length == 0) {
            length = MatchSymbolChar('-', m_text, m_pos);
            type = kNodeSub;
        }
        if (length == 0)
            break;
        m_pos += length;
        SkipBlanks();
        NodePtr right(ParseMultiplicative());
        if (!right) {
            if (type == kNodeAdd)
                LevelError(kErrAfterPlus, "+");
            else
                LevelError(kErrAfterMinus, "-");
            return nullptr;
        }
        // The result so far becomes the left child, so 9-3-2 is (9-3)-2 = 4 and not 9-(3-2) = 8.
        left.reset(MakeNode(type, left.release(), right.release()));
        SkipBlanks();
    }
    return left.release();
}

ExprNode* FormulaParser::ParseMultiplicative()
{
    NestingGuard guard(*this);
    if (HasErrors() || TooDeep())
        return nullptr;
    NodePtr left(ParsePower());
    // Division and multiplication share this loop and are taken in written order: 12/2*3 is
    // (12/2)*3 = 18.
    while (left && !IsDeclarationName(left.get())) {
        uint8_t type = kNodeMul;
        int length = MatchSymbolChar('*', m_text, m_pos);
        if (length == 0) {
            length = MatchSymbolChar('/', m_text, m_pos);
            type = kNodeDiv;
        }
        if (length == 0)
            break;
        m_pos += length;
        SkipBlanks();
        NodePtr right(ParsePower());
        if (!right) {
            if (type == kNodeMul)
                LevelError(kErrAfterTimes, "*");
            else
                LevelError(kErrAfterDivide, "/");
            return nullptr;
        }
        left.reset(MakeNode(type, left.release(), right.release()));
        SkipBlanks();
    }
    return left.release();
}

ExprNode* FormulaParser::ParsePower()
{
    NestingGuard guard(*this);
    if (HasErrors() || TooDeep())
        return nullptr;
    NodePtr left(ParseNot());
    // Powers group from the left, so 2^3^2 is (2^3)^2 = 64. The end test comes first because it
    // guards the index into the text.
    while (left && !IsDeclarationName(left.get()) && !AtEnd(m_pos) && m_text[static_cast<size_t>(m_pos)] == '^') {
        ++m_pos;
        SkipBlanks();
        NodePtr right(ParseNot());
        if (!right) {
            LevelError(kErrAfterPower, "^");
            return nullptr;
        }
        left.reset(MakeNode(kNodePower, left.release(), right.release()));
        SkipBlanks();
    }
    return left.release();
}

ExprNode* FormulaParser::ParseNot()
{
    NestingGuard guard(*this);
    if (HasErrors() || TooDeep())
        return nullptr;
    if (AtEnd(m_pos) || m_text[static_cast<size_t>(m_pos)] != '!')
        return ParsePrimary();
    ++m_pos;
    SkipBlanks();
    // The operand is another ParseNot and not a whole power, so !A^2 is (!A)^2, and !!A nests two
    // nodes.
    NodePtr operand(ParseNot());
    if (!operand) {
        LevelError(kErrAfterNot, "!");
        return nullptr;
    }
    // The operand of a negation is the right child with the left one empty; kNodeAbs and the
    // intrinsic nodes keep theirs on the left.
    return MakeNode(kNodeNot, nullptr, operand.release());
}

ExprNode* FormulaParser::ParsePrimary()
{
    NestingGuard guard(*this);
    if (HasErrors() || TooDeep())
        return nullptr;
    SkipBlanks();
    if (const int minus = IsUnaryMinus(); minus > 0) {
        // A sign binds to the power that follows: -5-3 is (-5)-3, -2^2 is -(2^2).
        m_pos += minus;
        SkipBlanks();
        // The sign has no node of its own: the operand is multiplied by -1. A missing operand adds
        // no error here; the operator level that asked for it reports one. In 2^-3^2 the sign
        // takes all of 3^2, giving 2^(-9).
        NodePtr operand(ParsePower());
        if (!operand)
            return nullptr;
        auto* minusOne = new ExprNode();
        minusOne->type = kNodeNumber;
        minusOne->number = -1.0;
        return MakeNode(kNodeMul, minusOne, operand.release());
    }
    if (const int open = MatchSymbolChar('(', m_text, m_pos); open > 0) {
        m_pos += open;
        SkipBlanks();
        // Brackets leave no node behind; the grouping survives only in the shape of the tree. A
        // bracketed list is thus a plain comma node to whoever receives it.
        NodePtr inside(ParseCommaList());
        if (!inside)
            return nullptr;
        if (const int close = MatchSymbolChar(')', m_text, m_pos); close > 0) {
            m_pos += close;
            SkipBlanks();
            return inside.release();
        }
        LevelError(kErrCloseBracket, "(");
        return nullptr;
    }
    // A single bar opens an absolute value. Two bars in a row are the OR operator and must not be
    // read as an empty one, so they fall through to ScanToken.
    if (const int bar = MatchSymbolChar('|', m_text, m_pos); bar > 0 && MatchSymbolChar('|', m_text, m_pos + bar) == 0) {
        m_pos += bar;
        SkipBlanks();
        NodePtr inside(ParseCommaList());
        if (!inside)
            return nullptr;
        if (const int close = MatchSymbolChar('|', m_text, m_pos); close > 0) {
            m_pos += close;
            SkipBlanks();
            return MakeNode(kNodeAbs, inside.release(), nullptr);
        }
        LevelError(kErrCloseBar, "|");
        return nullptr;
    }
    return ScanToken();
}

ExprNode* FormulaParser::ParseIntrinsic(uint8_t nodeType)
{
    // Being one primary, the argument ends before any operator: SIN X^2 is (SIN X)^2. A leading
    // sign is part of the primary and takes the power with it, so SIN -X^2 is SIN(-(X^2)).
    NestingGuard guard(*this);
    if (HasErrors() || TooDeep())
        return nullptr;
    // The argument is one primary: SIN(X) and SIN X; a missing one is only
    // noticed when the node is evaluated.
    NodePtr argument(ParsePrimary());
    if (HasErrors())
        return nullptr;
    ExprNode* node = MakeNode(nodeType, argument.release(), nullptr);
    SkipBlanks();
    return node;
}

// ---- CExpression's compiler entries ----

int CExpression::Compile()
{
    // Left-over errors would make every grammar function return at once, so they are cleared
    // first. The result is the number of errors, 0 for success.
    ClearCompileErrors();
    FormulaParser(*this).ParseSource();
    return GetCompileErrorCount();
}

int CExpression::ParseFormula(const CString& text)
{
    ClearCompileErrors();
    // Has to be set before the parser is constructed, because the constructor takes a view of this
    // string.
    m_source = text;
    FormulaParser(*this).ParseSource();
    return GetCompileErrorCount();
}

int CExpression::ParseSource()
{
    // Unlike Compile and ParseFormula, this keeps errors already queued and returns the parser's
    // position: -1 after success, the place of failure otherwise.
    return FormulaParser(*this).ParseSource();
}

void CExpression::RegisterAnonymousOutput(ExprNode* statement)
{
    // A declaration anywhere in the tree, also below commas or operators, rules out an unnamed
    // output.
    if (!statement || ContainsNodeType(statement, kDeclarationTypes, 2))
        return;
    // The statement stays part of the tree being built, so the output needs a copy that it can
    // own. If no copy is made, nothing is registered.
    NodePtr copy(CopyTree(statement));
    if (!copy)
        return;
    auto expression = std::make_unique<CExpression>();
    expression->BindSubExpression(this, copy.release());
    auto value = std::make_unique<CExpValue>();
    value->SetFlags(kValueOutputLine | kValueUnnamedLine);
    value->SetData(expression.release());
    // The table is created with its first entry; ParseSource relies on it being null while nothing
    // has been declared.
    if (!m_locals)
        m_locals = new CSymbolMap;
    // Three unnamed statements become NONE, NONE(1) and NONE(2), in written order.
    CString name = FoldFullWidthName(UniqueName("NONE", m_locals));
    name.MakeUpper();
    m_locals->SetAt(name, value.release());
}

// Each of these wrappers uses a short-lived parser. Progress is not lost with it, because its
// position refers to the formula's own scan position; its nesting count, however, starts again at
// zero.
ExprNode* CExpression::ScanToken() { return FormulaParser(*this).ScanToken(); }
void CExpression::SkipBlanks() { FormulaParser(*this).SkipBlanks(); }
void CExpression::SkipComments() { FormulaParser(*this).SkipComments(); }
// The cast is needed because the parser's constructor takes a formula it may change, while this is
// only a look at the text.
int CExpression::IsUnaryMinus() const { return FormulaParser(const_cast<CExpression&>(*this)).IsUnaryMinus(); }
bool CExpression::MatchAndOperator() { return FormulaParser(*this).MatchAndOperator(); }
bool CExpression::MatchOrOperator() { return FormulaParser(*this).MatchOrOperator(); }
