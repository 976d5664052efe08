#pragma once
// The position gauge "仓位马力表": a dial whose needle shows a suggested
// stock position (0-100 %), with a caption, the value and a tip text, all
// read from "stockclock.ini" at creation and at every answer its view
// delivers.

#include "core/StockInfo.h"
#include "draw/base/QKBase.h"

class CDrawRPositionGauge : public CQKDrawObj {
public:
    CDrawRPositionGauge(const RECT* rect, int drawType);

    void Serialize(CArchive&) override {}
    CStockInfo* GetCurCode() override { return &m_stock; }
    void LoadSettings();
    void OnUpdate(void* pNewData, CQKView* pView, int length) override;
    void Draw(CDC* dc, const RECT* clip) override;

    int GetDrawType() const { return m_nDrawType; }
    float GetValue() const { return m_fValue; }
    const CString& GetTip() const { return m_tip; }
    // The angle of the needle in degrees, 0 at 12 o'clock, clockwise.
    float NeedleAngle() const;
    const RECT& GetDialRect() const { return m_dialRect; }
    POINT DialPoint(double angle, double percent) const;

private:
    void ComputeGeometry();
    float StartAngle() const { return (m_nDrawType == 0 || m_nDrawType == 2) ? -90.0f : -135.0f; }

    int m_nDrawType;
    RECT m_dialRect{};
    RECT m_innerRect{};
    float m_fStartAngle = -90.0f;
    float m_fSectorStep = 30.0f;
    float m_fValue = 0;
    CString m_tip;
    CStockInfo m_stock;
};
