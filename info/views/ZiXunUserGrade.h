#pragma once
// CZiXunUserGrade: the wizard in which an information-service user applies
// for a higher service grade. It asks the service for the grade table, the
// services each grade opens and the highest grade the user may apply for,
// shows them page by page, and sends the application. It takes the
// service's answers as a data window of the page frames while it is open.

#include <cstdint>
#include <functional>
#include <map>

#include "info/InfoServiceRequest.h"
#include "info/ServiceGradeTables.h"
#include "platform/controls/ListCtrl.h"
#include "controls/PymBaseDialog.h"

struct CommEvent;

inline constexpr int IDD_USER_GRADE = 10271;
inline constexpr UINT WM_GRADE_WIZARD_MESSAGE = WM_USER + 1000;

class CZiXunUserGrade : public CPymBaseDialog {
public:
    explicit CZiXunUserGrade(CWnd* parent = nullptr);
    ~CZiXunUserGrade() override;

    // The modal run; every caller passes no object and mode 0.
    INT_PTR DoModalFor(void* caller, int mode);

    // The requester's identity in the bodies and the packets' owner key.
    uint32_t OwnerKey() const;
    int Step() const { return m_step; }
    const CMapIntToTextItem& Grades() const { return m_grades; }
    const CMapIntToTextItem& Services() const { return m_services; }
    const TextGrid& ServiceGrid() const { return m_serviceGrid; }
    const std::map<CString, CString>& ReadableServices() const { return m_readable; }

    // A message code (1 show and end, 3 the same with another icon, 4 the
    // introduction once both tables are in, 5 the highest-grade request),
    // sent or posted to the dialog itself.
    void ShowWizardMessage(const CString& text, bool send, int code);
    void SendHighestGradeRequest(double value);
    void RequestGradeTable();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWizardMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnContainerMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnNext();
    afx_msg void OnPrevious();
    afx_msg void OnLeave();
    afx_msg void OnUpdateInfo();
    afx_msg void OnRelogin();
    afx_msg void OnAutoPrompt();
    afx_msg void OnMethodChanged();
    afx_msg void OnGradeSelected();
    afx_msg void OnTableClick(NMHDR* header, LRESULT* result);
    afx_msg void OnServiceTableClick(NMHDR* header, LRESULT* result);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void Send(const CString& text, int function);
    void AskForHighestGrade();
    void HideWizardControls();
    int ShowStep();
    void ShowMethodPage();
    int ApplyForGrade();
    void OnTableRow(int listId, int row, int column);
    void HandleAnswer(const uint8_t* data, int length);
    void TakeGradeTable();
    void TakeServices();
    void TakeHighestGrade(const InfoServiceRequest& answer);
    void SelectGradeByName(const CString& name);
    int WidthOfA();

    struct MessageRecord {
        CString text;
        CString caption;
        UINT icon = 0;
    };

    int m_step = -1;
    int m_method = -1;
    int m_gradePosition = -1;
    int m_period = -1;
    int m_gradeTableState = 0;
    int m_highestGradeState = 0;
    CString m_userNumber;
    CString m_department;
    CString m_caption;
    GradeTableRequest m_gradeTable;
    GradeServicesRequest m_servicesAnswer;
    GradeApplicationRequest m_application;
    CMapIntToTextItem m_grades;
    CMapIntToTextItem m_services;
    TextGrid m_commissionGrid;
    TextGrid m_feeGrid;
    TextGrid m_serviceGrid;
    std::map<CString, CString> m_readable;
    CString m_chosenGrade;
    MessageRecord m_message;
    CListCtrl m_feeList;
    bool m_registered = false;
    // The business container's peer values, given back when the wizard ends.
    void* m_savedPeer = nullptr;
    HWND m_savedPeerWindow = nullptr;
    bool m_timerRunning = false;
};

// A grade answer's frame after the packet head: an optional "2003" block
// (whose length may disagree: the wizard warns and goes on), the service
// frame and body heads with their check value. The function, the return
// code, the body for the answer's parser and, for a verification or a
// refusal, the server's message.
struct GradeAnswerFrame {
    int function = 0;
    int32_t code = 0;
    const uint8_t* body = nullptr;
    int bodyLength = 0;
    CString message;
    bool lengthMismatch = false;
};
bool ReadGradeAnswerFrame(const uint8_t* data, int length, GradeAnswerFrame& frame);

// The program-wide department and current grade number the wizard copies
// from the information-service user at its start.
int& GradeWizardDepartment();
int& GradeWizardCurrentGrade();

// Whether the wizard asks the business container (when bound with a
// window) for the user's average daily assets before it asks the service
// for his highest grade: on (1) in the program, else -2.
int& GradeContainerQuery();

// Runs the wizard over the main window; the page frames call it for their
// grade notices.
void RunGradeWizard(int mode);
// The page frames' grade notices open the wizard.
void InstallGradeWizard();

// The grade's agreement, which the user reads and accepts before the
// application leaves: IDOK when accepted. The tools' agreement dialog,
// installed at start-up; without it nothing is accepted.
using GradeAgreementPrompt = std::function<int(CWnd* parent, const CString& caption, const CString& text)>;
void SetGradeAgreementPrompt(GradeAgreementPrompt prompt);
