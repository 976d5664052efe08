/*
 * Builds the numbered service requests and turns their answers into a grid of text cells. A
 * request starts as comma text from one of the Build...Text functions, becomes a body with 0x01
 * separators in BuildServiceBody and a complete packet in WrapServiceBody. ParseAnswer takes the
 * body of the answer, checks it against the function and column names given to the constructor,
 * and fills m_rows. The grid accessors depend on m_valid, which ParseAnswer sets only after every
 * cell is stored.
 */
#include "info/InfoServiceRequest.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "comm/TextTableCodec.h"
#include "platform/base/TextEncoding.h"

namespace {

// The field separator on the wire; BuildServiceBody writes the same byte in place of each comma.
const CString kSeparator("\x01");

// Copies the bytes out because numbers in the body head lie at odd offsets such as 11 and 15.
template <typename T>
T Read(const uint8_t* p)
{
    T value{};
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Text that does not start with a number gives 0, which ParseAnswer refuses as a column count but
// accepts as a row count.
long long Number(const CString& text) { return std::strtoll(text.GetString(), nullptr, 10); }

}  // namespace

// Returns the size of the body, or 0 on failure. The block's earlier content is released before
// the new allocation, so it is gone even when that allocation fails.
int BuildServiceBody(const CString& commaText, int function, uint32_t tag, DataBlock* out)
{
    if (!out || commaText.IsEmpty())
        return 0;
    // GBK never uses the comma byte inside a character, so every comma
    // byte is a field end.
    std::string text = Utf8ToGbk(commaText.str());
    for (char& c : text)
        if (c == ',')
            c = '\x01';
    // Sizes count GBK bytes, so the conversion from UTF-8 has to come before this line.
    const int size = kServiceBodyHeadSize + static_cast<int>(text.size());
    out->Free();
    if (!out->Alloc(size))
        return 0;
    // Clearing the block first gives the head bytes that are not set below, such as byte 10 and
    // the return code at 15, a value of 0.
    std::memset(out->data, 0, static_cast<size_t>(size));
    const uint16_t one = 1;
    const auto number = static_cast<uint16_t>(function);
    // The stated length covers the text only, not the head; ParseAnswer reads it from the same
    // place, offset 11.
    const auto length = static_cast<uint32_t>(text.size());
    out->data[0] = 1;
    out->data[1] = 0;  // a request
    std::memcpy(out->data + 2, &one, 2);
    std::memcpy(out->data + 4, &number, 2);
    std::memcpy(out->data + 6, &tag, 4);
    std::memcpy(out->data + 11, &length, 4);
    std::memcpy(out->data + kServiceBodyHeadSize, text.data(), text.size());
    return size;
}

// The two blocks must be different ones: out is released before the body's bytes are copied.
// Returns the size of the whole packet, or 0.
int WrapServiceBody(const DataBlock* body, DataBlock* out, uint32_t owner)
{
    if (!body || !body->data || body->size <= 0 || !out)
        return 0;
    const int size = TEXT_TABLE_ENVELOPE_SIZE + body->size;
    out->Free();
    if (!out->Alloc(size))
        return 0;
    std::memset(out->data, 0, TEXT_TABLE_ENVELOPE_SIZE);
    const uint16_t type = 0x0C0A;
    // Only the low 16 bits of the size fit; the payload length follows whole.
    const auto size16 = static_cast<uint16_t>(size);
    const auto payload = static_cast<uint32_t>(body->size);
    std::memcpy(out->data, &type, 2);
    std::memcpy(out->data + 4, &owner, 4);
    std::memcpy(out->data + 16, &size16, 2);
    std::memcpy(out->data + 20, &payload, 4);
    std::memcpy(out->data + TEXT_TABLE_ENVELOPE_SIZE, body->data, static_cast<size_t>(body->size));
    return size;
}

// The comma forms; a value holding a comma becomes two fields, as on the
// service's own clients.
CString Build20003Text(const char* operatorNo, int depart, char operatorKind, const char* dateBegin,
                       const char* dateEnd, char status, const char* auditNo, int auditDepart)
{
    CString text;
    // The text is a small table: column count, row count, the names, then the values in the same
    // order, each ended by a comma. Here 8 names need 8 values, so adding a column means changing
    // the count, the names and the format together.
    text.Format("8,1,vc_operator_no,l_depart_no,c_operator_kind,l_registe_date_begin,l_registe_date_end,c_status,"
                "vc_audit_no,vc_audit_depart,%s,%d,%c,%s,%s,%c,%s,%d,",
                operatorNo, depart, operatorKind, dateBegin, dateEnd, status, auditNo, auditDepart);
    return text;
}

CString Build20012Text(int depart, int rank, char indexType, int rankType, const char* auditNo, int auditDepart)
{
    CString text;
    // indexType is written as a character and rankType as a number, so '0' and 3 appear as 0 and
    // 3.
    text.Format("6,1,l_depart_no,l_rank_no,c_index_type,l_rank_type,vc_audit_no,vc_audit_depart,%d,%d,%c,%d,%s,%d,",
                depart, rank, indexType, rankType, auditNo, auditDepart);
    return text;
}

CString Build20018Text(int service, const char* auditNo, int auditDepart)
{
    CString text;
    text.Format("3,1,l_service_no,vc_audit_no,vc_audit_depart,%d,%s,%d,", service, auditNo, auditDepart);
    return text;
}

CString Build20020Text(int depart, const char* operatorNo, const char* passwords)
{
    CString text;
    // The department comes before the operator here, the reverse of the order in Build20003Text.
    text.Format("3,1,l_depart_no,vc_operator_no,vc_passwords,%d,%s,%s,", depart, operatorNo, passwords);
    return text;
}

CString Build20027Text(int company, int depart, const char* branchNo, const char* regionNo, const char* auditNo,
                       int auditDepart)
{
    CString text;
    text.Format("6,1,l_company_no,l_depart_no,vc_branch_no,vc_region_no,vc_audit_no,vc_audit_depart,%d,%d,%s,%s,%s,%d,",
                company, depart, branchNo, regionNo, auditNo, auditDepart);
    return text;
}

CString Build20030Text(int depart, const char* userNo, char feeType, const char* rankFee, char applicationType,
                       const char* originRank, const char* rankNo, char state, char serviceType, int actionIn)
{
    CString text;
    // The fee is passed as text and written unchanged, so the caller decides its decimals.
    text.Format("10,1,l_depart_no,vc_user_no,c_fee_type,en_rank_fee,c_application_type,vc_origin_rank,vc_rank_no,"
                "c_state,c_service_type,l_action_in,%d,%s,%c,%s,%c,%s,%s,%c,%c,%d,",
                depart, userNo, feeType, rankFee, applicationType, originRank, rankNo, state, serviceType, actionIn);
    return text;
}

CString Build20037Text(int depart, int rank, int service, int title, const char* auditNo, int auditDepart)
{
    CString text;
    text.Format("6,1,l_depart_no,l_rank_no,l_service_no,l_title,vc_audit_no,vc_audit_depart,%d,%d,%d,%d,%s,%d,",
                depart, rank, service, title, auditNo, auditDepart);
    return text;
}

CString Build20054Text(int depart, const char* userNo, int crc)
{
    CString text;
    text.Format("3,1,l_depart_no,vc_user_no,l_crc_zx,%d,%s,%d,", depart, userNo, crc);
    return text;
}

CString Build20056Text(const char* userNo)
{
    CString text;
    text.Format("1,1,vc_user_no,%s,", userNo);
    return text;
}

CString Build20061Text(int funcType, const char* operatorNo, int service, const char* auditNo, int auditDepart)
{
    CString text;
    // funcType is written as a number: passing the character '1' would send 49, not 1.
    text.Format("5,1,c_func_type,vc_operator_no,l_service_no,vc_audit_no,vc_audit_depart,%d,%s,%d,%s,%d,", funcType,
                operatorNo, service, auditNo, auditDepart);
    return text;
}

CString Build20096Text(int indexNo, const char* sendDate, int service, const char* title)
{
    CString text;
    text.Format("4,1,l_index_no,l_send_date,l_service_no,vc_zx_title,%d,%s,%d,%s,", indexNo, sendDate, service, title);
    return text;
}

CString Build20098Text(int depart, const char* userNo, int service, const char* advice, const char* telNo,
                       const char* email, int actionIn)
{
    CString text;
    // The advice stands before telephone and mail here, while Build20100Text puts its comments
    // after them; the argument order follows the names in each text.
    text.Format("7,1,l_depart_no,vc_user_no,l_service_no,vc_advice,vc_tel_no,vc_e_mail,l_action_in,"
                "%d,%s,%d,%s,%s,%s,%d,",
                depart, userNo, service, advice, telNo, email, actionIn);
    return text;
}

CString Build20100Text(int depart, const char* userNo, int reservation, const char* telNo, const char* email,
                       const char* comments, int actionIn)
{
    CString text;
    text.Format("7,1,l_depart_no,vc_user_no,l_reservation_no,vc_tel_no,vc_e_mail,vc_comments,l_action_in,"
                "%d,%s,%d,%s,%s,%s,%d,",
                depart, userNo, reservation, telNo, email, comments, actionIn);
    return text;
}

CString Build20105Text(int reservation)
{
    CString text;
    text.Format("1,1,l_reservation_no,%d,", reservation);
    return text;
}

CString Build20111Text(int depart, const char* userNo, float index)
{
    CString text;
    // A float is written with six decimals, so 1.5 becomes 1.500000.
    text.Format("3,1,l_depart_no,vc_user_no,en_index,%d,%s,%f,", depart, userNo, static_cast<double>(index));
    return text;
}

// The order of the names matters: GetColumnPos counts in it and KeyCell uses the second one. Until
// an answer is parsed, each name stands at its own index.
InfoServiceRequest::InfoServiceRequest(uint16_t function, const std::vector<const char*>& names)
    : m_function(function)
{
    for (const char* name : names)
        m_names.emplace_back(name);
    for (unsigned i = 0; i < m_names.size(); ++i)
        m_positions.push_back(i);
}

InfoServiceRequest::~InfoServiceRequest() = default;

// Gives -1 without a valid grid. The first row speaks for all, since CreateGrid makes every row
// equally wide.
int InfoServiceRequest::GetColumnCount() const
{
    if (!m_valid || m_rows.empty())
        return -1;
    return static_cast<int>(m_rows.front().size());
}

int InfoServiceRequest::GetRowCount() const { return m_valid ? static_cast<int>(m_rows.size()) : -1; }

// Returns the number of values, or -1 with out left untouched. The column is counted in the
// answer's order, so a caller that knows only the declared name's index must go through
// GetColumnPos first.
int InfoServiceRequest::GetColumnValues(int column, CStringArray& out) const
{
    if (!m_valid || column < 0 || column >= GetColumnCount())
        return -1;
    out.RemoveAll();
    for (const std::vector<CString>& row : m_rows)
        out.Add(row[static_cast<size_t>(column)]);
    return out.GetSize();
}

// The row holds every column the answer sent, including those not among the declared names.
int InfoServiceRequest::GetRowValues(int row, CStringArray& out) const
{
    if (!m_valid || row < 0 || row >= GetRowCount())
        return -1;
    out.RemoveAll();
    for (const CString& cell : m_rows[static_cast<size_t>(row)])
        out.Add(cell);
    return out.GetSize();
}

// An empty result may mean an empty cell or a position outside the grid; only the counts tell them
// apart.
CString InfoServiceRequest::GetCell(int row, int column) const
{
    if (!m_valid || row < 0 || row >= GetRowCount() || column < 0 || column >= GetColumnCount())
        return CString();
    return m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

// Drops the grid only; the return code, the error text and the column positions of the last answer
// stay.
void InfoServiceRequest::Reset()
{
    m_valid = 0;
    m_rows.clear();
}

// The old rows go even when the new size is refused. It does not set m_valid, so the cells cannot
// be read through the accessors until ParseAnswer has filled them.
int InfoServiceRequest::CreateGrid(int columns, int rows)
{
    m_rows.clear();
    if (columns <= 0 || rows <= 0)
        return 0;
    m_rows.assign(static_cast<size_t>(rows), std::vector<CString>(static_cast<size_t>(columns)));
    return 1;
}

// Returns 1 when the answer has the expected form and 0 with m_errorText set when it does not or
// when the service reports a failure. The previous grid becomes unreadable at once, because
// m_valid is cleared before any check.
int InfoServiceRequest::ParseAnswer(const uint8_t* body, int length)
{
    m_valid = 0;
    m_returnCode = 0;
    m_errorText.Empty();
    // The length is tested before the function number is read, so a short body is never read past
    // its end.
    if (!body || length < kServiceBodyHeadSize || Read<uint16_t>(body + 4) != m_function || body[0] != 1) {
        m_errorText = "无效,或者功能号错误!!";
        return 0;
    }
    const auto code = Read<int32_t>(body + 15);
    const uint32_t textLength = Read<uint32_t>(body + 11);
    // Shared ending for truncated answers. It leaves m_returnCode alone, so a caller that wants
    // the service's code kept sets it first.
    const auto incomplete = [&] {
        m_errorText.Format("%d 待解析的数据不完整!!", static_cast<int>(static_cast<int16_t>(m_function)));
        return 0;
    };
    // The text must lie inside what arrived, whatever its length says.
    if (textLength > static_cast<uint32_t>(length - kServiceBodyHeadSize)) {
        m_returnCode = code;
        return incomplete();
    }
    const std::string_view gbk(reinterpret_cast<const char*>(body + kServiceBodyHeadSize), textLength);
    CStringArray fields;
    SplitTextToArray(CString(GbkToUtf8(gbk)), fields, kSeparator);
    const int count = fields.GetSize();
    if (count < 2) {
        m_returnCode = code;
        // A single field is taken as the service's message; without one, or with an empty one, the
        // general text is used.
        if (count == 1)
            m_errorText = fields[0];
        return m_errorText.IsEmpty() ? incomplete() : 0;
    }
    if (code != 0) {
        // The failure table: error_no and error_info, one row.
        if (count < 6)
            return incomplete();
        // The two counts and the two names fill fields 0 to 3, so the error number is field 4 and
        // its text field 5. This number replaces the code of the body head.
        m_returnCode = static_cast<int>(Number(fields[4]));
        m_errorText = fields[5];
        return 0;
    }
    const long long columns = Number(fields[0]);
    const long long rows = Number(fields[1]);
    // The fields must add up exactly: 3 columns and 2 rows need 2 + 3 + 6 = 11. Testing columns
    // against count - 2 first keeps the remaining cell count from going negative, and comparing by
    // division avoids multiplying numbers taken from the answer.
    if (columns <= 0 || rows < 0 || columns > count - 2 || (count - 2 - columns) % columns != 0 ||
        (count - 2 - columns) / columns != rows) {
        m_errorText = "数据分解完成,传回数据个数和行列不匹配";
        return 0;
    }
    // Positions are rebuilt for each answer, since the service's column order may differ from the
    // declared one. For names A, B and an answer with columns B, X, A they become 2 and 0.
    m_positions.assign(m_names.size(), 0);
    m_rows.clear();
    size_t matched = 0;
    for (long long c = 0; c < columns; ++c) {
        const CString& name = fields[static_cast<int>(2 + c)];
        for (size_t n = 0; n < m_names.size(); ++n) {
            if (m_names[n] == name) {
                m_positions[n] = static_cast<unsigned>(c);
                ++matched;
                break;
            }
        }
    }
    // Every declared name must be found, but additional columns are accepted and stored in the
    // grid.
    if (matched != m_names.size()) {
        m_errorText = "返回表结构,和内部存储表格不匹配";
        return 0;
    }
    // An answer without rows is a success that leaves m_valid at 0: the result is 1, yet
    // GetRowCount gives -1.
    if (!CreateGrid(static_cast<int>(columns), static_cast<int>(rows)))
        return 1;
    for (long long r = 0; r < rows; ++r)
        for (long long c = 0; c < columns; ++c)
            m_rows[static_cast<size_t>(r)][static_cast<size_t>(c)] =
                fields[static_cast<int>(columns + 2 + r * columns + c)];
    m_valid = 1;
    return 1;
}

// Translates the index of a declared name into the answer's column. An index out of range gives 0,
// which is also a real column, so callers must pass a valid one.
unsigned InfoServiceRequest::GetColumnPos(int n) const
{
    return n >= 0 && static_cast<size_t>(n) < m_positions.size() ? m_positions[static_cast<size_t>(n)] : 0;
}

// The key is the column of the second declared name, wherever the answer put it. The row is not
// checked here; both callers loop within GetRowCount. The pointer refers to the grid and ends with
// it.
const CString* InfoServiceRequest::KeyCell(int row) const
{
    const unsigned column = GetColumnPos(1);
    const std::vector<CString>& cells = m_rows[static_cast<size_t>(row)];
    return column < cells.size() ? &cells[column] : nullptr;
}

// Selects one level of a tree whose keys grow with depth. Gives -1 without a grid and 0 when no
// key has that length; out is emptied in both cases.
int InfoServiceRequest::FindRowsByKeyLength(int length, std::vector<int>& out) const
{
    out.clear();
    if (!m_valid)
        return -1;
    for (int r = 0; r < GetRowCount(); ++r)
        if (const CString* key = KeyCell(r); key && key->GetLength() == length)
            out.push_back(r);
    return static_cast<int>(out.size());
}

// Finds direct children only: for prefix "A1" the key "A12" matches, while "A1" itself and "A123"
// do not. An empty prefix gives -1, so top-level rows have to come from FindRowsByKeyLength.
int InfoServiceRequest::FindChildRows(const CString& prefix, std::vector<int>& out) const
{
    out.clear();
    if (!m_valid || prefix.IsEmpty())
        return -1;
    for (int r = 0; r < GetRowCount(); ++r) {
        const CString* key = KeyCell(r);
        if (key && key->GetLength() == prefix.GetLength() + 1 && key->str().starts_with(prefix.str()))
            out.push_back(r);
    }
    return static_cast<int>(out.size());
}

// The lists are static, so the returned reference stays valid; an unknown function gets the shared
// empty list. ParseAnswer compares names exactly, so a request built from a list needs the
// service's spelling kept, odd forms included.
const std::vector<const char*>& ServiceAnswerColumns(int function)
{
    static const std::vector<const char*> none;
    switch (function) {
    case 20003: {
        static const std::vector<const char*> names{"vc_operator_no", "vc_operator_name", "l_depart_no",
            "c_operator_kind", "c_status", "l_registe_date", "l_cancel_date", "vc_passwords", "l_login_times",
            "l_modipwd_date"};
        return names;
    }
    case 20012: {
        static const std::vector<const char*> names{"l_depart_no", "l_rank_no", "c_index_type", "l_rank_type",
            "vc_rank_name", "en_index_max", "en_index_min", "en_rank_fee", "en_rank_fee1", "en_rank_fee2",
            "en_rank_fee3", "l_rank_ts", "vc_agreement", "en_commision", "l_level"};
        return names;
    }
    case 20018: {
        static const std::vector<const char*> names{"l_service_no", "vc_service_site", "vc_service_name",
            "vc_service_type", "vc_service_content", "vc_send_time", "vc_sources", "vc_link", "l_color"};
        return names;
    }
    case 20020: {
        static const std::vector<const char*> names{"l_depart_no", "vc_operator_no", "vc_operator_name", "c_status"};
        return names;
    }
    case 20027: {
        static const std::vector<const char*> names{"l_company_no", "l_depart_no", "vc_branch_no", "vc_region_no",
            "vc_depart_name", "vc_manager", "vc_address", "vc_tel_no", "vc_summary", "l_realcellindex"};
        return names;
    }
    case 20030: {
        // Functions 20030, 20096, 20098 and 20100 expect only this pair of columns, even when the
        // answer reports success.
        static const std::vector<const char*> names{"error_no", "error_info"};
        return names;
    }
    case 20037: {
        static const std::vector<const char*> names{"l_depart_no", "l_rank_no", "vc_rank_name", "l_service_no",
            "l_title", "vc_service_name", "vc_kind_link", "vc_service_site", "vc_service_type", "vc_service_content"};
        return names;
    }
    case 20054: {
        static const std::vector<const char*> names{"l_service_no", "vc_service_site", "vc_service_name",
            "vc_service_type", "vc_service_content", "l_color", "l_crc_zx", "l_title"};
        return names;
    }
    case 20056: {
        static const std::vector<const char*> names{"l_depart_no", "vc_user_no", "vc_user_name", "vc_depart_name",
            "l_open_star", "l_date_zx", "l_hq_depart", "l_getzx_count", "l_getzx_date", "vc_remind_info", "l_pass",
            "l_falg", "l_zb_appliction", "l_vip_appliction", "vc_rank_no", "vc_applicate_rank"};
        return names;
    }
    case 20061: {
        static const std::vector<const char*> names{"c_func_type", "vc_operator_no", "l_service_no",
            "vc_operator_name", "vc_service_name"};
        return names;
    }
    case 20096: {
        static const std::vector<const char*> names{"error_no", "error_info"};
        return names;
    }
    case 20098: {
        static const std::vector<const char*> names{"error_no", "error_info"};
        return names;
    }
    case 20100: {
        static const std::vector<const char*> names{"error_no", "error_info"};
        return names;
    }
    case 20105: {
        static const std::vector<const char*> names{"l_reservation_no", "vc_reservation_name", "vc_comments"};
        return names;
    }
    case 20111: {
        static const std::vector<const char*> names{"vc_answer", "vc_applicate_rank"};
        return names;
    }
    default: return none;
    }
}

// Gives each known function a complete text with neutral values; an unknown one gives an empty
// text, for which BuildServiceBody returns 0.
CString DefaultServiceRequestText(int function)
{
    switch (function) {
    case 20003: return Build20003Text("", 10000, '0', "", "", 'a', "", 0);
    case 20012: return Build20012Text(10000, 0, '0', 3, "", 0);
    case 20018: return Build20018Text(0, "", 0);
    case 20020: return Build20020Text(10000, "", "");
    case 20027: return Build20027Text(1, 10000, "", "", "", 0);
    // The values after the names read 10000,,0,0,3,0,0,1,1,1, and the empty user number still
    // takes up its field.
    case 20030: return Build20030Text(10000, "", '0', "0", '3', "0", "0", '1', '1', 1);
    case 20037: return Build20037Text(10000, 0, 0, 0, "", 0);
    case 20054: return Build20054Text(10000, "", 0);
    case 20056: return Build20056Text("");
    case 20061: return Build20061Text(0, "", 0, "", 0);
    case 20096: return Build20096Text(0, "", 0, "");
    case 20098: return Build20098Text(10000, "", 0, "", "", "", 1);
    case 20100: return Build20100Text(10000, "", 0, "", "", "", 1);
    case 20105: return Build20105Text(0);
    case 20111: return Build20111Text(10000, "", 0.0f);
    default: return CString();
    }
}

// Creates the request class for a function number and hands ownership to the caller; an unknown
// number gives null. The cases match those of ServiceAnswerColumns and DefaultServiceRequestText,
// so a new function has to be added to all three.
std::unique_ptr<InfoServiceRequest> MakeInfoServiceRequest(int function)
{
    switch (function) {
    case 20003: return std::make_unique<OperatorQueryRequest>();
    case 20012: return std::make_unique<GradeTableRequest>();
    case 20018: return std::make_unique<ServiceQueryRequest>();
    case 20020: return std::make_unique<OperatorLoginRequest>();
    case 20027: return std::make_unique<DepartmentQueryRequest>();
    case 20030: return std::make_unique<GradeApplicationRequest>();
    case 20037: return std::make_unique<GradeServicesRequest>();
    case 20054: return std::make_unique<ServiceColumnsRequest>();
    case 20056: return std::make_unique<ServiceUserRequest>();
    case 20061: return std::make_unique<OperatorServicesRequest>();
    case 20096: return std::make_unique<ItemRequestRequest>();
    case 20098: return std::make_unique<FeedbackRequest>();
    case 20100: return std::make_unique<AppointmentRequest>();
    case 20105: return std::make_unique<AppointmentKindsRequest>();
    case 20111: return std::make_unique<HighestGradeRequest>();
    default: return nullptr;
    }
}
