/*
 * Runs one page dialog in four modes and leaves the result in m_page. OnInitDialog copies the
 * record to the controls and rebuilds the name combo for the mode; OnOK copies them back and
 * checks the name before it ends the dialog. When opening, the combo lists stored pages: choosing
 * one fills the key and description edits, and OnDelete closes, confirms and removes the chosen
 * page. In the other modes typing a name fills the key edit with its initials. A failed check
 * returns without EndDialog, so the user can correct the entry.
 */
#include "pages/PymDlgNewPage.h"

#include "core/PinyinTable.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/WinControls.h"
#include "pages/PageFrameBase.h"
#include "pages/PageSettings.h"
#include "pages/QKDoc.h"

namespace {

constexpr int kNameCombo = 10269;
constexpr int kHotKeyEdit = 10151;
constexpr int kDescriptionEdit = 10268;
constexpr int kNoSaveCheck = 10131;
constexpr int kNoResizeCheck = 10132;
constexpr int kFixedTabEdit = 10368;
constexpr int kDeleteButton = 3;

}  // namespace

BEGIN_MESSAGE_MAP(CPymDlgNewPage, CPymBaseDialog)
    ON_BN_CLICKED(kDeleteButton, OnDelete)
    ON_CBN_SELCHANGE(kNameCombo, OnNameSelChange)
    ON_CBN_EDITCHANGE(kNameCombo, OnNameEditChange)
END_MESSAGE_MAP()

CPymDlgNewPage::CPymDlgNewPage(CWnd* parent) : CPymBaseDialog(kTemplateId, parent) {}

BOOL CPymDlgNewPage::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    if (!m_strTitle.IsEmpty())
        SetWindowText(m_strTitle);
    // The check boxes work on these copies, so they must be set before UpdateData(FALSE) shows
    // them. OnOK writes them back only for new pages and properties, which leaves the record's
    // flags alone in the other modes.
    m_nNotOverwritable = m_page.m_nNotOverwritable;
    m_nNoResize = m_page.m_nNoResize;
    UpdateData(FALSE);

    // The combo is made again with the style of the mode.
    CRect rect;
    // The old combo's place is kept in client coordinates, which Create expects, and the old
    // window goes first because the new one takes the same id.
    if (CWnd* old = GetDlgItem(kNameCombo)) {
        old->GetWindowRect(&rect);
        ScreenToClient(&rect);
        old->DestroyWindow();
    }
    if (m_nMode == kNewPage || m_nMode == kOpen) {
        CRect window;
        GetWindowRect(&window);
        SetWindowPos(nullptr, 0, 0, window.Width(), 148, SWP_NOMOVE | SWP_NOZORDER);
    }
    // The low two bits choose the kind of combo: 1 is simple, 2 a drop-down, 3 a drop-down list.
    // Opening gets 3, so the user can choose a listed page but not type a name; the other three
    // modes get 1.
    DWORD style = 0x50202142;
    if (m_nMode == kNewPage || m_nMode == kProperties || m_nMode == kSaveAs)
        style = 0x50202141;
    else if (m_nMode == kOpen)
        style = 0x50202143;
    // A drop-down list gets room to open. A simple combo's list is always
    // there and would lie over the rows below the name (the key and
    // description edits could not be reached): it keeps one row, as high
    // as the key edit.
    if ((style & 0x3) == 0x1) {
        CRect row;
        if (CWnd* key = GetDlgItem(kHotKeyEdit)) {
            key->GetWindowRect(&row);
            rect.bottom = rect.top + row.Height();
        }
    } else if (m_nMode != kSaveAs) {
        rect.bottom += 300;
    }
    m_combo.Create(style, rect, this, kNameCombo);
    m_combo.SetFont(GetFont());

    if (m_nMode == kNewPage || m_nMode == kProperties)
        m_combo.SetWindowText(m_page.m_strName);
    // OnOK compares with this name, so a page that keeps its own name is not refused as a
    // duplicate.
    if (m_nMode == kProperties)
        m_strOldName = m_page.m_strName;
    if (m_nMode == kOpen) {
        SendDlgItemMessage(kHotKeyEdit, EM_SETREADONLY, TRUE, 0);
        SendDlgItemMessage(kDescriptionEdit, EM_SETREADONLY, TRUE, 0);
        CPageFrameBase* active = GetActivePageFrame();
        const CString own = active ? active->GetPageInfo().m_strName : CString();
        CStringArray names;
        GetPageSettings().GetSectionNames(names);
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            PageInfo page;
            if (GetPageSettings().ReadPage(names[i], &page) == 0 || !page.m_nShowInMainMenu)
                continue;
            if (!own.IsEmpty() && names[i].CompareNoCase(own) == 0)
                continue;
            m_combo.AddString(names[i]);
        }
        if (m_combo.GetCount() == 0) {
            GetDlgItem(IDOK)->EnableWindow(FALSE);
        } else {
            // SetCurSel sends no selection notice, so the handler is called by hand to fill the
            // two edits.
            m_combo.SetCurSel(0);
            OnNameSelChange();
            GetDlgItem(kDeleteButton)->ShowWindow(SW_SHOW);
        }
    }
    m_combo.SetFocus();
    m_combo.SetEditSel(0, -1);
    SendDlgItemMessage(kHotKeyEdit, EM_LIMITTEXT, 6, 0);
    // FALSE tells the dialog manager that the focus has already been set.
    return FALSE;
}

void CPymDlgNewPage::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kHotKeyEdit, m_page.m_strHotKey);
    DDX_Text(pDX, kDescriptionEdit, m_page.m_strDescription);
    // For save-as and open these three stay out of the exchange, so m_page keeps the caller's
    // values for them.
    if (m_nMode == kNewPage || m_nMode == kProperties) {
        DDX_Check(pDX, kNoSaveCheck, m_nNotOverwritable);
        DDX_Check(pDX, kNoResizeCheck, m_nNoResize);
        DDX_Text(pDX, kFixedTabEdit, m_page.m_strFixedTabName);
    }
}

void CPymDlgNewPage::Warn(const CString& text, int focusId)
{
    ::MessageBoxA(m_hWnd, text, "提示", MB_OK | MB_ICONWARNING);
    if (CWnd* item = GetDlgItem(focusId))
        item->SetFocus();
}

void CPymDlgNewPage::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_nMode == kNewPage || m_nMode == kProperties) {
        m_page.m_nNotOverwritable = m_nNotOverwritable;
        m_page.m_nNoResize = m_nNoResize;
    }
    CString name;
    m_combo.GetWindowText(name);
    m_page.m_strName = name;
    if (m_nMode == kOpen) {
        EndDialog(IDOK);
        return;
    }
    if (name.IsEmpty()) {
        Warn("页面名称不能为空，请输入。", kNameCombo);
        return;
    }
    if (name.FindOneOf(kBadPageNameChars) >= 0) {
        Warn("页面名称不能包含下列任何字符之一:\r\\/:*\"<>|", kNameCombo);
        return;
    }
    if (m_page.m_strHotKey.IsEmpty()) {
        Warn("键盘精灵不能为空，请输入。", kHotKeyEdit);
        return;
    }
    CString listing;
    if (IsSystemPageName(name, &listing)) {
        CString text;
        text.Format("\r\n1、抱歉！\"%s\"是系统页面名称，请换一个名称。\r\n\r\n2、%s", name.GetString(), listing.GetString());
        Warn(text, kNameCombo);
        return;
    }
    if (m_nMode == kProperties) {
        PageInfo existing;
        // A change of case alone passes: with the old name Main, main compares equal and ReadPage
        // is not asked.
        if (name.CompareNoCase(m_strOldName) != 0 && GetPageSettings().ReadPage(name, &existing) != 0) {
            CString text;
            text.Format("页面 [%s] 已经存在,请换个名称。", name.GetString());
            AfxMessageBox(text);
            return;
        }
        EndDialog(IDOK);
        return;
    }
    // New and saved-as pages are tested against the open frames. Properties returned above, since
    // the page being edited may itself be open.
    if (CPageFrameBase::FindFrameByPageName(name)) {
        Warn("该页面已经打开,无法产生", kNameCombo);
        return;
    }
    EndDialog(IDOK);
}

void CPymDlgNewPage::ShowPageFields(const char* name)
{
    PageInfo page;
    if (GetPageSettings().ReadPage(name, &page) != 1)
        return;
    SetDlgItemText(kHotKeyEdit, page.m_strHotKey);
    SetDlgItemText(kDescriptionEdit, page.m_strDescription);
}

void CPymDlgNewPage::OnNameSelChange()
{
    const int selected = m_combo.GetCurSel();
    if (selected < 0)
        return;
    CString name;
    m_combo.GetLBText(selected, name);
    ShowPageFields(name);
}

// Follows typing in the name: the key edit is overwritten at each change, and cleared when the
// name is empty because initials starts as zeros. A drop-down list sends no such notice, so
// opening a page does not come here.
void CPymDlgNewPage::OnNameEditChange()
{
    CString name;
    m_combo.GetWindowText(name);
    char initials[16] = {};
    if (!name.IsEmpty())
        BuildPinyinInitials(Utf8ToGbk(name.GetString()).c_str(), initials, sizeof(initials));
    SetDlgItemText(kHotKeyEdit, initials);
}

bool CPymDlgNewPage::ClosePageForDelete(const CString& name)
{
    CPageFrameBase* frame = CPageFrameBase::FindFrameByPageName(name);
    if (!frame)
        return true;
    if (!CPageFrameBase::IsMultiFrame()) {
        AfxMessageBox("当前页面不能删除!");
        return false;
    }
    // The record is copied because kSaveAndClose may destroy the frame that holds it. The document
    // can delete itself in the same call, so doc is not used afterwards.
    const PageInfo info = frame->GetPageInfo();
    if (!info.m_strName.IsEmpty() && !info.m_nNotOverwritable)
        GetPageSettings().WritePageBasics(&info, FALSE);
    if (auto* doc = DYNAMIC_DOWNCAST(CQKDoc, frame->GetPageDocument()))
        doc->SavePage(&info, CQKDoc::kSaveAndClose);
    return true;
}

void CPymDlgNewPage::OnDelete()
{
    const int selected = m_combo.GetCurSel();
    if (selected < 0)
        return;
    CString name;
    m_combo.GetLBText(selected, name);
    if (!ClosePageForDelete(name))
        return;
    CString question;
    question.Format("您确定删除页面\"%s\"吗？", name.GetString());
    if (::MessageBoxA(m_hWnd, question, "提示", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES)
        return;
    PageInfo page;
    const int read = GetPageSettings().ReadPage(name, &page);
    if (page.m_nNotOverwritable) {
        AfxMessageBox("系统页面，不能删除!");
        return;
    }
    // The deleted page's key no longer opens anything.
    if (read == 1)
        GetPageSettings().RegisterPageHotKeys(&page, TRUE);
    if (!GetPageSettings().DeletePageByName(name))
        return;
    // The row goes only after the stored page is gone, so a failed deletion leaves the list as it
    // was.
    m_combo.DeleteString(static_cast<UINT>(selected));
    if (m_combo.GetCount() == 0) {
        m_combo.Invalidate();
        GetDlgItem(kDeleteButton)->EnableWindow(FALSE);
        GetDlgItem(IDOK)->EnableWindow(FALSE);
        SetDlgItemText(kHotKeyEdit, "");
        SetDlgItemText(kDescriptionEdit, "");
    } else {
        // Index 0 exists here because the count is not zero; choosing it also replaces the deleted
        // page's key and description.
        m_combo.SetCurSel(0);
        OnNameSelChange();
    }
}
