#pragma once
// The minute chart of a market index: the index line above, the minute
// volumes below, a splitter bar between them. On the leading-index pages the
// pane asks for the extended answer and draws the leading index and the
// difference values as two more series.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/StockCode.h"
#include "draw/figures/MajorIndexTrend.h"
#include "draw/figures/TStockTrend.h"
#include "draw/panes/CutBase.h"
#include "draw/panes/OutsideData.h"

class CStockInfo;

class CCutMajorIndexTrend : public CCutBase {
public:
    static constexpr uint16_t kMinuteAnswer = 0x0703;
    static constexpr uint16_t kLeadingAnswer = 0x0702;
    static constexpr int kCapacity = 241;
    static constexpr UINT kSplitBarId = 0x10000;

    CCutMajorIndexTrend(const RECT* rect, CQKView* view, const CStockInfo* stock, bool leading = false);

    // "1A0001" gives "000001" and "2A01" gives "399001" for index types;
    // FALSE (and the code unchanged) otherwise.
    static BOOL GetLeadingIndexCode(const StockCode& code, StockCode* out);

    BOOL SetRect(const RECT* rect, CQKView* view) override;
    int LayoutChildren(const RECT& rect, CQKView* view, int keepRatio) override;
    void Draw(CDC* dc, const RECT* area) override;
    // In a split page the active cell marks the index figure's title row.
    void OnViewUpdate(CQKView* view, UINT code, LPARAM extra) override;
    void OnUpdate(void* answer, CQKView* view, int length) override;
    int OnKeyDown(UINT key, UINT low, UINT high) override;
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray* packets,
                      CWordArray* lengths) override;
    void RequestData() override;
    int GetCursorBar() override { return m_nCursor; }
    // The legend over the index figure: the name, "分时", in the leading
    // mode "均线" and "领先", and "成交量"; the x where it ends, 0 without a
    // stock.
    int BuildTitle(void* drawer, void*) override;
    // Up and Down: levels 0 to 7, from an unset level to 0.
    void StepZoomLevel(int delta);
    int ZoomLevel() const { return m_nZoomLevel; }
    static constexpr int kMaxZoomLevel = 7;

    // A minute answer (0x0703 or 0x0702) with its length (-1: trust its count).
    void OnAnswer(const uint8_t* answer, int length);
    // One pushed quote record of the pane's stock.
    void OnPushRecord(const uint8_t* record);
    void SetStockInfo(const CStockInfo* stock) override;
    // Moves the cursor line to a minute, its values shown in the value
    // strip across the pane's top; -1 hides both.
    void ShowCursorAt(int index);
    // The strip's texts for a minute: time ("+hh:mm" on the market's
    // trading date), price, change against the previous close and volume.
    std::vector<CString> CursorValues(int minute) const;

    // --- information minutes ----------------------------------------------
    // A packet of the outside information feed (the readers' serial, a type
    // with 3 in its low nibble and 1 in bits 8 to 11): its groups become the
    // pane's information list.
    void OnLocalUpdate(void* packet, CQKView* view, int length) override;
    // The list from now on: each item's time (hhmmss / 100) marks its minute
    // in the stock's market with the item's group.
    void SetInformation(std::vector<InfoMineGroup> groups);
    // The group of the minute's items, -1 when it has none.
    int InformationGroupAt(int minute) const;
    bool HasInformation() const { return m_bInfoArrived; }
    const std::vector<InfoMineGroup>& Information() const { return m_information; }

    // The leading-index pages (view kinds 18 and 27) show the leading mode;
    // the view's kind decides it each time it is asked.
    bool IsLeading() const;
    int Count() const { return m_nCount; }
    const std::vector<int32_t>& Prices() const { return m_prices; }
    const std::vector<int32_t>& Volumes() const { return m_volumes; }
    const std::vector<int32_t>& LeadingValues() const { return m_leading; }
    const std::vector<int32_t>& Differences() const { return m_differences; }
    const StockCode& LeadingCode() const { return m_leadingCode; }
    CDrawTMajorIndexTrend& TrendFigure() { return *m_trend; }
    CDrawTVolume& VolumeFigure() { return *m_volume; }
    RECT SplitBarRect() const;

protected:
    // Hooks of the index panes with an indicator figure: the answer types
    // taken with their item sizes, the indicator values of an answer item,
    // of a skipped minute and of a pushed minute, and the indicator feed.
    virtual int AnswerItemSize(uint16_t type) const;
    virtual uint16_t RequestType() const { return IsLeading() ? kLeadingAnswer : kMinuteAnswer; }
    virtual void OnAnswerItem(uint16_t, int, const uint8_t*) {}
    virtual void OnGapMinute(int) {}
    virtual void OnPushedMinute(int, const uint8_t*) {}
    virtual void FeedIndicator(int) {}
    virtual void ResetIndicator() {}
    void FeedFigures(int firstChanged);
    int32_t Reference() const { return m_nReference; }

private:
    void ResetDay();
    // The two figures and the bar between them over the rectangle.
    int LayoutFigures(const RECT& rc, CQKView* view, int keepRatio);
    void MarkInfoMinutes();
    // An information answer of the index (or its leading code) through the
    // information service's reader; TRUE when taken.
    bool TakeInformationAnswer(const uint8_t* answer, int length);
    int32_t LeadingValue(int16_t offset) const;

    std::unique_ptr<CDrawTMajorIndexTrend> m_trend;
    std::unique_ptr<CDrawTVolume> m_volume;
    StockCode m_leadingCode{};
    bool m_bLeading = false;
    std::vector<int32_t> m_prices;
    std::vector<int32_t> m_volumes;
    std::vector<int32_t> m_leading;      // leading mode only
    std::vector<int32_t> m_differences;  // leading mode only
    int m_nCount = 0;
    int32_t m_nReference = 0;
    int32_t m_nExtra1 = 0;
    int32_t m_nExtra2 = 0;
    uint32_t m_nLastCumulative = 0;
    int m_nCursor = -1;
    int m_nZoomLevel = -1;
    bool m_bInfoArrived = false;
    std::vector<InfoMineGroup> m_information;
    std::vector<int> m_infoGroups;  // per minute: the group of its items, -1 none
};

void RegisterIndexTrendPane();
