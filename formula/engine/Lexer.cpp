// The lexer of the formula language: blanks and comments, numbers, names,
// strings, quoted references to other formulas, stocks and periods, and the
// operator words. It hands the parser one operand at a time, already a node.

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <memory>
#include <vector>

#include "formula/engine/CompileError.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaText.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/Parser.h"
#include "formula/engine/SymbolMap.h"

namespace {

// These tests compare plain ranges, so the bytes of a multi-byte character are never letters,
// digits or blanks, whatever the locale.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

struct Intrinsic {
    const char* name;
    uint8_t type;
};

// ScanName searches this table only for names of at most four bytes; a longer entry would need
// that limit raised.
constexpr Intrinsic kIntrinsics[] = {
    {"SIN", kNodeSin},   {"COS", kNodeCos},   {"EXP", kNodeExp},   {"SQRT", kNodeSqrt},
    {"LOGX", kNodeLogx}, {"TG", kNodeTg},     {"TAN", kNodeTan},   {"CTG", kNodeCtg},
    {"ASIN", kNodeAsin}, {"ACOS", kNodeAcos}, {"ATG", kNodeAtg},   {"ATAN", kNodeAtan},
};

// Formula-type keywords of quoted references.
int FormulaTypeKeyword(const CString& part)
{
    if (part == "TECH")
        return kFormulaTechnical;
    if (part == "SYSTEM")
        return kFormulaTradingSystem;
    if (part == "EXPLORER")
        return kFormulaScreening;
    if (part == "KCOLOR")
        return kFormulaColourKLine;
    // Zero tells ScanQuotedReference that the part is no type keyword but a name, so no formula
    // type may itself have the value 0.
    return 0;
}

bool IsOperatorWord(const CString& working, std::string_view ascii, std::string_view chinese)
{
    // The whole word must match, so a name that only begins with an operator word, such as ORDER,
    // stays a name.
    const std::string_view w = working.str();
    return w == ascii || w == chinese;
}

// The request record of a data source for another stock or period: the
// first six characters of the prefix as its code.
OneStockRequest SwitchRequest(const CString& prefix, uint16_t requestType)
{
    OneStockRequest request;
    request.type = requestType;
    const std::string& text = prefix.str();
    // The copy stops at the end of the shorter side and adds no terminator; with a short prefix
    // the remaining bytes stay as the request was constructed.
    for (size_t i = 0; i < sizeof request.stock.m_szCode && i < text.size(); ++i)
        request.stock.m_szCode[i] = text[i];
    return request;
}

}  // namespace

// ---- position helpers ----

bool FormulaParser::HasErrors() const
{
    // The scan stops at the first recorded error: ScanToken then gives no more operands, and the
    // methods that parse arguments test this before they use the result.
    return GetCompileErrorCount() > 0;
}

CString FormulaParser::RestOfText(int from) const
{
    if (from < 0 || static_cast<size_t>(from) >= m_text.size())
        return CString();
    std::string_view rest = m_text.substr(static_cast<size_t>(from));
    // The rest is cut at an embedded null character, so text behind one does not show up in the
    // result.
    const size_t nul = rest.find('\0');
    return CString(nul == std::string_view::npos ? rest : rest.substr(0, nul));
}

// End of a name starting at pos: ASCII letters and digits and any character
// that is neither ASCII nor a full-width symbol or space.
int FormulaParser::NameEnd(int pos) const
{
    while (!AtEnd(pos)) {
        const char c = m_text[static_cast<size_t>(pos)];
        if (static_cast<unsigned char>(c) < 0x80) {
            if (!IsAsciiLetter(c) && !IsAsciiDigit(c))
                break;
            ++pos;
        } else {
            if (FullWidthSymbolLengthAt(m_text, pos) > 0)
                break;
            // Multi-byte characters are stepped over whole, so the next test starts on a first
            // byte and not inside a character.
            pos += CharLengthAt(m_text, pos);
        }
    }
    return pos;
}

// ---- blanks and comments ----

void FormulaParser::SkipComments()
{
    // Each round skips blanks and then one comment; the loop ends at the first character that
    // opens neither, so several comments in a row are skipped in one call.
    for (;;) {
        while (!AtEnd(m_pos) && IsAsciiBlank(m_text[static_cast<size_t>(m_pos)]))
            ++m_pos;
        if (AtEnd(m_pos))
            return;
        const char c = m_text[static_cast<size_t>(m_pos)];
        // At the last character the null stands in for the next one, so a single slash at the end
        // of the text is taken as no comment opener.
        const char next = AtEnd(m_pos + 1) ? '\0' : m_text[static_cast<size_t>(m_pos) + 1];
        const int start = m_pos;
        bool lineComment = false;
        int openerLast = 0;  // the end test is made at the opener's own last byte too
        if (c == '/' && next == '*') {
            openerLast = m_pos + 1;
        } else if (c == '{') {
            openerLast = m_pos;
        } else if (c == '/' && next == '/') {
            openerLast = m_pos + 1;
            lineComment = true;
        } else {
            return;
        }
        int i = openerLast;
        int closedAt = -1;
        while (!AtEnd(i)) {
            const char b = m_text[static_cast<size_t>(i)];
            if (lineComment) {
                // Either line-end character closes the comment. Of a CR LF pair only the first is
                // taken here; the blank loop of the next round skips the other.
                if (b == '\r' || b == '\n') {
                    closedAt = i + 1;
                    break;
                }
            } else if (b == '}') {
                // Both block forms share their closers: a closing brace also ends a comment opened
                // with a slash and star, and a star and slash also end one opened with a brace.
                closedAt = i + 1;
                break;
            } else if (b == '*' && !AtEnd(i + 1) && m_text[static_cast<size_t>(i) + 1] == '/') {
                closedAt = i + 2;
                break;
            }
            ++i;
        }
        // The position is left at the end of the text, so the callers' loops stop, and the error
        // covers everything from the opener on.
        if (closedAt < 0) {
            m_pos = i;
            AddCompileError(kErrComment, start, m_pos);
            return;
        }
        m_pos = closedAt;
    }
}

void FormulaParser::SkipBlanks()
{
    // Most tokens are followed directly by the next one.
    if (!AtEnd(m_pos)) {
        const char c = m_text[static_cast<size_t>(m_pos)];
        // 0xE3 is the first UTF-8 byte of the ideographic space (E3 80 80). Other characters that
        // share this byte merely take the slower path below, which leaves them in place.
        if (!IsAsciiBlank(c) && c != '/' && c != '{' && static_cast<unsigned char>(c) != 0xE3)
            return;
    }
    // Comments and blanks (the ideographic space too) in any order.
    for (;;) {
        // A round that moves nothing ends the loop. One round is not enough, because an
        // ideographic space may be followed by another comment, which SkipComments has to see.
        const int before = m_pos;
        SkipComments();
        while (!AtEnd(m_pos)) {
            if (IsAsciiBlank(m_text[static_cast<size_t>(m_pos)]))
                ++m_pos;
            else if (const int n = MatchSymbolChar(' ', m_text, m_pos); n > 1)
                m_pos += n;
            else
                break;
        }
        if (m_pos == before)
            return;
    }
}

// ---- operator support ----

int FormulaParser::IsUnaryMinus() const
{
    // The result is the byte length of the minus sign, so the caller can step over it, or 0 when
    // there is no minus here or it subtracts. The position itself is not moved.
    const int length = MatchSymbolChar('-', m_text, m_pos);
    if (length == 0)
        return 0;
    int i = m_pos - 1;
    while (i >= 0 && (m_text[static_cast<size_t>(i)] == ' ' || m_text[static_cast<size_t>(i)] == '\t'))
        --i;
    // Only blanks stand before the minus, so there is no left operand and it must be a sign.
    if (i < 0)
        return length;
    const unsigned char c = static_cast<unsigned char>(m_text[static_cast<size_t>(i)]);
    if (c < 0x80) {
        // Where an operand is expected: after an opening bracket, a separator
        // or an operator, also after a colon or a semicolon.
        static constexpr std::string_view kBefore = "(,&|!-=><*/+^:;";
        // In A*-1 the character before the minus is the star, so the sign's length is returned; in
        // A-1 it is a letter, so the result is 0 and the minus subtracts.
        return kBefore.find(static_cast<char>(c)) != std::string_view::npos ? length : 0;
    }
    // The character that ends at i: step back over continuation bytes.
    int first = i;
    while (first > 0 && i - first < 3 && (static_cast<unsigned char>(m_text[static_cast<size_t>(first)]) & 0xC0) == 0x80)
        --first;
    const int n = FullWidthOperatorLengthAt(m_text, first);
    // The operator found must end exactly where the look-back began. With a three-byte operator,
    // first is i - 2 and first + 3 equals i + 1.
    return n > 0 && first + n == i + 1 ? length : 0;
}

bool FormulaParser::MatchOrOperator()
{
    if (const int a = MatchSymbolChar('|', m_text, m_pos); a > 0) {
        // Each bar may be ASCII or full-width, hence the two separate lengths. A single bar is no
        // operator and leaves the position where it was.
        if (const int b = MatchSymbolChar('|', m_text, m_pos + a); b > 0) {
            m_pos += a + b;
            return true;
        }
        return false;
    }
    if (AtEnd(m_pos))
        return false;
    if (!IsAsciiLetter(m_text[static_cast<size_t>(m_pos)]) && !IsDbcsNameChar(m_text, m_pos))
        return false;
    // The word is read to its full end before it is compared, and the position moves only on a
    // match, so after a failure the same text can still be tried as something else.
    const int end = NameEnd(m_pos);
    const CString word = FoldFullWidthName(CString(m_text.substr(static_cast<size_t>(m_pos), static_cast<size_t>(end - m_pos))));
    if (!IsOperatorWord(word, "OR", "或"))
        return false;
    m_pos = end;
    return true;
}

bool FormulaParser::MatchAndOperator()
{
    // Testing that the second position is inside the text also covers the first, so both reads are
    // in range.
    if (!AtEnd(m_pos + 1) && m_text[static_cast<size_t>(m_pos)] == '&' && m_text[static_cast<size_t>(m_pos) + 1] == '&') {
        m_pos += 2;
        return true;
    }
    if (AtEnd(m_pos))
        return false;
    if (!IsAsciiLetter(m_text[static_cast<size_t>(m_pos)]) && !IsDbcsNameChar(m_text, m_pos))
        return false;
    // As in MatchOrOperator, the whole name is compared and the position stays put unless it is
    // the operator word.
    const int end = NameEnd(m_pos);
    const CString word = FoldFullWidthName(CString(m_text.substr(static_cast<size_t>(m_pos), static_cast<size_t>(end - m_pos))));
    if (!IsOperatorWord(word, "AND", "并且"))
        return false;
    m_pos = end;
    return true;
}

// ---- tokens ----

ExprNode* FormulaParser::ScanToken()
{
    // A null result has several meanings: an error was recorded, the text has ended, or no operand
    // starts here. The caller tells them apart by HasErrors and the position. A node that is
    // returned belongs to the caller.
    if (HasErrors())
        return nullptr;
    SkipBlanks();
    if (AtEnd(m_pos))
        return nullptr;
    const int start = m_pos;
    const char c = m_text[static_cast<size_t>(m_pos)];
    // The first character alone chooses the scanner. Numbers are tested before names, so a name
    // cannot begin with a digit, although NameEnd accepts digits further on.
    if (IsNumberChar(m_text, m_pos) > 0 || IsAsciiDigit(c))
        return ScanNumber(start);
    if (MatchSymbolChar('"', m_text, m_pos) > 0)
        return ScanQuotedReference(start);
    if (MatchSymbolChar('\'', m_text, m_pos) > 0)
        return ScanString(start);
    if (IsAsciiLetter(c) || IsDbcsNameChar(m_text, m_pos))
        return ScanName(start);
    SkipBlanks();
    return nullptr;
}

ExprNode* FormulaParser::ScanNumber(int start)
{
    // Digits and number characters are gathered without checking their order; the conversion below
    // decides how much of them forms a number.
    for (;;) {
        if (const int n = IsNumberChar(m_text, m_pos); n > 0)
            m_pos += n;
        else if (!AtEnd(m_pos) && IsAsciiDigit(m_text[static_cast<size_t>(m_pos)]))
            ++m_pos;
        else
            break;
    }
    // Full-width characters have to be folded first, because from_chars reads only ASCII digits
    // and the ASCII period.
    const CString folded = FoldFullWidthText(CString(m_text.substr(static_cast<size_t>(start), static_cast<size_t>(m_pos - start))));
    SkipBlanks();
    // A colon would make this a definition, whose name must start with a letter, so text such as
    // 12: is refused with a message that quotes the number.
    if (MatchSymbolChar(':', m_text, m_pos) > 0) {
        CString message;
        message.Format("\" %s \"为非法字符! (\" %s \"前面必须有字母)", folded, folded);
        AddCompileError(kErrArguments, start, m_pos, message);
        return nullptr;
    }
    // The longest leading number: 1.2.3 is 1.2, a lone period 0.
    double value = 0.0;
    const std::string& s = folded.str();
    // On text without a number from_chars leaves the value untouched, so the 0.0 set above is the
    // result. It also ignores the locale, so the period is the decimal sign everywhere.
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    if (error == std::errc::result_out_of_range) {
        // As the standard conversion: too large is +inf, too small 0. Only
        // a digit other than 0 before the period makes a number too large.
        const auto point = std::find(s.data(), end, '.');
        // A 1 followed by 400 zeros has a nonzero digit before the period and becomes infinity; 0.
        // followed by 400 zeros and a 1 has only a 0 there and becomes 0. Without a period the
        // search covers the whole number.
        value = std::any_of(s.data(), point, [](char c) { return c >= '1' && c <= '9'; })
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    }
    auto* node = new ExprNode();
    node->type = kNodeNumber;
    node->number = value;
    return node;
}

ExprNode* FormulaParser::ScanName(int start)
{
    m_pos = NameEnd(m_pos);
    const int end = m_pos;
    const CString written(m_text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    const CString working = FoldFullWidthName(written);
    if (IsOperatorWord(working, "AND", "并且") || IsOperatorWord(working, "OR", "或")) {
        // An operator word is no operand. The position goes back to its first letter so that
        // MatchAndOperator or MatchOrOperator can still take it.
        m_pos = start;
        return nullptr;
    }
    SkipBlanks();
    // The colon is tested before the intrinsics and the symbol lookup, so a name being defined
    // need not exist yet. X: makes a line and X:= a variable, with blanks or comments allowed
    // between the colon and the equals sign.
    if (const int colon = MatchSymbolChar(':', m_text, m_pos); colon > 0) {
        m_pos += colon;
        SkipBlanks();
        uint8_t type = kNodeDefineLine;
        if (const int equals = MatchSymbolChar('=', m_text, m_pos); equals > 0) {
            m_pos += equals;
            type = kNodeDefineVar;
        }
        auto* node = new ExprNode();
        node->type = type;
        // A definition keeps the name as it was written, whereas the lookups below use the folded
        // form.
        node->SetText(written);
        SkipBlanks();
        return node;
    }
    if (working.GetLength() <= 4) {
        for (const auto& intrinsic : kIntrinsics) {
            // Intrinsics are matched before ResolveName, so a formula or variable of the same name
            // is not reached by its plain name.
            if (working.str() == intrinsic.name)
                return ParseIntrinsic(intrinsic.type);
        }
    }
    return ResolveName(working, start, end, Mode::Plain, -1, CString(), CString());
}

ExprNode* FormulaParser::ScanString(int start)
{
    m_pos += MatchSymbolChar('\'', m_text, m_pos);
    const int contentStart = m_pos;
    while (!AtEnd(m_pos)) {
        // The first quote met ends the string. There is no escape, so a string cannot contain a
        // quote, and two quotes in a row give a node with empty text.
        if (const int q = MatchSymbolChar('\'', m_text, m_pos); q > 0) {
            const CString content(m_text.substr(static_cast<size_t>(contentStart), static_cast<size_t>(m_pos - contentStart)));
            m_pos += q;
            auto* node = new ExprNode();
            node->type = kNodeName;
            node->SetText(content);
            // The node shares its type with ordinary names; only this flag shows that the text is
            // a literal and not a name to look up.
            node->flags |= kNodeStringLiteral;
            SkipBlanks();
            return node;
        }
        // Moving by whole characters keeps the quote test away from the middle of a multi-byte
        // character.
        m_pos += CharLengthAt(m_text, m_pos);
    }
    // No closing quote: no operand here; the parser reports what it cannot read.
    m_pos = start;
    return nullptr;
}

ExprNode* FormulaParser::ScanQuotedReference(int start)
{
    // One piece of the quoted text with the separator that follows it. The separator, not the
    // position alone, decides what the piece means in the second pass.
    struct Part {
        CString text;
        char separator;  // '.', '$', '#', or 0 for the last part
    };
    m_pos += MatchSymbolChar('"', m_text, m_pos);
    // Errors are marked from behind the opening quote, which is why this position and not start is
    // passed on.
    const int tokenStart = m_pos;
    int partStart = m_pos;
    std::vector<Part> parts;
    bool closed = false;
    while (!AtEnd(m_pos)) {
        if (MatchSymbolChar('"', m_text, m_pos) > 0) {
            closed = true;
            break;
        }
        char separator = 0;
        int length = 0;
        for (char s : {'.', '$', '#'}) {
            if ((length = MatchSymbolChar(s, m_text, m_pos)) > 0) {
                separator = s;
                break;
            }
        }
        if (separator) {
            // A piece is stored even when it is empty, as its separator still sets the mode. Only
            // the last piece, which has no separator, is dropped when empty, so "MACD." reads like
            // "MACD".
            parts.push_back({CString(m_text.substr(static_cast<size_t>(partStart), static_cast<size_t>(m_pos - partStart))), separator});
            m_pos += length;
            partStart = m_pos;
            continue;
        }
        m_pos += CharLengthAt(m_text, m_pos);
    }
    if (m_pos > partStart)
        parts.push_back({CString(m_text.substr(static_cast<size_t>(partStart), static_cast<size_t>(m_pos - partStart))), 0});
    if (!closed) {
        AddCompileError(kErrQuote, tokenStart, m_pos);
        return nullptr;
    }
    m_pos += MatchSymbolChar('"', m_text, m_pos);
    const int tokenEnd = m_pos;

    Mode mode = Mode::Quoted;
    int formulaType = 0;
    CString formulaName;
    CString lineName;
    CString prefix;
    // "TECH.MACD.DIF" gives the technical type, formula MACD and line DIF. "MACD.DIF#WEEK" gives
    // formula MACD, line DIF and, because the hash set the period mode, prefix WEEK. In
    // "CODE$MACD.DIF" the dollar part becomes the prefix before the formula and line are read.
    for (const Part& part : parts) {
        const CString text = NormalizeName(part.text);
        switch (part.separator) {
        case '.':
            if (const int type = FormulaTypeKeyword(text); type) {
                formulaType = type;
            } else if (text == "FUN") {
                formulaType = -1;
                mode = Mode::StockOrFunction;
            } else if (formulaName.IsEmpty()) {
                formulaName = text;
            } else {
                lineName = text;
            }
            break;
        case '$':
            mode = Mode::StockOrFunction;
            prefix = text;
            break;
        case '#':
            mode = Mode::Period;
            (formulaName.IsEmpty() ? formulaName : lineName) = text;
            break;
        default:
            if (mode == Mode::Period)
                prefix = text;
            else if (formulaName.IsEmpty())
                formulaName = text;
            else if (lineName.IsEmpty())
                lineName = text;
            else
                prefix = text;
            break;
        }
    }
    // The keyword can be checked only after all pieces are read, since it follows the hash.
    if (mode == Mode::Period && !IsPeriodKeyword(prefix)) {
        AddCompileError(kErrPeriod, tokenStart, tokenEnd, prefix);
        return nullptr;
    }
    // Moves to the next token, where MakeBuiltinCall or MakeFormulaReference expects the argument
    // list.
    SkipBlanks();
    (void)start;
    return ResolveName(formulaName, tokenStart, tokenEnd, mode, formulaType, lineName, prefix);
}

ExprNode* FormulaParser::ResolveName(const CString& working, int start, int end, Mode mode, int formulaType,
                                     const CString& lineName, const CString& prefix)
{
    int32_t typeArgument = -1;
    // Only the Quoted mode passes a written type keyword on as it stands, with the technical type
    // as its default; the other modes pass -1 or 1.
    switch (mode) {
    case Mode::Plain: typeArgument = -1; break;
    case Mode::StockOrFunction: typeArgument = (formulaType == 0 || formulaType == -1) ? -1 : 1; break;
    case Mode::Period: typeArgument = 1; break;
    case Mode::Quoted: typeArgument = formulaType ? formulaType : kFormulaTechnical; break;
    }
    int16_t kind = kResolveNone;
    // An empty name is not looked up and ends in the same error as an unknown one.
    CValue* value = working.IsEmpty() ? nullptr : m_f.Resolve(working, kind, typeArgument);
    if (!value) {
        AddCompileError(kErrNoSuchName, start, end, working);
        return nullptr;
    }
    if (kind == kResolveFormula)
        return MakeFormulaReference(value, working, start, end, mode, lineName, prefix);
    if (kind == kResolveBuiltin)
        return MakeBuiltinCall(CFunExpresion::FromValue(value), working, start, end, mode, prefix);
    // Any other kind of symbol becomes a name node that keeps only the folded name, not the value
    // that was found.
    auto* node = new ExprNode();
    node->type = kNodeName;
    node->SetText(working);
    return node;
}

ExprNode* FormulaParser::MakeSwitchNode(const CString& prefix, uint16_t requestType)
{
    const OneStockRequest request = SwitchRequest(prefix, requestType);
    // The holder stays in a unique_ptr until the node takes it, so it is freed if making the
    // source or the node throws. The flag then marks the source as the node's own.
    auto holder = std::make_unique<DataSourceHolder>();
    holder->source = new CQKDataSource(&request, kSourceDefaultOptions);
    auto* node = new ExprNode();
    node->type = kNodeSwitch;
    node->object = holder.release();
    node->flags |= kNodeOwnsSource;
    node->SetText(prefix);
    return node;
}

ExprNode* FormulaParser::MakeBuiltinCall(CFunExpresion* function, const CString& name, int start, int end, Mode mode,
                                         const CString& prefix)
{
    // This calls back into the parser, which reads the argument list as one tree; nested calls
    // come through here again. The pointer is null when there are no arguments.
    NodePtr arguments(ParsePrimary());
    if (HasErrors())
        return nullptr;
    auto record = std::make_unique<BuiltinCallRecord>();
    record->function = function;
    // A function with one fixed argument gets the whole tree as that argument; only the others
    // have it split into a list. The list holds plain pointers to nodes that the tree still owns.
    if (function && (function->TestFlags(kValueVariableArgs) || function->GetArgCount() > 1))
        FlattenArguments(arguments.get(), record->args);
    else if (arguments)
        record->args.Add(arguments.get());
    if (!CheckArgumentCount(function, record->args)) {
        CString message;
        message.Format("\" %s \"函数参数错误! %s", name, function ? function->GetSyntaxText() : CString());
        AddCompileError(kErrArguments, start, end, message);
        return nullptr;
    }
    // Kept because the release below empties the smart pointer, while the switch node may still
    // need the tree.
    ExprNode* argumentTree = arguments.get();
    NodePtr call(MakeNode(kNodeCall, arguments.release(), nullptr));
    if (!call)
        return nullptr;
    call->object = record.release();
    call->flags |= kNodeOwnsCall;
    call->SetText(name);
    if (mode != Mode::StockOrFunction)
        return call.release();
    // Another stock's data: the call under a switch node that holds its source.
    NodePtr wrapper(MakeSwitchNode(prefix, 0x0412));
    // The tree may have only one owner, so it is taken off the call before the switch node gets it
    // as its left child. The record's argument list still points to the same nodes. Depths are
    // updated from the bottom up, the call first and then its wrapper.
    call->left = nullptr;
    call->UpdateDepth();
    wrapper->left = argumentTree;
    wrapper->right = call.release();
    wrapper->UpdateDepth();
    return wrapper.release();
}

ExprNode* FormulaParser::MakeFormulaReference(CValue* found, const CString& name, int start, int end, Mode mode,
                                              const CString& lineName, const CString& prefix)
{
    auto* entry = CExpValue::FromValue(found);
    // An entry without a compiled formula cannot be bound, so the message sends the user to the
    // referenced formula instead of this one.
    CExpression* referenced = entry ? entry->GetCompiledFormula() : nullptr;
    if (!referenced) {
        CString message;
        message.Format("公式\" %s \"里有错误,具体到\" %s \"查看! ", name, name);
        AddCompileError(kErrReference, start, end, message);
        return nullptr;
    }
    CValue* line = nullptr;
    // The line is checked before the arguments are parsed, so a wrong line name is reported ahead
    // of errors inside the brackets. A formula without locals fails in the same way.
    if (!lineName.IsEmpty() && (!referenced->GetLocals() || !referenced->GetLocals()->Lookup(lineName, line))) {
        CString message;
        message.Format("公式\" %s \"里无\" %s \"变量! %s", name, lineName, referenced->GetDescription());
        AddCompileError(kErrReference, start, end, message);
        return nullptr;
    }
    NodePtr arguments(ParsePrimary());
    if (HasErrors())
        return nullptr;

    // The record first names the referenced formula and the arguments while
    // the bound copy is made, then holds the copy.
    auto record = std::make_unique<FormulaReferenceRecord>();
    record->value = entry;
    record->lineName = lineName;
    // For a formula without parameters the list stays empty, although the parsed tree is still
    // attached to the node.
    if (const CSymbolMap* params = referenced->GetSymbols(); params && params->GetOrderSize() > 0)
        FlattenArguments(arguments.get(), record->args);
    // Each reference gets an expression of its own, because the copy is bound to the arguments of
    // this one use.
    auto copy = std::make_unique<CExpValue>();
    auto* formula = new CExpression;
    copy->SetData(formula);
    formula->SetName(name);
    // Reads the formula and arguments from the record, so both must be set before this call and
    // may be cleared only after it.
    formula->CopyFromReference(&m_f, record.get());
    // The entry came from the lookup and was only borrowed, so it is taken out before the record
    // receives the copy made for it.
    record->value = nullptr;
    record->args.Release();
    record->value = copy.release();
    // An unsuccessful binding shows only as a copy without a compiled formula, so this is tested
    // before a node is built.
    if (!record->value->GetCompiledFormula()) {
        AddCompileError(kErrReference, start, end, " 公式引用失败! ");
        return nullptr;
    }
    NodePtr node(MakeNode(kNodeReference, arguments.release(), nullptr));
    if (!node)
        return nullptr;
    node->object = record.release();
    node->flags |= kNodeOwnsReference;
    node->SetText(name);
    if (mode == Mode::StockOrFunction || mode == Mode::Period) {
        // Here the switch node hangs to the right of the reference, with the arguments on the
        // left; in MakeBuiltinCall it stands above the call. For "MACD#WEEK" its text is WEEK.
        node->right = MakeSwitchNode(prefix, 0);
        node->UpdateDepth();
    }
    return node.release();
}
