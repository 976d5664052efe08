/*
 * Collects a typed message, wraps it in a feedback packet and sends it through the active page
 * frame. OnOK has FeedbackText compose the GBK text with header, type line and time stamp, and
 * passes it to SendFeedback, which has BuildFeedbackPacket lay out the bytes. The caller fills
 * m_header before the message is composed, or its first line stays empty.
 */
#include "settings/tools/Advance.h"

#include <cstring>
#include <ctime>

#include "frames/QKChildFrame.h"
#include "platform/base/TextEncoding.h"
#include "controls/ModuleInfo.h"
#include "pages/PageFrameBase.h"

namespace {

constexpr size_t kUnit = 8;
constexpr int kQuoteChannel = 1;
const char* const kTypeLines[] = {"我要建议\r\n", "我的意见\r\n", "报告BUG\r\n", "报告不能连接服务器\r\n"};

}  // namespace

std::vector<uint8_t> BuildFeedbackPacket(uint16_t type, const char* text, int32_t length)
{
    if (!text || length <= 0)
        return {};
    // Rounds up to whole units: 8 bytes need one unit and a 28-byte packet, 9 bytes need two and
    // 36 bytes. The zero-filled vector supplies the padding.
    const auto units = static_cast<size_t>((length - 1) / 8 + 1);
    std::vector<uint8_t> packet(20 + kUnit * units, 0);
    std::memcpy(packet.data(), &type, 2);
    std::memcpy(packet.data() + 4, &length, 4);
    const auto count = static_cast<int16_t>(units);
    std::memcpy(packet.data() + 16, &count, 2);
    std::memcpy(packet.data() + 20, text, static_cast<size_t>(length));
    return packet;
}

CString FeedbackHeaderText()
{
    CStringArray entries;
    if (!ReadProgramVersionRecord(&entries) || entries.GetSize() == 0)
        return CString();
    CString text = entries[0];
    // For example "A", a tab and "123B" become "AB"; a text without a tab is kept whole.
    if (const int tab = text.Find('\t'); tab >= 0)
        text.Delete(tab, 4);
    return text;
}

BEGIN_MESSAGE_MAP(CAdvance, CPymBaseDialog)
    ON_BN_CLICKED(kRetype, OnRetype)
END_MESSAGE_MAP()

CAdvance::CAdvance(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

BOOL CAdvance::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    CheckRadioButton(kFirstType, kFirstType + 3, kFirstType);
    return TRUE;
}

std::string CAdvance::FeedbackText() const
{
    int type = 0;
    // The radio buttons have consecutive ids, so the offset from kFirstType is also the index into
    // kTypeLines.
    for (int k = 0; k < 4; ++k)
        if (IsDlgButtonChecked(kFirstType + k))
            type = k;
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d-%H:%M:%S", &local);
    CString typed;
    GetDlgItemText(kText, typed);
    std::string text = Utf8ToGbk(std::string(m_header.GetString()) + "\r\n" + kTypeLines[type] + stamp + "\r\n" +
                                 typed.GetString() + "\r\n\r\n\r\n\r\n");
    // Added after the conversion so that size() counts the NUL, as the packet's length field
    // requires.
    text.push_back('\0');
    return text;
}

void CAdvance::SendFeedback(uint16_t type, const char* text, int32_t length)
{
    const std::vector<uint8_t> packet = BuildFeedbackPacket(type, text, length);
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    if (packet.empty() || !frame)
        return;
    frame->Send(packet.data(), static_cast<int>(packet.size()), 0, kQuoteChannel);
}

void CAdvance::OnOK()
{
    CWnd* edit = GetDlgItem(kText);
    CString typed;
    GetDlgItemText(kText, typed);
    // The base OnOK is not called, because it would close the dialog.
    if (!typed.IsEmpty()) {
        const std::string text = FeedbackText();
        SendFeedback(PKT_USER_FEEDBACK, text.data(), static_cast<int32_t>(text.size()));
        SetDlgItemText(kText, "");
    }
    if (edit)
        edit->SetFocus();
}

void CAdvance::OnRetype()
{
    SetDlgItemText(kText, "");
    if (CWnd* edit = GetDlgItem(kText))
        edit->SetFocus();
}
