#pragma once
// CDlgKYZiXunInfo: the information service's columns. In mode 1 it
// introduces the columns, in mode 2 the user books an appointment offer, in
// mode 3 he sends feedback on a column with his contact data. The tree of
// columns or offers comes from the service; the dialog takes the answers as
// a data window of the page frames while it is open.

#include <deque>
#include <map>

#include "info/InfoServiceRequest.h"
#include "platform/controls/TreeCtrl.h"
#include "controls/PymBaseDialog.h"
#include "controls/Text.h"

struct CommEvent;
struct ServiceAnswer;

inline constexpr int IDD_INFO_COLUMNS = 10290;
// The page frames' command that opens the dialog for an appointment.
inline constexpr UINT INFO_APPOINTMENT_COMMAND = 30277;

class CDlgKYZiXunInfo : public CPymBaseDialog {
public:
    enum Mode { kIntroduction = 1, kAppointment = 2, kFeedback = 3 };

    explicit CDlgKYZiXunInfo(CWnd* parent = nullptr);
    ~CDlgKYZiXunInfo() override;

    // Set by the opener before the dialog runs.
    int m_nMode = kIntroduction;
    int m_nPreselectNumber = -1;
    CString m_strPreselectName;

    // The requester's identity in the bodies and the packets' owner key.
    uint32_t OwnerKey() const;
    // Asks the service for the mode's list again (刷新).
    void Refresh();
    // Takes one answer's frame (what the data-window route hands over).
    void TakeAnswer(const ServiceAnswer& answer);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnRefresh();
    afx_msg void OnSelChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnTreeClick(NMHDR* header, LRESULT* result);
    afx_msg void OnMainEditFocus();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    struct MessageRecord {
        CString text;
        CString caption;
        UINT icon = 0;
    };

    void SetupMode();
    void LoadColumnHelp();
    void ShowMessage(const CString& text);
    void ShowStatus(const CString& text, COLORREF colour);
    bool Send(const CString& text, int function);
    void FillColumns();
    void InsertColumnChildren(HTREEITEM parent, int row);
    void FillAppointments();
    void Preselect();
    HTREEITEM FindItem(HTREEITEM first, bool byNumber) const;
    void SendAppointment();
    void SendFeedback();
    bool Require(bool valid, const char* message, int focusId);

    CTreeCtrl m_tree;
    CText m_mainEdit;
    CText m_helpEdit;
    ServiceColumnsRequest m_columns;
    AppointmentKindsRequest m_appointments;
    AppointmentRequest m_appointment;
    FeedbackRequest m_feedback;
    // Messages wait here for their turn: each posted message shows the oldest.
    std::deque<MessageRecord> m_messages;
    std::map<int, CString> m_descriptions;
    bool m_clearOnFocus = false;
    bool m_registered = false;
};

// A telephone number: not empty, at least `minimum` long when that is
// positive, only digits, blanks and "-"; a mobile number (fixedLine false)
// begins with 13, 14, 15, 17, 18 or 19.
bool IsValidPhoneNumber(const CString& text, int minimum, bool fixedLine);
// An e-mail address: not empty (and shorter than `maximum` when positive),
// at least two characters before its one "@", and a "." after it.
bool IsValidEmail(const CString& text, int maximum);

// The appointment dialog over the main window (the page frames' 30277 and
// the browser's appointment links), with the offer to preselect or -1.
void RunAppointmentDialog(int preselectNumber);
