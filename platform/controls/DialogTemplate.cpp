/*
 * Converts dialog templates between three forms: a line-based text, the DialogTemplate model and
 * the binary layout of Windows dialog resources. FindDialogTemplate reads a text resource by name,
 * parses it and keeps the outcome, good or bad, in a process-wide cache guarded by one mutex;
 * RegisterDialogTemplate puts a ready model in the same cache under its id. For binary data,
 * ParseBinaryTemplate walks the bytes with Reader, which remembers the first failure, and
 * BuildBinaryTemplate appends them with Writer. Both align items relative to the start of the
 * template, so the two sides must change together.
 */
#include "platform/controls/DialogTemplate.h"

#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/controls/detail/ControlWindow.h"
#include "platform/controls/detail/ResourceText.h"

namespace tidemark::controls {

using detail::Token;

// Returns the first match, so among several items with id -1 only the first can be found. The
// pointer is into items and lasts only until that vector changes.
const DialogItemTemplate* DialogTemplate::FindItem(int id) const
{
    for (const DialogItemTemplate& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// ---------------------------------------------------------------------------
// The readable form

namespace {

// Moves pos only on success, so a caller can report the token that did not fit. IDC_STATIC reads
// as -1 wherever a number is expected; callers that cannot take -1 check the range themselves.
bool ReadInt(const std::vector<Token>& tokens, size_t& pos, long long& value)
{
    if (pos >= tokens.size())
        return false;
    if (tokens[pos].kind == Token::Number) {
        value = tokens[pos++].number;
        return true;
    }
    if (tokens[pos].Is("IDC_STATIC")) {
        value = -1;
        ++pos;
        return true;
    }
    return false;
}

// Values read before a failure are already stored, so the array is only meaningful when the result
// is true.
bool ReadShorts(const std::vector<Token>& tokens, size_t& pos, short* values, int count)
{
    for (int i = 0; i < count; ++i) {
        long long v = 0;
        if (!ReadInt(tokens, pos, v) || v < -32768 || v > 32767)
            return false;
        values[i] = static_cast<short>(v);
    }
    return true;
}

// Escapes line breaks along with quotes and backslashes, because the parser works line by line and
// a raw newline would split the statement.
std::string Quote(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c; break;
        }
    }
    return out + "\"";
}

std::string Hex(DWORD value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", value);
    return buffer;
}

}  // namespace

// Each line is one statement, handled by its first word. The first error ends the parse with no
// result and a message carrying the line number. Statements may come in any order, except that
// ITEMS must follow its CONTROL; a repeated CAPTION, FONT or STYLE replaces the earlier one.
std::optional<DialogTemplate> ParseDialogTemplate(std::string_view text, std::string* error)
{
    DialogTemplate result;
    bool haveDialog = false;
    int lineNo = 0;
    std::vector<Token> tokens;
    auto fail = [&](const std::string& message) -> std::optional<DialogTemplate> {
        if (error)
            *error = "line " + std::to_string(lineNo) + ": " + message;
        return std::nullopt;
    };
    for (std::string_view line : detail::SplitLines(text)) {
        ++lineNo;
        std::string message;
        if (!detail::TokenizeLine(line, tokens, &message))
            return fail(message);
        if (tokens.empty())
            continue;
        // Refers into tokens, which the next line refills, so it must not be kept beyond this
        // iteration.
        const Token& head = tokens[0];
        size_t pos = 1;
        if (head.Is("DIALOG") || head.Is("DIALOGEX")) {
            long long id = 0;
            short rect[4]{};
            // The id must fit 16 bits, and the test for negatives also turns away IDC_STATIC,
            // which ReadInt gives as -1.
            if (!ReadInt(tokens, pos, id) || id < 0 || id > 0xFFFF || !ReadShorts(tokens, pos, rect, 4))
                return fail("DIALOG needs an id and x y width height");
            result.resourceId = static_cast<UINT>(id);
            result.x = rect[0];
            result.y = rect[1];
            result.cx = rect[2];
            result.cy = rect[3];
            haveDialog = true;
        } else if (head.Is("CAPTION")) {
            if (pos >= tokens.size() || tokens[pos].kind != Token::String)
                return fail("CAPTION needs a text");
            result.caption = tokens[pos].text;
        } else if (head.Is("FONT")) {
            long long size = 0;
            if (!ReadInt(tokens, pos, size) || size <= 0 || size > 72)
                return fail("FONT needs a point size");
            if (pos < tokens.size() && tokens[pos].IsSymbol(','))
                ++pos;
            if (pos >= tokens.size() || tokens[pos].kind != Token::String)
                return fail("FONT needs a face name");
            result.pointSize = static_cast<int>(size);
            result.faceName = tokens[pos++].text;
            // Weight, italic and charset are optional from the right. After size and face, "700"
            // alone gives 700, 0, 134; a token that is present but not a number is an error, not a
            // default.
            long long values[3] = {400, 0, 134};
            for (long long& value : values) {
                if (pos < tokens.size() && tokens[pos].IsSymbol(','))
                    ++pos;
                if (pos < tokens.size() && !ReadInt(tokens, pos, value))
                    return fail("bad FONT weight, italic or charset");
            }
            result.weight = static_cast<int>(values[0]);
            result.italic = values[1] != 0;
            result.charset = static_cast<BYTE>(values[2]);
        } else if (head.Is("STYLE") || head.Is("EXSTYLE")) {
            // Starts from 0, so a STYLE or EXSTYLE line replaces the model's default style instead
            // of adding to it.
            DWORD set = 0;
            DWORD cleared = 0;
            if (!detail::ParseStyleExpression(tokens, pos, set, cleared, &message))
                return fail(message);
            (head.Is("STYLE") ? result.style : result.exStyle) = set & ~cleared;
        } else if (head.Is("MENU")) {
            if (pos >= tokens.size())
                return fail("MENU needs a resource id or name");
            result.menuName = tokens[pos].text;
        } else if (head.Is("CLASS")) {
            if (pos >= tokens.size() || tokens[pos].kind != Token::String)
                return fail("CLASS needs a name");
            result.className = tokens[pos].text;
        } else if (head.Is("CONTROL")) {
            DialogItemTemplate item;
            if (pos >= tokens.size() || (tokens[pos].kind != Token::Word && tokens[pos].kind != Token::String))
                return fail("CONTROL needs a class");
            item.className = tokens[pos++].text;
            long long id = 0;
            if (!ReadInt(tokens, pos, id) || id < -1 || id > 0xFFFF)
                return fail("CONTROL needs an id (0 to 65535, or -1)");
            item.id = static_cast<int>(id);
            if (pos >= tokens.size() || tokens[pos].kind != Token::String)
                return fail("CONTROL needs a text");
            item.text = tokens[pos++].text;
            short rect[4]{};
            if (!ReadShorts(tokens, pos, rect, 4))
                return fail("CONTROL needs x y width height");
            item.x = rect[0];
            item.y = rect[1];
            item.cx = rect[2];
            item.cy = rect[3];
            // Unlike STYLE, a control starts out as a visible child, so a line names only what
            // differs and uses NOT to take either bit away.
            DWORD set = WS_CHILD | WS_VISIBLE;
            DWORD cleared = 0;
            if (!detail::ParseStyleExpression(tokens, pos, set, cleared, &message))
                return fail(message);
            item.style = set & ~cleared;
            // The extended style is optional and set off by a comma; without it the model's
            // default stays.
            if (pos < tokens.size() && tokens[pos].IsSymbol(',')) {
                ++pos;
                DWORD exSet = 0;
                DWORD exCleared = 0;
                if (!detail::ParseStyleExpression(tokens, pos, exSet, exCleared, &message))
                    return fail(message);
                item.exStyle = exSet & ~exCleared;
            }
            // Leftover tokens are an error, so a misplaced comma or word is reported instead of
            // dropped.
            if (pos != tokens.size())
                return fail("unexpected '" + tokens[pos].text + "'");
            result.items.push_back(std::move(item));
        } else if (head.Is("ITEMS")) {
            long long id = 0;
            if (!ReadInt(tokens, pos, id))
                return fail("ITEMS needs a control id");
            // The loop runs on after a match, so the latest control with the id wins. With two
            // controls of id -1, an ITEMS line belongs to the one just above it, which is how
            // FormatDialogTemplate writes them. The pointer is used only for this line, as a later
            // push_back may move the items.
            DialogItemTemplate* target = nullptr;
            for (auto& item : result.items)
                if (item.id == id)
                    target = &item;
            if (!target)
                return fail("ITEMS for control " + std::to_string(id) + " before its CONTROL line");
            for (; pos < tokens.size(); ++pos) {
                if (tokens[pos].IsSymbol(','))
                    continue;
                if (tokens[pos].kind != Token::String)
                    return fail("ITEMS takes texts");
                target->listItems.push_back(tokens[pos].text);
            }
        } else {
            return fail("unknown statement '" + head.text + "'");
        }
    }
    if (!haveDialog) {
        lineNo = 0;
        return fail("no DIALOG line");
    }
    // The font fields are always filled, by a FONT line or by the model's defaults, so the style
    // says so even if the STYLE line did not.
    result.style |= DS_SETFONT;
    return result;
}

// Writes what ParseDialogTemplate reads, with styles as numbers. EXSTYLE, CLASS and MENU appear
// only when set, and each ITEMS line directly follows its control so that it finds the right one
// when ids repeat.
std::string FormatDialogTemplate(const DialogTemplate& t)
{
    std::ostringstream out;
    out << "DIALOG " << t.resourceId << ' ' << t.x << ' ' << t.y << ' ' << t.cx << ' ' << t.cy << '\n';
    out << "CAPTION " << Quote(t.caption) << '\n';
    out << "FONT " << t.pointSize << ' ' << Quote(t.faceName) << ", " << t.weight << ", " << (t.italic ? 1 : 0) << ", "
        << static_cast<int>(t.charset) << '\n';
    out << "STYLE " << Hex(t.style) << '\n';
    if (t.exStyle)
        out << "EXSTYLE " << Hex(t.exStyle) << '\n';
    if (!t.className.empty())
        out << "CLASS " << Quote(t.className) << '\n';
    if (!t.menuName.empty())
        out << "MENU " << t.menuName << '\n';
    for (const DialogItemTemplate& item : t.items) {
        out << "CONTROL " << Quote(item.className) << ' ' << item.id << ' ' << Quote(item.text) << ' ' << item.x << ' '
            << item.y << ' ' << item.cx << ' ' << item.cy << ' ' << Hex(item.style);
        // Styles are written whole: WS_CHILD | WS_VISIBLE come back unless cleared.
        const DWORD cleared = (WS_CHILD | WS_VISIBLE) & ~item.style;
        // The parser adds both bits by default, so their absence must be spelled out: a style of
        // 0x40010000 written alone would be read back as 0x50010000, visible.
        if (cleared & WS_VISIBLE)
            out << " | NOT WS_VISIBLE";
        if (cleared & WS_CHILD)
            out << " | NOT WS_CHILD";
        if (item.exStyle)
            out << ", " << Hex(item.exStyle);
        out << '\n';
        if (!item.listItems.empty()) {
            out << "ITEMS " << item.id;
            for (const std::string& s : item.listItems)
                out << ' ' << Quote(s);
            out << '\n';
        }
    }
    return out.str();
}

// ---------------------------------------------------------------------------
// Templates by id

namespace {

// The mutex guards both containers. A name in missing was looked up without success and is not
// read again until a template is registered under it.
struct TemplateCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const DialogTemplate>> byName;  // file name -> template
    std::set<std::string> missing;
};

TemplateCache& Cache()
{
    // Never deleted, so the cache and the templates it holds outlast static destructors that may
    // still use them at exit.
    static auto* cache = new TemplateCache;
    return *cache;
}

}  // namespace

const DialogTemplate* FindDialogTemplate(std::string_view name)
{
    const std::string key(name);
    TemplateCache& cache = Cache();
    {
        // The lock is released before the file is read and parsed, so slow lookups do not hold up
        // other threads. Two threads may therefore parse the same name at once, which the second
        // locked part settles.
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.byName.find(key); it != cache.byName.end())
            return it->second.get();
        if (cache.missing.count(key))
            return nullptr;
    }
    std::optional<DialogTemplate> parsed;
    if (auto text = detail::ReadResourceText("dialogs", key, ".dlg")) {
        std::string error;
        parsed = ParseDialogTemplate(*text, &error);
        // Since the failure is then cached, a broken template is reported once and not on every
        // lookup.
        if (!parsed)
            std::cerr << "dialog template " << key << ": " << error << "\n";
    }
    std::lock_guard lock(cache.mutex);
    if (!parsed) {
        cache.missing.insert(key);
        return nullptr;
    }
    auto& slot = cache.byName[key];
    // If another thread stored the template meanwhile, its copy stays and this one is dropped, so
    // pointers already handed out remain valid.
    if (!slot)
        slot = std::make_shared<const DialogTemplate>(std::move(*parsed));
    return slot.get();
}

const DialogTemplate* FindDialogTemplate(UINT id) { return FindDialogTemplate(std::to_string(id)); }

// Replaces any template cached under the id, including one read from a resource. Later lookups get
// the new model, while dialogs already open go on with the one they were made from.
void RegisterDialogTemplate(DialogTemplate dialogTemplate)
{
    const std::string key = std::to_string(dialogTemplate.resourceId);
    TemplateCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    // Clears an earlier failed lookup, so the name is no longer marked as absent.
    cache.missing.erase(key);
    // Templates handed out stay alive: earlier pointers keep their old copy.
    static std::vector<std::shared_ptr<const DialogTemplate>> retired;
    if (auto it = cache.byName.find(key); it != cache.byName.end())
        retired.push_back(it->second);
    cache.byName[key] = std::make_shared<const DialogTemplate>(std::move(dialogTemplate));
}

// ---------------------------------------------------------------------------
// The binary layout

namespace {

const char* AtomClassName(WORD atom)
{
    switch (atom) {
    case 0x0080: return "Button";
    case 0x0081: return "Edit";
    case 0x0082: return "Static";
    case 0x0083: return "ListBox";
    case 0x0084: return "ScrollBar";
    case 0x0085: return "ComboBox";
    default: return nullptr;
    }
}

// Returns 0 for a class outside the six, which tells BuildBinaryTemplate to write the name as
// text.
WORD ClassAtom(std::string_view name)
{
    static const std::pair<const char*, WORD> kAtoms[] = {{"Button", 0x0080}, {"Edit", 0x0081},      {"Static", 0x0082},
                                                          {"ListBox", 0x0083}, {"ScrollBar", 0x0084}, {"ComboBox", 0x0085}};
    for (auto [n, atom] : kAtoms)
        if (detail::Token{Token::Word, n, 0}.Is(name))
            return atom;
    return 0;
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Joins a high and a low surrogate: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. A surrogate without its partner is passed on as a single unit.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out += detail::ToUtf8(c);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A byte that starts no sequence, or a sequence cut off by the end of the text, becomes
        // U+FFFD and uses up one byte, so the loop always advances.
        char32_t code = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            length = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
            // Four bits from the lead byte and six from each follower: E4 B8 AD gives 0x4000 |
            // 0xE00 | 0x2D = 0x4E2D.
            code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                   (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            length = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < text.size()) {
            code = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
                   ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) |
                   (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
            length = 4;
        }
        // Beyond 16 bits the code is split into a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // whose upper part 0x3D and lower ten bits 0x200 give D83D DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

// Reads the template's fields safely within the given size.
class Reader {
public:
    Reader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}
    // Once false it stays false and further reads return zeros, so a caller may read a run of
    // fields and test once afterwards.
    bool ok() const { return m_ok; }
    size_t pos() const { return m_pos; }
    void Align(size_t n)
    {
        // Rounds up to a multiple of n, counted from the start of the data: position 18 becomes 20
        // for n = 4, and 20 stays.
        m_pos = (m_pos + n - 1) / n * n;
        if (m_pos > m_size)
            m_ok = false;
    }
    template <class T>
    T Read()
    {
        T value{};
        if (!m_ok || m_pos + sizeof(T) > m_size) {
            m_ok = false;
            return value;
        }
        // Copies the bytes because the fields need not be aligned for T at this address.
        std::memcpy(&value, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return value;
    }
    void Skip(size_t n)
    {
        if (m_pos + n > m_size)
            m_ok = false;
        else
            m_pos += n;
    }
    // A text, or 0xFFFF + ordinal (returned as "#n"), or empty for a lone 0.
    std::string SzOrOrd(WORD* ordinal = nullptr)
    {
        const WORD first = Read<WORD>();
        if (!m_ok)
            return {};
        // The words FFFF 0080 return "#128" and set the ordinal to 0x80, which the item loop maps
        // to "Button". The ordinal is left untouched for a text.
        if (first == 0xFFFF) {
            const WORD value = Read<WORD>();
            if (ordinal)
                *ordinal = value;
            return "#" + std::to_string(value);
        }
        std::u16string text;
        // Running out of data also ends the loop, with a partial text; callers must test ok()
        // before they use it.
        for (WORD c = first; m_ok && c != 0; c = Read<WORD>())
            text.push_back(static_cast<char16_t>(c));
        return Utf16ToUtf8(text);
    }

private:
    const BYTE* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

class Writer {
public:
    std::vector<BYTE> bytes;
    template <class T>
    void Write(const T& value)
    {
        const auto* p = reinterpret_cast<const BYTE*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void Align(size_t n)
    {
        // Pads with zeros relative to the start of the buffer, which is the same base
        // Reader::Align uses.
        while (bytes.size() % n)
            bytes.push_back(0);
    }
    void Text(std::string_view text)
    {
        for (char16_t c : Utf8ToUtf16(text))
            Write<WORD>(static_cast<WORD>(c));
        Write<WORD>(0);
    }
    // "#n" or a number-only name becomes an ordinal.
    void NameOrOrdinal(std::string_view text)
    {
        std::string_view digits = (!text.empty() && text[0] == '#') ? text.substr(1) : text;
        // Five digits at most keeps stoul within range; the 16-bit limit is tested after it. So
        // "128" is written as FFFF 0080, while "65536" falls through and is written as text.
        if (!digits.empty() && digits.size() <= 5 && digits.find_first_not_of("0123456789") == std::string_view::npos) {
            const unsigned long value = std::stoul(std::string(digits));
            if (value <= 0xFFFF) {
                Write<WORD>(0xFFFF);
                Write<WORD>(static_cast<WORD>(value));
                return;
            }
        }
        Text(text);
    }
};

}  // namespace

// Accepts both the plain and the extended layout. Null data, data that ends early or an unknown
// class atom gives no template, never a partial one.
std::optional<DialogTemplate> ParseBinaryTemplate(const void* data, size_t size)
{
    if (!data)
        return std::nullopt;
    Reader in(static_cast<const BYTE*>(data), size);
    DialogTemplate t;
    t.faceName.clear();
    const WORD version = in.Read<WORD>();
    const WORD signature = in.Read<WORD>();
    // In the plain layout these four bytes are the style, so the reader starts over from the
    // beginning when the marker does not match.
    const bool extended = version == 1 && signature == 0xFFFF;
    if (extended) {
        in.Read<DWORD>();  // help id
        t.exStyle = in.Read<DWORD>();
        t.style = in.Read<DWORD>();
    } else {
        in = Reader(static_cast<const BYTE*>(data), size);
        t.style = in.Read<DWORD>();
        t.exStyle = in.Read<DWORD>();
    }
    const WORD count = in.Read<WORD>();
    t.x = in.Read<short>();
    t.y = in.Read<short>();
    t.cx = in.Read<short>();
    t.cy = in.Read<short>();
    t.menuName = in.SzOrOrd();
    // The model keeps a menu ordinal as bare digits, which NameOrOrdinal turns back into an
    // ordinal.
    if (!t.menuName.empty() && t.menuName[0] == '#')
        t.menuName.erase(0, 1);
    t.className = in.SzOrOrd();
    t.caption = in.SzOrOrd();
    // The font fields exist in the data only with this style bit; reading them without it would
    // shift everything that follows.
    if (t.style & DS_SETFONT) {
        t.pointSize = in.Read<WORD>();
        if (extended) {
            t.weight = in.Read<WORD>();
            t.italic = in.Read<BYTE>() != 0;
            t.charset = in.Read<BYTE>();
        }
        t.faceName = in.SzOrOrd();
    } else {
        t.faceName = "宋体";
    }
    if (!in.ok())
        return std::nullopt;
    for (WORD i = 0; i < count; ++i) {
        // Each item starts on a 4-byte boundary. The padding is skipped before the item rather
        // than after it, so none is needed behind the last one.
        in.Align(4);
        DialogItemTemplate item;
        if (extended) {
            in.Read<DWORD>();  // help id
            item.exStyle = in.Read<DWORD>();
            item.style = in.Read<DWORD>();
        } else {
            item.style = in.Read<DWORD>();
            item.exStyle = in.Read<DWORD>();
        }
        item.x = in.Read<short>();
        item.y = in.Read<short>();
        item.cx = in.Read<short>();
        item.cy = in.Read<short>();
        if (extended) {
            item.id = static_cast<int>(in.Read<DWORD>());
        } else {
            const WORD id = in.Read<WORD>();
            // The plain layout has 16-bit ids, so 0xFFFF is widened to the model's -1; the
            // extended one stores 32 bits and needs only the cast.
            item.id = id == 0xFFFF ? -1 : id;
        }
        WORD atom = 0;
        item.className = in.SzOrOrd(&atom);
        if (atom) {
            const char* name = AtomClassName(atom);
            if (!name)
                return std::nullopt;
            item.className = name;
        }
        item.text = in.SzOrOrd();
        const WORD extra = in.Read<WORD>();
        if (extra) {
            const size_t start = in.pos();
            in.Skip(extra);
            // Copied only after Skip has confirmed that all the bytes lie within the data.
            if (in.ok())
                item.creationData.assign(static_cast<const BYTE*>(data) + start, static_cast<const BYTE*>(data) + start + extra);
        }
        if (!in.ok())
            return std::nullopt;
        t.items.push_back(std::move(item));
    }
    return t;
}

// Writes the plain layout, whose font part is just size and face name, so weight, italic and
// charset do not survive a round trip. List texts have no place in it either.
std::vector<BYTE> BuildBinaryTemplate(const DialogTemplate& t)
{
    Writer out;
    // The size and face name are written unconditionally, so the bit that announces them must be
    // set as well.
    out.Write<DWORD>(t.style | DS_SETFONT);
    out.Write<DWORD>(t.exStyle);
    out.Write<WORD>(static_cast<WORD>(t.items.size()));
    out.Write<short>(t.x);
    out.Write<short>(t.y);
    out.Write<short>(t.cx);
    out.Write<short>(t.cy);
    if (t.menuName.empty())
        out.Write<WORD>(0);
    else
        out.NameOrOrdinal(t.menuName);
    if (t.className.empty())
        out.Write<WORD>(0);
    else
        out.Text(t.className);
    out.Text(t.caption);
    out.Write<WORD>(static_cast<WORD>(t.pointSize));
    out.Text(t.faceName);
    for (const DialogItemTemplate& item : t.items) {
        // The fixed header is 18 bytes and texts vary in length, so padding is needed before the
        // first item as well as between items.
        out.Align(4);
        out.Write<DWORD>(item.style);
        out.Write<DWORD>(item.exStyle);
        out.Write<short>(item.x);
        out.Write<short>(item.y);
        out.Write<short>(item.cx);
        out.Write<short>(item.cy);
        // An id of -1 becomes 0xFFFF, which ParseBinaryTemplate reads back as -1.
        out.Write<WORD>(static_cast<WORD>(item.id));
        if (WORD atom = ClassAtom(item.className)) {
            out.Write<WORD>(0xFFFF);
            out.Write<WORD>(atom);
        } else {
            out.Text(item.className);
        }
        out.Text(item.text);
        out.Write<WORD>(static_cast<WORD>(item.creationData.size()));
        out.bytes.insert(out.bytes.end(), item.creationData.begin(), item.creationData.end());
    }
    return out.bytes;
}

}  // namespace tidemark::controls
