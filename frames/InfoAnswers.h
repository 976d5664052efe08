#pragma once
// Answers of the information service that the page frame handles or passes
// on: the service list (0x0C0A), the left information page (0x0D04), the
// real-time commentary (0x0A08), the information paths (0x0502) and the
// pushed notices (0x0906). Their
// windows belong to the information views, the information service and
// the business container; each reaches its window through the hooks its
// owner installs, and a missing window is skipped.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CQKChildFrame;
class CWnd;
struct CommEvent;

constexpr uint16_t PKT_INFO_PATHS = 0x0502;
constexpr uint16_t PKT_COMMENTARY = 0x0A08;
constexpr uint16_t PKT_SERVICE_LIST = 0x0C0A;
constexpr uint16_t PKT_LEFT_INFO = 0x0D04;
constexpr uint16_t PKT_PUSHED_NOTICE = 0x0906;
// Text-table function of the left information page request.
constexpr int LEFT_INFO_FUNCTION = 20054;

struct InfoAnswerHooks {
    // The information-service grade window (gets "PYM Comm Data" 0 with
    // the event of 0x0C0A and 0x0D04 answers).
    std::function<CWnd*()> gradeWindow;
    // The business container's window (gets the text tables by "TRAMSIG").
    std::function<CWnd*()> businessContainer;
    // The login's user number, sent back with the left information page.
    std::function<CString()> userNumber;
    // The commentary window takes a 0x0A08 answer.
    std::function<void(CQKChildFrame& frame, CommEvent* event)> commentary;
    // The information views take a 0x0502 answer.
    std::function<void(CQKChildFrame& frame, CommEvent* event)> infoPaths;
    // The pushed-notice pop-up takes a 0x0906 notice (length: bytes received).
    std::function<void(CommEvent* event, int length)> notice;
};
void SetInfoAnswerHooks(InfoAnswerHooks hooks);
// A report-information answer (a 0x0502 list whose tree line names
// "%s报表资讯路径"): its lines become the listed codes of the 雷 column and
// the quote board's page shows their marks. False for any other answer.
bool TakeReportInfoAnswer(const uint8_t* answer, int length);
// The business container's window while it lives, else NULL.
CWnd* GetBusinessContainer();

// The frame's handling of these answers; the length is the bytes
// received. Answers too short for what they announce are dropped with a
// run-log line.
void HandleInfoAnswer(CQKChildFrame& frame, CommEvent* event, int length);

// The text table of a 0x0C0A or 0x0D04 answer to the business container:
// "TRAMSIG" with wParam = text length + 8 and a block {int 35, int text
// length + 8, the text}. FALSE when there is no window or no text.
BOOL ForwardTextTable(const uint8_t* answer, int length);
// The request of the left information page: function 20054 for the user
// number and the page's version stamp, owned by the frame; its length, 0
// when it cannot be built.
int BuildLeftInfoRequest(const CString& userNumber, int stamp, uint32_t owner, std::vector<uint8_t>& out);
