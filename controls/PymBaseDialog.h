#pragma once
// CPymBaseDialog: the base of every dialog of the program. On top of the
// class library's dialog it skins the plain push buttons, shows the dialog
// growing from its centre on its first show (through its own modal loop),
// lets modeless instances delete themselves and clear their owner's
// pointer, draws a caption help button whose click shows the dialog's text
// from HelpID.cfg in the data tip, answers "Open DataTip" with the dialog's
// help key, runs an optional accelerator table and swallows F1.

#include "platform/controls/Dialog.h"
#include "controls/SkinButtonMap.h"

class CPymBaseDialog : public CDialog {
    DECLARE_DYNAMIC(CPymBaseDialog)
public:
    // Show states.
    static constexpr BYTE kShowNormal = 0;
    static constexpr BYTE kCloseRequested = 1;
    static constexpr BYTE kNoAnimation = 2;

    CPymBaseDialog();  // for dialogs that give their template to Create later
    CPymBaseDialog(UINT templateId, CWnd* parent);
    ~CPymBaseDialog() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void PostNcDestroy() override;
    BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr) override;
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override;
    BOOL CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr) override;
    BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr,
                        void* lpDialogInit = nullptr) override;
    // The class library's modal run with the own modal loop: the modal
    // result, -1 when the template cannot be loaded.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;

    // A subclass that lives modelessly creates its window and shows it with
    // AnimatedShowWindow(SW_SHOW); the base makes nothing.
    virtual BOOL CreateModeless();
    virtual BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    virtual void OnHelpButton();
    virtual UINT OnNcHitTest(CPoint point);
    virtual void OnNcLButtonDown(UINT nHitTest, CPoint point);
    virtual void OnBeforeSelfDelete();
    virtual void OnBeforeCancel();
    // Opens (no window yet: modal run), shows (1 to 5), hides (0, 6) or ends
    // (18 as Cancel, 273 as OK) the dialog.
    virtual int ShowDialog(int kind);
    // Clears every window flag and wakes the loop so it ends.
    virtual void AbortModalLoop();

    BOOL AnimatedShowWindow(int nCmdShow);
    int RunOwnModalLoop(DWORD dwFlags);
    afx_msg LRESULT OnOpenDataTip(WPARAM wParam, LPARAM lParam);

    // "%s-%i": the program module's short file name and the template id.
    CString GetHelpKey() const;
    UINT GetHelpId() const { return m_helpId; }
    BYTE GetShowState() const { return m_showState; }
    const SkinButtonMap& GetSkinMap() const { return m_skinMap; }

    // Makes the instance modeless: the owner's variable holding the pointer
    // to it is cleared when the dialog's window is gone, and the dialog
    // deletes itself.
    template <class T>
    void SetOwnerLink(T** ownerVariable)
    {
        m_ownerLink = reinterpret_cast<void**>(ownerVariable);
    }

    // The band of the window, measured from its right edge, in which a
    // caption click is a help click (left edge included).
    static constexpr int kHelpBandFar = 74;
    static constexpr int kHelpBandNear = 58;

protected:
    void OnOK() override;
    void OnCancel() override;
    // The modal loop of CDialog::DoModal runs through the own loop.
    int RunModalLoop(DWORD dwFlags = 0) override { return RunOwnModalLoop(dwFlags); }

    afx_msg void OnNcPaint();
    afx_msg BOOL OnNcActivate(BOOL bActive);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    HACCEL m_hAccelTable = nullptr;
    BYTE m_showState = kShowNormal;
    void** m_ownerLink = nullptr;
    SkinButtonMap m_skinMap;

    // Draws the caption help button when the dialog asks for one
    // (system menu, both boxes and context help).
    void DrawCaptionHelpButton();

private:
    UINT m_helpId = 0;
    bool OwnerHoldsInstance() const { return m_ownerLink && *m_ownerLink; }
    void FirstShow();
};

// Binds a control object to the dialog item, as DDX_Control does; a shade
// button is attached with its own subclassing (owner-drawn).
void DDX_PymControl(CDataExchange* pDX, int nIDC, CWnd& rControl);

namespace tidemark::ui {

// The number of the registered message "Open DataTip".
UINT OpenDataTipMessage();
// The short file name of the program module, computed once.
const CString& ModuleShortName();
// Whether the point (screen) lies in the caption help band of the window rectangle.
bool InHelpBand(const RECT& windowRect, POINT point);
// The help text of a bracketed key from HelpID.cfg in the settings folder.
CString ReadHelpText(const CString& bracketedKey);
// Shows the caption help text at the point, pinned, owned by the main window.
void ShowCaptionHelp(POINT point, const CString& text);

}  // namespace tidemark::ui
