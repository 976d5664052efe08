/*
 * Turns arrow clicks and direct Step calls into changes of the buddy's number.
 */
#include "formgate/wizard/PymSpin.h"

#include "formgate/wizard/PymNumEdit.h"

IMPLEMENT_DYNAMIC(CPymSpin, CSpinButtonCtrl)

BEGIN_MESSAGE_MAP(CPymSpin, CSpinButtonCtrl)
    ON_NOTIFY_REFLECT(UDN_DELTAPOS, OnDeltaPos)
END_MESSAGE_MAP()

void CPymSpin::Step(int count)
{
    auto* edit = dynamic_cast<CPymNumEdit*>(GetBuddy());
    if (!edit)
        return;
    // GetValue limits first and SetValue may wrap: at 100 in a wrapping 0..100, one step of 1
    // gives 101, shown as zero.
    const double sum = edit->GetValue() + count * m_step;
    edit->SetValue(sum == 0.0 ? 0.0 : sum);
}

void CPymSpin::OnDeltaPos(NMHDR* header, LRESULT* result)
{
    auto* change = reinterpret_cast<NMUPDOWN*>(header);
    // Kept away from the ends so the arrows never stop at a bound.
    if (change->iDelta >= change->iPos || change->iPos >= 1000 - change->iDelta)
        SetPos(500);
    Step(change->iDelta);
    *result = 0;
}
