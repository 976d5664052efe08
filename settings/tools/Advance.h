#pragma once
// CAdvance: 用户反馈, free text sent to the server as a suggestion, an
// opinion, a fault report or a connection problem. Each 提交 sends one
// feedback packet (0x0C14) and empties the text for the next; the dialog
// stays until 取消.

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"
#include "controls/PymBaseDialog.h"

constexpr uint16_t PKT_USER_FEEDBACK = 0x0C14;

// The packet of a text of `length` bytes (the NUL counted): the header
// with the length at +4 and the count of 8-byte units at +16, then the
// text padded to whole units. Empty for a length of 0 or less.
std::vector<uint8_t> BuildFeedbackPacket(uint16_t type, const char* text, int32_t length);

class CAdvance : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 1244;
    static constexpr int kText = 1004, kFirstType = 1000, kRetype = 1008;

    explicit CAdvance(CWnd* parent = nullptr);

    // The first line of every message: the program's version.
    CString m_header;

    // Sends the packet of the text through the active page frame's quote
    // channel; nothing without a page frame or for an empty text.
    static void SendFeedback(uint16_t type, const char* text, int32_t length);
    // The GBK text (NUL included) of the typed message as it is sent now.
    std::string FeedbackText() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnRetype();
    DECLARE_MESSAGE_MAP()
};

// The version text of the feedback header: the program file's own version
// record, without the tab and the three characters after it.
CString FeedbackHeaderText();
