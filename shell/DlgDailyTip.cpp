/*
 * Takes one tip from the tips file at construction and another at each press of the next button,
 * and paints the area the tip stands in. The constructor opens the file and loads a tip before
 * there is any window; DoDataExchange later carries the texts to the controls. LoadNextTip saves
 * the file position after its read, which is where the next dialog resumes. The subclassed frame
 * control passes its painting back to PaintTipArea, and OnCtlColor gives the text controls a
 * matching white background.
 */
#include "shell/DlgDailyTip.h"

#include <array>

#include "core/ControlPaintTools.h"
#include "core/FolderTable.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/MessageBox.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/WinApp.h"

IMPLEMENT_DYNAMIC(CDlgDailyTip, CPymBaseDialog)

BEGIN_MESSAGE_MAP(CDlgDailyTip, CPymBaseDialog)
    ON_BN_CLICKED(CDlgDailyTip::IDC_NEXT_TIP, OnNextTip)
    ON_WM_CTLCOLOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDailyTipFrame, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CDailyTipFrame::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    m_owner->PaintTipArea(&dc, client, m_hWnd);
}

namespace {

constexpr const char* kSection = "Tip";
constexpr const char* kStartUp = "StartUp";
constexpr const char* kFilePos = "FilePos";
constexpr const char* kTimeStamp = "TimeStamp";
constexpr const char* kTipsFile = "tips.txt";
constexpr const char* kDefaultHeading = "您是否知道...";

CWinApp* App() { return AfxGetApp(); }

// Without an application object the fallback is returned, and WriteProfileInt does nothing.
int ProfileInt(const char* key, int fallback)
{
    return App() ? static_cast<int>(App()->GetProfileInt(kSection, key, fallback)) : fallback;
}

void WriteProfileInt(const char* key, int value)
{
    if (App())
        App()->WriteProfileInt(kSection, key, value);
}

CString TrimLeadingBlanks(CString text)
{
    text.TrimLeft();
    return text;
}

}  // namespace

CString CDlgDailyTip::FormatTimeStamp(const CTime& time)
{
    // English names whatever the locale, as the profile has always kept them.
    static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    CString text;
    // CTime counts weekdays from 1 for Sunday and months from 1 for January, hence the minus 1 for
    // both tables.
    text.Format("%s %s %02d %02d:%02d:%02d %d", kDays[static_cast<size_t>(time.GetDayOfWeek() - 1)],
                kMonths[static_cast<size_t>(time.GetMonth() - 1)], time.GetDay(), time.GetHour(), time.GetMinute(),
                time.GetSecond(), time.GetYear());
    return text;
}

// "A", TAB, "B", TAB, "C" gives body A, heading B and footer C. With no TAB the heading stays the
// default; "A", TAB, "B" leaves the footer empty; "A", TAB, TAB, "C" keeps the default heading,
// because the second TAB is found at position 0.
void CDlgDailyTip::SplitTipLine(const CString& line, CString* body, CString* heading, CString* footer)
{
    *heading = kDefaultHeading;
    footer->Empty();
    const int tab = line.Find('\t');
    if (tab < 0) {
        *body = line;
        return;
    }
    *body = line.Left(tab);
    const CString rest = line.Mid(tab + 1);
    const int second = rest.Find('\t');
    if (rest.IsEmpty() || second < 0) {
        *heading = rest;
        return;
    }
    if (second > 0)
        *heading = rest.Left(second);
    CString tail = TrimLeadingBlanks(rest.Mid(second + 1));
    tail.TrimLeft('\t');
    *footer = TrimLeadingBlanks(tail);
}

CDlgDailyTip::CDlgDailyTip(CWnd* parent) : CPymBaseDialog(IDD, parent)
{
    // The profile value is inverted: 0, or no value at all, means show at startup. OnOK writes it
    // the same way round.
    m_bStartup = ProfileInt(kStartUp, 0) == 0;
    int position = ProfileInt(kFilePos, 0);
    const CString path = GetFolderPath(FOLDER_SETTING) + kTipsFile;
    // The tips are only read here.
    m_fileOpen = m_file.Open(path.GetString(), CFile::modeRead | CFile::shareDenyNone | CFile::typeText) != FALSE;
    if (!m_fileOpen) {
        m_strHeading = "Oops!";
        m_strBody = "文件不存在！";
        m_strFooter.Empty();
        return;
    }
    CFileStatus status;
    const CString stamp = m_file.GetStatus(status) ? FormatTimeStamp(status.m_ctime) : CString();
    const CString kept = App() ? App()->GetProfileString(kSection, kTimeStamp, "") : CString();
    // A stamp unlike the kept one means the file was replaced, so the saved position no longer
    // fits and reading starts from the first tip.
    if (stamp != kept) {
        if (App())
            App()->WriteProfileString(kSection, kTimeStamp, stamp.GetString());
        position = 0;
    }
    // A saved position may be negative or lie past the end of a shorter file; both fall back to
    // the start.
    if (position < 0 || static_cast<ULONGLONG>(position) > m_file.GetLength())
        position = 0;
    m_file.Seek(position, CFile::begin);
    LoadNextTip();
}

CDlgDailyTip::~CDlgDailyTip()
{
    if (m_fileOpen)
        m_file.Close();
}

void CDlgDailyTip::LoadNextTip()
{
    // The test for an empty file keeps the loop below from running for ever, since ReadString
    // would fail again after every return to the start.
    if (!m_fileOpen || m_file.GetLength() == 0)
        return;
    CString line;
    while (!m_file.ReadString(line)) {
        // At the end: back to the first tip.
        if (m_file.Seek(0, CFile::begin) != 0)
            AfxMessageBox("读取每日一贴文件时发生错误！", MB_ICONWARNING);
    }
    m_line = line;
    // The position is now just after the line read, so the next dialog goes on with the following
    // tip even if this one is cancelled.
    WriteProfileInt(kFilePos, static_cast<int>(m_file.GetPosition()));
    SplitTipLine(line, &m_strBody, &m_strHeading, &m_strFooter);
}

void CDlgDailyTip::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_SHOW_AT_STARTUP, m_bStartup);
    DDX_Text(pDX, IDC_BODY, m_strBody);
    DDX_Text(pDX, IDC_FOOTER, m_strFooter);
    DDX_Text(pDX, IDC_HEADING, m_strHeading);
}

BOOL CDlgDailyTip::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // The tip area is drawn over the frame control, which lies above the dialog's own face.
    m_frame.SubclassDlgItem(IDC_TIP_FRAME, this);
    if (!m_fileOpen)
        if (CWnd* next = GetDlgItem(IDC_NEXT_TIP))
            next->EnableWindow(FALSE);
    if (CWnd* more = GetDlgItem(IDC_MORE))
        more->EnableWindow(FALSE);
    m_headingFont.reset(CreateFontEx("宋体", 12, 0));
    if (m_headingFont)
        if (CWnd* heading = GetDlgItem(IDC_HEADING))
            heading->SetFont(m_headingFont.get());
    return TRUE;
}

void CDlgDailyTip::OnNextTip()
{
    // Reads the check box first; otherwise UpdateData(FALSE) below would put back its old state
    // and lose the user's click.
    UpdateData(TRUE);
    LoadNextTip();
    if (CWnd* more = GetDlgItem(IDC_MORE))
        more->EnableWindow(FALSE);
    UpdateData(FALSE);
}

void CDlgDailyTip::OnOK()
{
    UpdateData(TRUE);
    WriteProfileInt(kStartUp, m_bStartup ? 0 : 1);
    CPymBaseDialog::OnOK();
}

HBRUSH CDlgDailyTip::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    const int id = pWnd ? pWnd->GetDlgCtrlID() : 0;
    // The stock brush belongs to the system and is not deleted.
    if (id == IDC_BODY || id == IDC_FOOTER || id == IDC_HEADING)
        return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    return CPymBaseDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

// Paints from back to front: the face colour, the etched edge, the white area 6 pixels inside it,
// the shadow strip and last the picture. Without the placeholder control or the bitmap, the plain
// white area is left.
void CDlgDailyTip::PaintTipArea(CDC* pDC, const CRect& frameClient, HWND frame)
{
    pDC->FillSolidRect(&frameClient, ::GetSysColor(COLOR_BTNFACE));
    CRect edge = frameClient;
    pDC->DrawEdge(&edge, EDGE_ETCHED, BF_RECT);
    CRect white = frameClient;
    white.DeflateRect(6, 6);
    pDC->FillSolidRect(&white, RGB(255, 255, 255));

    CWnd* place = GetDlgItem(IDC_PICTURE);
    CBitmap picture;
    if (!place || !picture.LoadBitmap(IDB_PICTURE))
        return;
    BITMAP info{};
    picture.GetBitmap(&info);
    CRect pictureRect;
    // Only the placeholder's top left corner counts; the size comes from the bitmap.
    place->GetWindowRect(&pictureRect);
    ::ScreenToClient(frame, reinterpret_cast<POINT*>(&pictureRect.left));
    ::ScreenToClient(frame, reinterpret_cast<POINT*>(&pictureRect.right));
    pictureRect.right = pictureRect.left + info.bmWidth;
    pictureRect.bottom = pictureRect.top + info.bmHeight;
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    pDC->FillSolidRect(CRect(white.left, white.top, pictureRect.right, white.bottom), shadow);

    // The picture's white background takes the strip's colour.
    CDC memory;
    memory.CreateCompatibleDC(pDC);
    CBitmap* old = memory.SelectObject(&picture);
    CBrush brush(shadow);
    CBrush* oldBrush = memory.SelectObject(&brush);
    // The fill spreads from the corner pixel over connected white only, so white enclosed by the
    // drawing stays white.
    memory.ExtFloodFill(0, 0, RGB(255, 255, 255), FLOODFILLSURFACE);
    // The brush and the bitmap are selected out before their destructors run, because GDI does not
    // delete an object that is still selected into a DC.
    memory.SelectObject(oldBrush);
    pDC->BitBlt(pictureRect.left, pictureRect.top, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

void CDlgDailyTip::OnDestroy()
{
    // The dialog gets WM_DESTROY before its children are destroyed, so the frame control still
    // exists and can get its own window procedure back.
    if (m_frame.m_hWnd)
        m_frame.UnsubclassWindow();
    CPymBaseDialog::OnDestroy();
    m_headingFont.reset();
}
