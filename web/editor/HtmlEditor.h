#pragma once
// CHtmlEditor: the WYSIWYG editor in which information items are written.
// An editing HTML view placed over a dialog's placeholder control, with a
// plain source pane (a rich edit) beside it that shows the HTML text in
// source view. It tells its notify window about its state with
// WM_IDLEUPDATECMDUI (wParam a code below) and is driven by the formatting
// tool bar; the document is reached through its CHtmlDocument.

#include "platform/gdi/GdiObject.h"
#include "platform/web/HtmlEditView.h"
#include "web/editor/HtmlDocument.h"

// Notification codes (wParam of WM_IDLEUPDATECMDUI to the notify window).
constexpr WPARAM kEditorFirstLoaded = 5000;   // sent, once
constexpr WPARAM kEditorUpdateUi = 5001;      // posted
constexpr WPARAM kEditorLostFocus = 5002;     // sent
constexpr WPARAM kEditorCleaned = 5003;       // sent
constexpr WPARAM kEditorLoaded = 5004;        // posted
// Edit modes.
constexpr int kEditModeBrowse = 2126;
constexpr int kEditModeDesign = 2127;
constexpr int kEditModeSource = 2139;
// The pixel font size command of CHtmlDocument::Exec.
constexpr UINT kPixelFontSizeCommand = 5005;

class CHtmlEditor;

// The rich edit child that shows the HTML text in source view.
class CSourceEditWnd : public CWnd {
public:
    ~CSourceEditWnd() override;
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

private:
    HMODULE m_richEdit20 = nullptr;
    HMODULE m_richEdit10 = nullptr;
};

// The browser's rendering surface (the window its page is drawn in), taken
// over by the editor: no context menu in design mode, the lost focus told
// (5002), and a paste through the surface's own command cleaned once it
// has settled. Every message goes on to the surface's own procedure.
class CEditSurfaceWnd {
public:
    CEditSurfaceWnd() = default;
    ~CEditSurfaceWnd();
    CEditSurfaceWnd(const CEditSurfaceWnd&) = delete;
    CEditSurfaceWnd& operator=(const CEditSurfaceWnd&) = delete;

    // Takes the window over for the editor; FALSE when it cannot.
    BOOL Attach(HWND surface, CHtmlEditor* editor);
    // Gives the window its own procedure back.
    void Detach();
    HWND GetSafeHwnd() const { return m_hWnd; }

private:
    static LRESULT CALLBACK SurfaceProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    WNDPROC m_previous = nullptr;
    CHtmlEditor* m_editor = nullptr;
};

class CHtmlEditor : public CHtmlEditView {
    DECLARE_DYNCREATE(CHtmlEditor)
public:
    CHtmlEditor();
    ~CHtmlEditor() override;

    BOOL CreateEditor(CWnd* placeholder, CWnd* notify, CWnd* parent, BOOL bodyOnly, BOOL themed, BOOL designMode);
    CHtmlDocument* GetDocument() { return &m_document; }
    virtual BOOL IsReady();
    void SetMode(BOOL sourceView, BOOL designMode);
    int GetEditMode();
    DWORD QueryCommandState(UINT command);
    BOOL ExecCommand(UINT command, const VARIANT& argument, BOOL showUi);
    BOOL QueryCommandValue(UINT command, CString& value);
    void Copy();
    void SaveToFile();
    void MovePanes(int x, int y, int width, int height, UINT flags);
    void ShowPanes(BOOL visible);
    void LoadStartDocument();

    // Marks the document for a clean-up once it has settled (after a load or a paste).
    void ScheduleCleanup();
    CWnd* GetNotifyWindow() const { return m_notify; }
    CWnd* GetParentWindow() const { return m_parent; }
    CSourceEditWnd& GetSourcePane() { return m_source; }
    CEditSurfaceWnd& GetSurface() { return m_surface; }
    int GetInstance() const { return m_instance; }
    BOOL IsSourceView() const { return m_sourceView; }

    void OnNavigateComplete2(LPCSTR strURL) override;
    // The editing surface's keys in design mode (Control+H, N, O, R, S, T, X, Y, Z and space).
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnCommandStateChange(long nCommand, BOOL bEnable) override;

    // The file Control+S and the tool bar's save write, in the HTML folder.
    static constexpr const char* kSaveFile = "DhtmlEdit.htm";

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Owned by its host, which deletes it.
    void PostNcDestroy() override {}
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void LoadPoll();
    void AttachDocument();
    // Design mode, the start document and the editing options, once the
    // first document answers.
    void FirstNavigation();
    void Notify(WPARAM code, bool post);
    UINT TimerId() const { return static_cast<UINT>(m_instance + 5006); }
    friend class CEditSurfaceWnd;

    BOOL m_sourceView = FALSE;
    BOOL m_visible = TRUE;
    CHtmlDocument m_document;
    CEditSurfaceWnd m_surface;
    CSourceEditWnd m_source;
    CHtmlEditor* m_self = nullptr;
    CWnd* m_notify = nullptr;
    CWnd* m_placeholder = nullptr;
    BOOL m_bodyOnly = FALSE;
    BOOL m_ready = FALSE;
    BOOL m_cleanupPending = FALSE;
    BOOL m_firstNavigationDone = FALSE;
    BOOL m_themed = FALSE;
    CWnd* m_parent = nullptr;
    BOOL m_designMode = TRUE;
    int m_instance = 0;
    CFont m_font;
};

// Writes the browser settings an editor relies on (ignored when they fail).
void ApplyBrowserSettings();
