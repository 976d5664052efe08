/*
 * Shows one line with a security's code and name and, beside the name, up to four one-character
 * markers taken from quote packets. UpdateCells drops the markers when the stock is set, OnUpdate
 * picks four bytes out of an accepted packet, and Draw turns them into text and records the box
 * they occupy. OnLButtonDown depends on that box, so a click finds nothing until Draw has run with
 * markers to show. In history mode neither new markers nor clicks are taken.
 */
#include "draw/tables/DrawRStockTitle.h"

#include <cstdio>
#include <cstring>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/StockInfo.h"
#include "draw/base/DrawHelpers.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinUserDraw.h"

namespace {

constexpr COLORREF kMarkerBlue = 0xFF0000;
constexpr const char* kSections[] = {"第一位", "第二位", "第三位", "第四位"};

}  // namespace

CDrawRStockTitle::CDrawRStockTitle(const RECT* rect) : CDrawRTable(rect)
{
    AddStyle(RT_ROW_NAMES | RT_FIXED_ROWS);
}

void CDrawRStockTitle::InitRows(CQKView* view)
{
    RTableLayout layout;
    layout.colCount = 1;
    layout.rowsPerGroup = 1;
    layout.groupCount = 1;
    layout.font = GetPublicData()->FontMember(2004);
    layout.framePenStyle = 6;
    layout.hLineColor = TableColor(17);
    layout.vLineColor = TableColor(18);
    layout.view = view;
    layout.columns.push_back(MakeItem("股票名称", 0x09, DT_RIGHT, TableColor(6), nullptr));
    layout.rows.push_back(MakeItem("股票代码", 0x8A, DT_LEFT, TableColor(7), TableColor(6)));
    m_nRowCount = 1;
    CalcLayout(layout);
    m_nRowCount = 1;
    // CalcLayout measures the name column from the placeholder caption, so the half width has to
    // be set after it or it would be overwritten.
    m_nNameColumnWidth = (m_rect.right - m_rect.left) / 2;
}

// The base class copies the stock, empties the cells and asks for a repaint. The markers and their
// box are cleared before the null and count test, so markers of the previous stock do not stay
// beside a new name.
void CDrawRStockTitle::UpdateCells(const CStockInfo* stocks, int count, CQKView* view)
{
    CDrawRTable::UpdateCells(stocks, count, view);
    std::memset(m_markers, 0, sizeof(m_markers));
    m_markerRect = RECT{};
    if (!stocks || count < 1 || m_rows.empty())
        return;
    // The row caption carries the code. Stopping one byte short keeps the zero that
    // RTableItem::Init put at the end.
    std::strncpy(m_rows[0]->name, stocks->GetCode().GetString(), sizeof(m_rows[0]->name) - 1);
    SetCellText(0, 0, stocks->GetName().GetString(), nullptr);
}

void CDrawRStockTitle::TakeMarkers(const uint8_t* four)
{
    std::memcpy(m_markers, four, 4);
    // The fifth byte ends the four characters, so GetMarkers can be read as a C string.
    m_markers[4] = 0;
}

void CDrawRStockTitle::Draw(CDC* dc, const RECT* clip)
{
    CStockInfo* stock = TableStock();
    if (!dc || m_rows.empty() || !stock)
        return;
    const RTableItem& row = *m_rows[0];
    CFont* codeFont = GetPublicData()->FontOf(2020);
    CFont* oldFont = codeFont ? dc->SelectObject(codeFont) : dc->GetCurrentFont();
    int oldMode = dc->SetBkMode(TRANSPARENT);
    if (row.valueColor)
        dc->SetTextColor(*row.valueColor);
    RECT text{clip ? clip->left : m_rect.left, m_rect.top, clip ? clip->right : m_rect.right, m_rect.bottom};
    text.left += 4;
    text.right -= 4;
    dc->FillSolidRect(&text, GetPublicData()->ColorOf(4));
    CString code = stock->GetCode();
    dc->DrawText(code, &text, row.format | DT_VCENTER | DT_SINGLELINE);
    // Measured while the code font is still selected; after the switch below, the width would be
    // that of another font and the name would start at the wrong place.
    int codeWidth = dc->GetTextExtent(code).cx;
    if (CFont* font = m_pFont ? m_pFont->GetFont() : nullptr)
        dc->SelectObject(font);
    RECT nameRect = text;
    nameRect.left += codeWidth + 4;
    CString name = stock->GetName();
    dc->DrawText(name, &nameRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    int nameWidth = dc->GetTextExtent(name).cx;
    m_markerRect = RECT{};
    if (m_markers[0] && (stock->m_code.m_wMarket & 0xF000) == MARKET_CLASS_SECURITIES) {
        char shown[5] = {};
        bool any = false;
        for (int i = 0; i < 4; ++i) {
            // Dots become blanks but keep their position. With four dots nothing is drawn and
            // m_markerRect stays empty, so clicks miss.
            shown[i] = m_markers[i] == '.' ? ' ' : m_markers[i];
            any = any || shown[i] != ' ';
        }
        if (any) {
            char line[16];
            std::snprintf(line, sizeof(line), " %c%c%c%c", shown[0], shown[1], shown[2], shown[3]);
            RECT box = nameRect;
            box.left += nameWidth;
            dc->SetTextColor(kMarkerBlue);
            dc->DrawText(line, -1, &box, row.format | DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            m_markerRect = RECT{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
            int w = dc->GetTextExtent(line, static_cast<int>(std::strlen(line))).cx;
            int d = (m_markerRect.right - m_markerRect.left - w + 8) / 2;
            // A box of zero height serves as the underline. With a marker box 100 wide and text 40
            // wide, d is (100 - 40 + 8) / 2 = 34 and the line is 100 - 17 - 34 = 49 long.
            dc->Draw3dRect(m_markerRect.left + d, m_markerRect.bottom, m_markerRect.right - d / 2 - (m_markerRect.left + d),
                           0, kMarkerBlue, kMarkerBlue);
        }
    }
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

void CDrawRStockTitle::OnUpdate(void* pNewData, CQKView* pView, int length)
{
    const uint8_t* packet = AcceptAnswer(pNewData, length);
    if (!packet)
        return;
    uint16_t type = ReadU16(packet);
    CQKView* view = ViewOr(pView);
    if (type == PKT_PUSH_QUOTES) {
        if (InHistoryMode())
            return;
        const AnswerBytes answer(packet, length);
        const uint8_t* record = FindPushedRecord(packet, length);
        // The markers sit 28 bytes into the stock's record in the pushed list. Without a record or
        // those four bytes the old markers stay.
        if (const uint8_t* four = record ? answer.At(answer.OffsetOf(record) + 28, 4) : nullptr) {
            TakeMarkers(four);
            if (IsVisible())
                RepaintAll(view);
        }
        return;
    }
    if (!NamesTableStock(packet, length) || InHistoryMode())
        return;
    const AnswerBytes answer(packet, length);
    // The offset of the four bytes depends on the answer type; an unlisted type gives -1 and is
    // dropped. A PKT_QUOTES answer must also hold at least 1 at offset 16.
    const int at = type == PKT_QUOTES ? 48 : type == 0x0301 ? 196 : type == 0x0305 ? 36 : -1;
    const uint8_t* four = at < 0 ? nullptr : answer.At(static_cast<size_t>(at), 4);
    if (!four || (type == PKT_QUOTES && answer.I32Or(16, 0) < 1))
        return;
    TakeMarkers(four);
    RepaintAll(view);
}

BOOL CDrawRStockTitle::OnLButtonDown(UINT, int x, int y, void*)
{
    POINT pt{x, y};
    if (InHistoryMode() || !m_markers[0] || !::PtInRect(&m_markerRect, pt))
        return FALSE;
    CString path = GetFolderPath(FOLDER_SETTING) + "sjsxxn.ini";
    CString text;
    // The position picks the ini section and the character is the key: markers "A.1." look up A in
    // the first section and 1 in the third, giving two lines of text.
    for (int i = 0; i < 4; ++i) {
        if (m_markers[i] == '.')
            continue;
        char key[2] = {m_markers[i], 0};
        CString value;
        ReadIniString(kSections[i], key, value, path.GetString());
        text += CString("[") + key + "] " + value + "\r\n";
    }
    m_lastExplanation = text;
    ShowProgramMessageBox(x, y, text.GetString(), "信息提示", 0);
    return TRUE;
}
