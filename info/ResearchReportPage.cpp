/*
 * Turns a comma-separated report list into an HTML page by filling placeholders in templates.
 * ResearchPageTemplates cuts its template text into marked blocks. BuildResearchReportTable reads
 * the column names from the list's first line and turns the records after it into table rows,
 * which BuildResearchReportPage then wraps in the table and body blocks. List values and the page
 * title are escaped just before they enter a template, while markup that is already built goes in
 * unchanged. Nothing is kept between calls; templates, file address and progress callbacks come
 * from the caller.
 */
#include "info/ResearchReportPage.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <cstdint>
#include <optional>

#include "core/FileReplace.h"
#include "core/SplitString.h"

namespace {

constexpr const char* kLineBreak = "\r\n";

// The columns of the list the page knows, with the header cell of those it shows.
enum class Column { FileId, AttachmentId, Date, AttachmentKind, Title, Source, Author, Rating, Code, Name, Other };

struct ColumnName {
    const char* name;
    Column column;
    const char* header;  // nullptr: no column of the page
};

// The list's first line decides the order on the page, not this table. A column with a header here
// needs a case in BuildResearchReportTable that adds a cell, and one without must add none, or the
// cells no longer line up under their headers.
constexpr std::array<ColumnName, 10> kColumns{{
    {"WJ", Column::FileId, nullptr},
    {"WZWJ", Column::AttachmentId, "附件"},
    {"BBRQ", Column::Date, "日期"},
    {"LX", Column::AttachmentKind, nullptr},
    {"BT", Column::Title, "标题"},
    {"CC", Column::Source, "出处"},
    {"ZZ", Column::Author, "作者"},
    {"PJ", Column::Rating, "评级"},
    {"CODE", Column::Code, "代码"},
    {"JC", Column::Name, "名称"},
}};

const ColumnName* FindColumn(const CString& name)
{
    for (const ColumnName& c : kColumns)
        if (name.CompareNoCase(c.name) == 0)
            return &c;
    return nullptr;
}

// The block with each field replaced by its value in one pass, so that a
// value holding a field's name is never replaced again.
CString Fill(const CString& block, std::initializer_list<std::pair<const char*, CString>> fields)
{
    std::string out;
    const std::string text(block.GetString(), static_cast<size_t>(block.GetLength()));
    size_t at = 0;
    while (at < text.size()) {
        bool replaced = false;
        // At each position the first listed field that matches wins. With @@@CODE@@@ set to A,
        // "<td>@@@CODE@@@</td>" copies four characters, appends A, jumps ten characters ahead and
        // copies the rest, giving "<td>A</td>". Near the end compare sees a shorter piece, which
        // cannot match.
        for (const auto& [field, value] : fields) {
            const size_t length = std::strlen(field);
            if (text.compare(at, length, field) == 0) {
                out.append(value.GetString(), static_cast<size_t>(value.GetLength()));
                at += length;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[at++];
    }
    return CString(out.c_str(), static_cast<int>(out.size()));
}

void Say(const ResearchTableProgress& progress, const CString& text)
{
    if (progress.status)
        progress.status(text);
}

bool Stopped(const ResearchTableProgress& progress) { return progress.stopped && progress.stopped(); }

// An absent column and a record with too few values both read as empty text, so callers need no
// bounds check.
CString ValueAt(const std::vector<CString>& values, std::optional<size_t> index)
{
    return index && *index < values.size() ? values[*index] : CString();
}

// The link of a report's file: opened by the page as an attachment
// download of the program.
CString ReportLink(const CString& fileAddress, const CString& fileId, const CString& kind)
{
    // With the address "x?f=[WJ]", file id 12 and an empty kind, the result is
    // "x?f=12&QUENLORQKURL&12&0".
    CString address = fileAddress;
    address.Replace("[WJ]", fileId);
    return address + "&QUENLORQKURL&" + fileId + "&" + (kind.IsEmpty() ? CString("0") : kind);
}

}  // namespace

CString ReadStyleBlock(const CString& text, const char* marker)
{
    const int at = text.Find(marker);
    if (at < 0)
        return CString();
    const int start = at + static_cast<int>(std::strlen(marker));
    // The search starts behind the marker, so the [END] of an earlier block is not taken. A last
    // block without [END] runs to the end of the text.
    const int end = text.Find("[END]", start);
    return end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}

ResearchPageTemplates ResearchPageTemplates::FromText(const CString& text)
{
    // A block whose marker is absent stays empty, and Fill on an empty block yields nothing, so
    // what it would have drawn drops out of the page without an error.
    ResearchPageTemplates t;
    t.body = ReadStyleBlock(text, "[HTML_BODY]");
    t.table = ReadStyleBlock(text, "[BODY_TABLE]");
    t.row = ReadStyleBlock(text, "[TABLE_TR]");
    t.titleCell = ReadStyleBlock(text, "[TABLE_TITLETD]");
    t.codeCell = ReadStyleBlock(text, "[TABLE_CODETD]");
    t.hrefCell = ReadStyleBlock(text, "[TABLE_HREFTD]");
    return t;
}

ResearchPageTemplates ResearchPageTemplates::Load(const CString& path)
{
    std::vector<uint8_t> bytes;
    if (path.IsEmpty() || !ReadWholeFileBytes(path, bytes, 16u << 20))
        return ResearchPageTemplates();
    return FromText(CString(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
}

// Quotes protect commas, and a doubled quote inside them stands for one. The line a,"b,""c""",
// gives three values: a, then b,"c" and an empty one after the last comma. An unclosed quote takes
// in the rest of the line, leaving fewer values; the table builder relies on this to notice a
// record that continues.
std::vector<CString> SplitReportValues(const CString& line)
{
    std::vector<CString> values;
    std::string value;
    bool quoted = false;
    const char* text = line.GetString();
    const int length = line.GetLength();
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < length && text[i + 1] == '"') {
                value += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                value += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            values.emplace_back(value.c_str(), static_cast<int>(value.size()));
            value.clear();
        } else {
            value += c;
        }
    }
    values.emplace_back(value.c_str(), static_cast<int>(value.size()));
    return values;
}

// Each source character is looked at once, so the ampersands of entities written here are not
// escaped again. Both quote kinds are covered, which lets the result stand inside a quoted
// attribute as well.
CString EscapePageText(const CString& text)
{
    std::string out;
    const char* p = text.GetString();
    for (int i = 0; i < text.GetLength(); ++i) {
        switch (p[i]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += p[i];
        }
    }
    return CString(out.c_str(), static_cast<int>(out.size()));
}

CString BuildResearchReportTable(const CString& list, const ResearchPageTemplates& templates,
                                 const CString& fileAddress, const ResearchTableProgress& progress)
{
    Say(progress, "获取标题数据0%...");
    CStringArray lines;
    const int count = SplitString(list, kLineBreak, lines);
    // At least the line of column names and one record are needed.
    if (count <= 1) {
        Say(progress, "没有相应的标题数据！");
        return CString();
    }
    const std::vector<CString> names = SplitReportValues(lines[0]);
    if (names.size() <= 3) {
        Say(progress, "没有相应的标题数据！");
        return CString();
    }

    // Each column of the list in order: what it is, and its place.
    std::vector<Column> columns;
    // Positions of the columns that make up the link; when a name occurs twice, the first position
    // counts.
    std::optional<size_t> fileId, kind, title;
    CString headerCells;
    for (size_t i = 0; i < names.size(); ++i) {
        CString name = names[i];
        name.Trim();
        const ColumnName* known = FindColumn(name);
        const Column column = known ? known->column : Column::Other;
        columns.push_back(column);
        if (column == Column::FileId && !fileId)
            fileId = i;
        if (column == Column::AttachmentKind && !kind)
            kind = i;
        if (column == Column::Title && !title)
            title = i;
        if (known && known->header)
            headerCells += Fill(templates.titleCell, {{"@@@CODE@@@", known->header}}) + kLineBreak;
    }
    // The file id and the title are required because the title cell links to the file. The kind
    // may be absent, in which case ReportLink writes 0.
    if (!fileId || !title) {
        Say(progress, "没有相应的标题数据！");
        return CString();
    }

    CString table = Fill(templates.row, {{"@@@CODE@@@", headerCells}});
    int rowCounter = 1;
    for (int i = 1; i < count; ++i) {
        CString percent;
        percent.Format("获取标题数据%d%%...", i * 100 / count);
        Say(progress, percent);
        // Stopping discards the rows built so far. The caller gets the same empty text as for a
        // list without data, but no status message.
        if (Stopped(progress))
            return CString();
        // A value holding a line break continues on the next lines.
        std::vector<CString> values = SplitReportValues(lines[i]);
        CString joined = lines[i];
        while (values.size() < names.size() && i + 1 < count) {
            joined += kLineBreak + lines[++i];
            values = SplitReportValues(joined);
        }
        const CString id = ValueAt(values, fileId);
        CString cells;
        for (size_t c = 0; c < columns.size(); ++c) {
            const CString value = ValueAt(values, c);
            switch (columns[c]) {
            case Column::Title:
                // The link is escaped after it is put together, so its & separators become &amp;
                // in the markup and a browser turns them back when it reads the attribute.
                cells += Fill(templates.hrefCell,
                              {{"@@@CODE@@@", EscapePageText(value)},
                               {"@@@HREFADDRESS@@@", EscapePageText(ReportLink(fileAddress, id, ValueAt(values, kind)))}});
                break;
            case Column::AttachmentId:
                // No attachment address is configured for the research
                // search, so its attachment cells stay empty.
                cells += Fill(templates.codeCell, {{"@@@CODE@@@", CString()}});
                break;
            case Column::Date:
            case Column::Source:
            case Column::Author:
            case Column::Rating:
            case Column::Code:
            case Column::Name:
                cells += Fill(templates.codeCell, {{"@@@CODE@@@", EscapePageText(value)}});
                break;
            case Column::FileId:
            case Column::AttachmentKind:
            case Column::Other:
                // Continues the column loop, not just the switch, so a column without a header
                // adds neither a cell nor a line break.
                continue;
            }
            cells += kLineBreak;
        }
        // The counter runs over records, not list lines, so a record spanning several lines does
        // not disturb the alternation: the first gets lb5, the second lb6, the third lb5.
        table += Fill(templates.row, {{"@@@CLASS@@@", rowCounter % 2 == 0 ? "lb6" : "lb5"}, {"@@@CODE@@@", cells}});
        ++rowCounter;
    }
    return table;
}

// The table goes in unescaped because it is markup already. Each Fill leaves inserted values
// unscanned, so a report title containing @@@TITLE@@@ is shown as written.
CString BuildResearchReportPage(const CString& table, const CString& title, const ResearchPageTemplates& templates)
{
    const CString body = Fill(templates.table, {{"@@@CODE@@@", table}});
    return Fill(templates.body, {{"@@@CODE@@@", body}, {"@@@TITLE@@@", EscapePageText(title)}});
}
