#pragma once
// The broker's information service: the body of a service request (a text
// table behind a 19-byte head), the 0x0C0A packet around it, and one request
// object per business function. An object builds its request text, parses
// the answer body into rows and finds its expected columns by name, so an
// answer may order its columns as it likes.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/DataBuffer.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

// Tag of bodies built without a requester.
inline constexpr uint32_t kServiceBodyTag = 0x08080808;
inline constexpr int kServiceBodyHeadSize = 19;
inline constexpr int kServiceFrameHeadSize = 16;

// The body of a request: the head (direction 0, return code 0, the tag) and
// the text with every comma turned into the field separator 0x01. The body
// size, 0 for an empty text.
int BuildServiceBody(const CString& commaText, int function, uint32_t tag, DataBlock* out);
// The 0x0C0A request packet around a body, owner key = the requester's
// identity; the packet size, 0 without a body.
int WrapServiceBody(const DataBlock* body, DataBlock* out, uint32_t owner);

// The comma forms of the requests, one builder per function, values in the
// order of the request's columns.
CString Build20003Text(const char* operatorNo, int depart, char operatorKind, const char* dateBegin,
                       const char* dateEnd, char status, const char* auditNo, int auditDepart);
CString Build20012Text(int depart, int rank, char indexType, int rankType, const char* auditNo, int auditDepart);
CString Build20018Text(int service, const char* auditNo, int auditDepart);
CString Build20020Text(int depart, const char* operatorNo, const char* passwords);
CString Build20027Text(int company, int depart, const char* branchNo, const char* regionNo, const char* auditNo,
                       int auditDepart);
CString Build20030Text(int depart, const char* userNo, char feeType, const char* rankFee, char applicationType,
                       const char* originRank, const char* rankNo, char state, char serviceType, int actionIn);
CString Build20037Text(int depart, int rank, int service, int title, const char* auditNo, int auditDepart);
CString Build20054Text(int depart, const char* userNo, int crc);
CString Build20056Text(const char* userNo);
CString Build20061Text(int funcType, const char* operatorNo, int service, const char* auditNo, int auditDepart);
CString Build20096Text(int indexNo, const char* sendDate, int service, const char* title);
CString Build20098Text(int depart, const char* userNo, int service, const char* advice, const char* telNo,
                       const char* email, int actionIn);
CString Build20100Text(int depart, const char* userNo, int reservation, const char* telNo, const char* email,
                       const char* comments, int actionIn);
CString Build20105Text(int reservation);
CString Build20111Text(int depart, const char* userNo, float index);

class InfoServiceRequest {
public:
    virtual ~InfoServiceRequest();
    InfoServiceRequest(const InfoServiceRequest&) = delete;
    InfoServiceRequest& operator=(const InfoServiceRequest&) = delete;

    virtual int IsValid() const { return m_valid; }
    // -1 when not valid (also for the row count) or without rows.
    virtual int GetColumnCount() const;
    virtual int GetRowCount() const;
    // The cells of one answer column / one row; -1 out of range or not valid.
    virtual int GetColumnValues(int column, CStringArray& out) const;
    virtual int GetRowValues(int row, CStringArray& out) const;
    // Empty out of range or not valid.
    virtual CString GetCell(int row, int column) const;
    // The request with the kind's default values.
    virtual CString BuildRequestText() const = 0;
    // The answer body: the bytes after the 16-byte frame head. 1 when it
    // gave the expected table (no rows leaves the object not valid).
    virtual int ParseAnswer(const uint8_t* body, int length);
    virtual void Reset();

    uint16_t GetFunctionNo() const { return m_function; }
    int GetReturnCode() const { return m_returnCode; }
    CString GetErrorText() const { return m_errorText; }
    // The answer column that holds expected column n.
    unsigned GetColumnPos(int n) const;
    // Rows whose cell of expected column 1 has the length / is a child of
    // the prefix (one byte longer and starting with it); -1 when not valid.
    int FindRowsByKeyLength(int length, std::vector<int>& out) const;
    int FindChildRows(const CString& prefix, std::vector<int>& out) const;
    const std::vector<CString>& ExpectedNames() const { return m_names; }

protected:
    InfoServiceRequest(uint16_t function, const std::vector<const char*>& names);

private:
    // CreateGrid of the row table: rows of empty texts, 1 when both counts are positive.
    int CreateGrid(int columns, int rows);
    const CString* KeyCell(int row) const;

    uint16_t m_function = 0xFFFF;
    std::vector<CString> m_names;
    int m_valid = 0;
    std::vector<unsigned> m_positions;
    std::vector<std::vector<CString>> m_rows;
    int m_returnCode = 0;
    CString m_errorText;
};

// The answer columns each function expects, in order (none for an unknown
// function), and its request with the default values.
const std::vector<const char*>& ServiceAnswerColumns(int function);
CString DefaultServiceRequestText(int function);

// One class per business function.
template <uint16_t Function>
class InfoServiceRequestOf final : public InfoServiceRequest {
public:
    InfoServiceRequestOf() : InfoServiceRequest(Function, ServiceAnswerColumns(Function)) {}
    CString BuildRequestText() const override { return DefaultServiceRequestText(Function); }
};

using OperatorQueryRequest = InfoServiceRequestOf<20003>;
using GradeTableRequest = InfoServiceRequestOf<20012>;
using ServiceQueryRequest = InfoServiceRequestOf<20018>;
using OperatorLoginRequest = InfoServiceRequestOf<20020>;
using DepartmentQueryRequest = InfoServiceRequestOf<20027>;
using GradeApplicationRequest = InfoServiceRequestOf<20030>;
using GradeServicesRequest = InfoServiceRequestOf<20037>;
using ServiceColumnsRequest = InfoServiceRequestOf<20054>;
using ServiceUserRequest = InfoServiceRequestOf<20056>;
using OperatorServicesRequest = InfoServiceRequestOf<20061>;
using ItemRequestRequest = InfoServiceRequestOf<20096>;
using FeedbackRequest = InfoServiceRequestOf<20098>;
using AppointmentRequest = InfoServiceRequestOf<20100>;
using AppointmentKindsRequest = InfoServiceRequestOf<20105>;
using HighestGradeRequest = InfoServiceRequestOf<20111>;

// A new request object of the function, null for a function without one.
std::unique_ptr<InfoServiceRequest> MakeInfoServiceRequest(int function);
