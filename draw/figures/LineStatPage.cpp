/*
 * Builds a page of check box and edit rows from generated template text and moves the levels
 * between those controls and m_levels. The constructor registers the template before Construct
 * uses its number. OnInitDialog fills the rows, OnCommand keeps each edit in step with its box,
 * and OnKillActive and OnOK both read the edits back. PackedLevels uses m_levels alone and needs
 * no window.
 */
#include "draw/figures/LineStatPage.h"

#include <cstdlib>
#include <string>

#include "platform/controls/DialogTemplate.h"
#include "platform/controls/WinDialogs.h"
#include "platform/window/WinUser.h"

namespace {

// Twelve rows of a check box and an edit, in two columns of six.
std::string PageTemplate()
{
    std::string text = "DIALOG 205 0 0 210 118\nCAPTION \"直线状态\"\nFONT 9 \"宋体\"\nSTYLE WS_CHILD | WS_CAPTION\n";
    for (int row = 0; row < CLineStatPage::kRows; ++row) {
        const int x = row < 6 ? 12 : 110;
        // Row 7 is the second row of the right column: x 110, y 10 + 1 * 17 = 27.
        const int y = 10 + (row % 6) * 17;
        text += "CONTROL Button " + std::to_string(CLineStatPage::kFirstCheck + row) + " \"\" " +
                std::to_string(x) + " " + std::to_string(y + 1) + " 10 10 BS_AUTOCHECKBOX | WS_TABSTOP\n";
        text += "CONTROL Edit " + std::to_string(CLineStatPage::kFirstEdit + row) + " \"\" " +
                std::to_string(x + 14) + " " + std::to_string(y) + " 70 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP\n";
    }
    return text;
}

void RegisterTemplate()
{
    // Pages made later find the template already there and skip building and parsing the text.
    if (tidemark::controls::FindDialogTemplate(CLineStatPage::kTemplate))
        return;
    if (auto parsed = tidemark::controls::ParseDialogTemplate(PageTemplate()))
        tidemark::controls::RegisterDialogTemplate(std::move(*parsed));
}

}  // namespace

CLineStatPage::CLineStatPage()
{
    RegisterTemplate();
    Construct(kTemplate);
}

BOOL CLineStatPage::OnInitDialog()
{
    CPymPropertyPage::OnInitDialog();
    for (int row = 0; row < kRows; ++row) {
        const double level = m_levels[static_cast<size_t>(row)];
        const bool on = level > 0;
        ::CheckDlgButton(m_hWnd, kFirstCheck + row, on ? BST_CHECKED : BST_UNCHECKED);
        if (on) {
            CString text;
            // Six decimals are written, so 0.5 appears as 0.500000; this text is what ReadBack
            // parses.
            text.Format("%lf", level);
            ::SetDlgItemTextA(m_hWnd, kFirstEdit + row, text.GetString());
        }
        ::EnableWindow(::GetDlgItem(m_hWnd, kFirstEdit + row), on);
    }
    return TRUE;
}

BOOL CLineStatPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // Box and edit ids run in parallel, so box 1127 controls edit 1142.
    if (HIWORD(wParam) == BN_CLICKED && id >= kFirstCheck && id < kFirstCheck + kRows) {
        // A ticked row takes a level; an unticked one forgets it.
        HWND edit = ::GetDlgItem(m_hWnd, kFirstEdit + (id - kFirstCheck));
        const bool on = ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED;
        if (!on)
            ::SetWindowTextA(edit, "");
        ::EnableWindow(edit, on);
        if (on)
            ::SetFocus(edit);
        return TRUE;
    }
    return CPymPropertyPage::OnCommand(wParam, lParam);
}

void CLineStatPage::ReadBack()
{
    // Without a window there are no edits to read, and going on would set every level to 0.
    if (!m_hWnd)
        return;
    for (int row = 0; row < kRows; ++row) {
        char text[64] = {};
        ::GetDlgItemTextA(m_hWnd, kFirstEdit + row, text, sizeof text);
        // Text that is no number reads as 0 and so switches its row off.
        const double value = std::atof(text);
        // The check box is not consulted: unticking has already emptied the edit, and empty text
        // gives 0. Negative numbers become 0 as well.
        m_levels[static_cast<size_t>(row)] = value > 0 ? value : 0.0;
    }
}

BOOL CLineStatPage::OnKillActive()
{
    ReadBack();
    return CPymPropertyPage::OnKillActive();
}

void CLineStatPage::OnOK()
{
    ReadBack();
    CPymPropertyPage::OnOK();
}

std::array<double, CLineStatPage::kRows> CLineStatPage::PackedLevels() const
{
    // Starts as all zeros, which supplies the tail: 0, 2, 0, 3 packs to 2, 3 and then zeros. n
    // cannot pass the end, as each row adds at most one entry.
    std::array<double, kRows> packed{};
    size_t n = 0;
    for (double level : m_levels)
        if (level > 0)
            packed[n++] = level;
    return packed;
}
