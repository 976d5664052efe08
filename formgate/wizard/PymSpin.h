#pragma once
// CPymSpin: spin arrows that step the number of their buddy, a CPymNumEdit,
// by a step of their own; the spin's position means nothing.

#include "platform/controls/SpinButtonCtrl.h"
#include "platform/window/MessageMap.h"

class CPymSpin : public CSpinButtonCtrl {
    DECLARE_DYNAMIC(CPymSpin)
public:
    CPymSpin() = default;
    ~CPymSpin() override = default;

    // Adds count steps to the buddy's value; nothing when the buddy is no
    // numeric edit.
    void Step(int count);
    double GetStep() const { return m_step; }
    void SetStep(double step) { m_step = step; }

protected:
    afx_msg void OnDeltaPos(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    double m_step = 1.0;
};
