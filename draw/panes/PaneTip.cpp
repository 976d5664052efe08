/*
 * Runs a chart pane's tip on a single window timer. Request stores the text and rectangle and
 * starts the show delay; when the timer fires on a hidden tip, OnTimer shows it and starts the
 * hide delay, and the next firing hides it. ShowNow and Hide change the state without a timer, and
 * Draw only paints what that state holds.
 */
#include "draw/panes/PaneTip.h"

#include <map>

#include "draw/base/PublicData.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinUser.h"

namespace {

// Live tips by key; timer ids are keys, so a late timer looks its tip up
// instead of trusting an address.
std::map<uint32_t, CPaneTip*>& Registry()
{
    static std::map<uint32_t, CPaneTip*> tips;
    return tips;
}

uint32_t NextKey()
{
    static uint32_t next = 0x7000;
    do {
        // The counter may wrap after 2^32 keys, so 0 and keys still held by a live tip are passed
        // over.
        ++next;
    } while (next == 0 || Registry().contains(next));
    return next;
}

}  // namespace

CPaneTip::CPaneTip(UINT style) : m_style(style), m_nKey(NextKey()) { Registry()[m_nKey] = this; }

CPaneTip::~CPaneTip()
{
    StopTimer();
    // KillTimer does not take back a WM_TIMER already queued; with the key gone, OnTimer's lookup
    // fails and the destroyed tip is not touched.
    Registry().erase(m_nKey);
}

int CPaneTip::LiveCount() { return static_cast<int>(Registry().size()); }

void CPaneTip::StartTimer(HWND window, UINT delay)
{
    StopTimer();
    if (window == nullptr)
        return;
    // For a timer with a window the id is the key itself, which is why StopTimer kills by m_nKey;
    // m_nTimer only tells whether one is running.
    m_nTimer = ::SetTimer(window, m_nKey, delay, &CPaneTip::OnTimer);
    if (m_nTimer != 0)
        m_hTimerWnd = window;
}

void CPaneTip::StopTimer()
{
    if (m_nTimer != 0 && m_hTimerWnd != nullptr)
        ::KillTimer(m_hTimerWnd, m_nKey);
    m_nTimer = 0;
    m_hTimerWnd = nullptr;
}

void CPaneTip::Request(HWND window, const CString& text, const RECT& rect)
{
    m_text = text;
    m_rect = rect;
    StartTimer(window, kShowDelay);
}

void CPaneTip::ShowNow(const CString& text, const RECT& rect)
{
    StopTimer();
    m_text = text;
    m_rect = rect;
    m_bShown = true;
}

void CPaneTip::Hide()
{
    StopTimer();
    m_bShown = false;
}

void CALLBACK CPaneTip::OnTimer(HWND window, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(window, id);
    auto it = Registry().find(static_cast<uint32_t>(id));
    if (it == Registry().end())
        return;
    CPaneTip* tip = it->second;
    // A window timer repeats until killed. OnTimer has just killed this one, so the fields are
    // cleared to match before StartTimer may set the next.
    tip->m_nTimer = 0;
    tip->m_hTimerWnd = nullptr;
    if (!tip->m_bShown) {
        tip->m_bShown = true;
        tip->StartTimer(window, kHideDelay);
    } else {
        tip->m_bShown = false;
    }
    ::InvalidateRect(window, &tip->m_rect, FALSE);
}

void CPaneTip::Draw(CDC* dc) const
{
    if (!m_bShown || dc == nullptr)
        return;
    CPublicData* data = GetPublicData();
    CBrush fill;
    fill.CreateSolidBrush(data->ColorOf(4));
    RECT r = m_rect;
    dc->FillRect(&r, &fill);
    CBrush frame;
    frame.CreateSolidBrush(data->ColorOf(17));
    dc->FrameRect(&r, &frame);
    // The font belongs to the public data, so the previous one is selected back at the end.
    CFont* old = dc->SelectObject(data->FontOf(2015));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(data->ColorOf(5));
    RECT text = r;
    dc->DrawText(m_text, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(old);
}
