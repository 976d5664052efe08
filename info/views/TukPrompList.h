#pragma once
// CTukPrompList: the list of the information notices the server pushed to
// the user (kept in "PrompList.dat" of his temporary folder), newest first.
// A double click opens the notice's information column in the forum page,
// or offers a grade upgrade when his grade does not cover the notice.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/controls/ListCtrl.h"
#include "controls/PymBaseDialog.h"

inline constexpr int IDD_PROMPT_LIST = 10293;
inline constexpr int IDC_PROMPT_LIST = 10427;
inline constexpr int kNoticeSize = 340;

using NoticeRecord = std::array<uint8_t, kNoticeSize>;

// Offsets of the notice record's fields the list reads.
namespace Notice {
inline constexpr int kSerial = 16;
inline constexpr int kPath = 20;    // 75 bytes
inline constexpr int kDate = 87;
inline constexpr int kTime = 91;
inline constexpr int kTitle = 95;   // 64 bytes
inline constexpr int kClass = 283;
}  // namespace Notice

// A notice's 32-bit field at the offset, and its GBK text field of the width.
int32_t NoticeInt(const NoticeRecord& record, int offset);
CString NoticeText(const NoticeRecord& record, int offset, int width);

// The notices of a ring file, newest first: slot LIST - 1 down to 0, then
// LISTCOUNT - 1 down to LIST; empty slots are skipped.
std::vector<NoticeRecord> ReadPromptRing(const CString& path);
// "YYYY年MM月DD日HH:MM:SS  " and the title.
CString NoticeLine(const NoticeRecord& record);
// "PrompList.dat" of the quote site's login account (category 2); empty
// when the account names no folder.
CString PromptListPath();
// The serial of the last notice taken or opened, program-wide: the index
// of the item the next information list selects (-1: none). The list reads
// it once and sets it back to -1.
int32_t& InfoIndexToOpenNext();

class CTukPrompList : public CPymBaseDialog {
public:
    explicit CTukPrompList(CWnd* parent = nullptr);
    ~CTukPrompList() override;

    int NoticeCount() const { return static_cast<int>(m_notices.size()); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnDoubleClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void Fill();
    void OpenNotice(const NoticeRecord& record);

    CListCtrl m_list;
    // The list's rows point at these; they live as long as the dialog and
    // are released once, with it.
    std::vector<NoticeRecord> m_notices;
};

// The status bar's information icon opens the list.
void InstallPromptList();
