/*
 * Holds the rules for ex-rights events apart from the dialogs. Field values become a per-share
 * event, RecomputeExRights derives its factor and cash from them, and AddExRightsEvent stores a
 * copy in date order. The change listener is one shared function behind a lock.
 */
#include "comm/tools/ExRightsEditing.h"

#include <mutex>

namespace {

std::mutex g_notifyLock;
ExRightsNotify g_notify;

}  // namespace

// Must follow each change of the four inputs. Bonus 0.3, rights 0.2, price 5 and dividend 0.1 give
// factor 1.5 and cash 5 x 0.2 - 0.1 = 0.9.
void RecomputeExRights(ExRightsEvent& event)
{
    const float sum = 1 + event.m_fBonus + event.m_fRights;
    event.m_fFactor = event.m_fBonus + event.m_fRights == 0 ? 1.0f : sum;
    event.m_fCash = event.m_fPrice * event.m_fRights - event.m_fDividend;
}

ExRightsEvent EventFromFields(int32_t date, double bonusPerTen, double rightsPerTen, double price,
                              double dividendPerTen)
{
    ExRightsEvent event;
    event.m_nDate = date;
    event.m_fBonus = static_cast<float>(bonusPerTen * 0.1);
    event.m_fRights = static_cast<float>(rightsPerTen * 0.1);
    event.m_fPrice = static_cast<float>(price);
    event.m_fDividend = static_cast<float>(dividendPerTen * 0.1);
    if (event.m_fBonus == 0 && event.m_fRights == 0 && event.m_fPrice == 0 && event.m_fDividend == 0)
        event.m_nDate = 0;
    RecomputeExRights(event);
    return event;
}

std::array<CString, 5> ExRightsRowTexts(const ExRightsEvent& event)
{
    std::array<CString, 5> cells;
    cells[0].Format("%04d/%02d/%02d", event.m_nDate / 10000, event.m_nDate / 100 % 100, event.m_nDate % 100);
    cells[1].Format("%.3f", event.m_fBonus * 10);
    cells[2].Format("%.3f", event.m_fRights * 10);
    cells[3].Format("%.3f", event.m_fPrice);
    cells[4].Format("%.3f", event.m_fDividend * 10);
    return cells;
}

int AddExRightsEvent(CPtrArray& events, const ExRightsEvent& edited)
{
    if (edited.m_nDate == 0)
        return -1;
    int place = static_cast<int>(events.GetSize());
    for (int i = 0; i < events.GetSize(); ++i) {
        const auto* present = static_cast<const ExRightsEvent*>(events[i]);
        if (present->m_nDate == edited.m_nDate)
            return -1;
        // Only the first later event sets the place, but the loop runs on to look for a duplicate
        // date. Adding the 15th to 10, 20, 30 gives place 1.
        if (present->m_nDate > edited.m_nDate && place == events.GetSize())
            place = i;
    }
    auto* event = new ExRightsEvent(edited);  // owned by the table from here on
    event->m_byKind = 1;
    RecomputeExRights(*event);
    events.InsertAt(place, event);
    return place;
}

void SetExRightsNotify(ExRightsNotify notify)
{
    std::lock_guard guard(g_notifyLock);
    g_notify = std::move(notify);
}

void NotifyExRightsChange(LPARAM what)
{
    // Called on a copy outside the lock, so a listener may itself call SetExRightsNotify without a
    // deadlock.
    ExRightsNotify notify;
    {
        std::lock_guard guard(g_notifyLock);
        notify = g_notify;
    }
    if (notify)
        notify(what);
}
