/*
 * Connects the information pages to page frames and chart panes. Two functions show a link in a
 * CViewInfo, two build information-file requests, and the readers turn raw answers into rows or
 * groups by way of ParseInfoListAnswer. The titles that ReadAfterCloseRows parses travel inside
 * the rows, and OpenAfterCloseItems later takes them out again for the browser.
 * InstallPaneInformationReaders registers the readers and the opener in the shared
 * OutsideDataReaders.
 */
#include "info/views/InfoViewHooks.h"

#include <cstring>

#include "comm/Packet.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/OutsideData.h"
#include "core/StockInfo.h"
#include "formula/engine/SharedRecords.h"
#include "frames/QKChildFrame.h"
#include "info/InfoPaths.h"
#include "info/InfoRequests.h"
#include "info/views/DlgQuenlorDataBrowse.h"
#include "info/views/ViewInfo.h"
#include "pages/PageFrameBase.h"
#include "pages/QKMultiDocTemplate.h"

namespace {

constexpr int kCompanyPageTemplate = 28491;
constexpr WPARAM kOpenLinkNoBar = 4115;

constexpr int kAfterCloseKind = 105;
constexpr int kMinuteInformationKind = 0x60;

// Presents a raw buffer as a fully received event, with total and received both equal to the
// length, because the list parser takes an event. The event only borrows the bytes, so the buffer
// must outlive it; the const_cast is there because the field is not const.
CommEvent CompleteAnswer(const uint8_t* answer, int length)
{
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_nTotal = length;
    event.m_nReceived = length;
    event.m_pData = const_cast<uint8_t*>(answer);
    return event;
}

// Case is ignored and NULL counts as an empty name. The whole string is compared, so a name with a
// folder in front does not match.
bool IsInformationChannelFile(const char* file)
{
    const CString name = file ? file : "";
    return name.CompareNoCase("secrettree.ini") == 0 || name.CompareNoCase("baseinfotree.ini") == 0;
}

}  // namespace

BOOL ShowInfoLinkText(CQKBaseView* view, const CString& text, int flag)
{
    auto* info = dynamic_cast<CViewInfo*>(view);
    if (!info)
        return FALSE;
    return info->ShowInfoText(text, flag ? 1 : 0) ? TRUE : FALSE;
}

BOOL SendInfoTreeRequest(CQKChildFrame& frame, const CString& section, const CString& key, const char* file,
                         uint32_t owner)
{
    CStockInfo* stock = frame.GetCurrentStock();
    const std::vector<uint8_t> request = BuildInfoFileRequest(stock ? &stock->m_code : nullptr, NextRequestSerial(1),
                                                              0x0502, kInfoKeySpecial, owner, nullptr, section, key, file);
    if (request.empty())
        return FALSE;
    // The file name alone picks the third argument: 5 for the two tree files, 1 for any other.
    frame.SendAuto(request.data(), static_cast<int>(request.size()), IsInformationChannelFile(file) ? 5 : 1, 0);
    return TRUE;
}

uint8_t* BuildPaneInfoRequest(const PageStockRecord* record, int areaId, const char* keyText, uint16_t type,
                              const char* file, short* length)
{
    // Cleared first, so that a NULL result comes with a length of 0.
    if (length)
        *length = 0;
    const std::vector<uint8_t> request =
        BuildInfoFileRequest(record ? &record->m_code : nullptr, NextRequestSerial(0), type, keyText,
                             static_cast<uint32_t>(areaId), nullptr, "", "", file);
    uint8_t* packet = request.empty() ? nullptr : AllocRequestPacket(static_cast<int>(request.size()));
    if (!packet)
        return nullptr;
    // The request vector ends with this function, so its bytes move into a packet that the caller
    // receives.
    std::memcpy(packet, request.data(), request.size());
    if (length)
        *length = static_cast<short>(request.size());
    return packet;
}

BOOL OpenStockInfoPage(CQKChildFrame&, WPARAM code, DragDataRecord* record)
{
    if (!record)
        return FALSE;
    auto* frame = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(kCompanyPageTemplate, TRUE));
    auto* view = frame ? dynamic_cast<CViewInfo*>(frame->GetActiveBaseView()) : nullptr;
    if (!view)
        return FALSE;
    return view->ShowInfoText(record->GetText(), code == kOpenLinkNoBar ? 0 : 1) ? TRUE : FALSE;
}

bool ReadAfterCloseRows(const uint8_t* answer, int length, std::vector<BarInfoRow>* rows)
{
    if (!answer || length <= 0 || !rows)
        return false;
    const CommEvent event = CompleteAnswer(answer, length);
    std::vector<std::unique_ptr<InfoTitleRecord>> titles;
    if (!ParseInfoListAnswer(kAfterCloseKind, &event, &titles, nullptr, false) || titles.empty())
        return false;
    // Earlier rows are dropped only after a good parse; a false result leaves them as they were.
    rows->clear();
    for (auto& title : titles) {
        // The date and title must be copied before the next line moves the record away, which
        // leaves `title` empty. The row then shares ownership of the record, so it can outlive
        // this parse.
        BarInfoRow row{title->date, title->Title(), {}};
        row.item = std::shared_ptr<const InfoTitleRecord>(std::move(title));
        rows->push_back(std::move(row));
    }
    return true;
}

void OpenAfterCloseItems(CWnd* view, const StockCode* stock, std::span<const BarInfoRow> rows)
{
    std::vector<const InfoTitleRecord*> items;
    // The cast back relies on `item` having been made by ReadAfterCloseRows. Rows without an item
    // are passed over.
    for (const BarInfoRow& row : rows)
        if (row.item)
            items.push_back(static_cast<const InfoTitleRecord*>(row.item.get()));
    // front() below needs at least one item.
    if (items.empty())
        return;
    // The key format in the caption's place names the list's path; the
    // browser copies what it lists.
    InfoMineSource source;
    source.caption = kInfoKeyAfterHours;
    source.current = items.front();
    source.stock = stock;
    source.items = &items;
    source.texts = {"", "", "", kInfoPathFile};
    OpenInfoItem(view, source, 0, 0);
}

bool ReadMinuteInformation(const uint8_t* answer, int length, std::vector<InfoMineGroup>* groups)
{
    if (!answer || length <= 0 || !groups)
        return false;
    const CommEvent event = CompleteAnswer(answer, length);
    std::vector<InfoDateGroup> days;
    if (!ParseInfoListAnswer(kMinuteInformationKind, &event, nullptr, &days, false) || days.empty())
        return false;
    groups->clear();
    // A day without records still yields a group, so the groups match the parsed days one for one.
    // The day's date itself is not carried over.
    for (const InfoDateGroup& day : days) {
        InfoMineGroup group;
        for (const auto& record : day.records)
            group.items.push_back({record->secondKey, record->Title()});
        groups->push_back(std::move(group));
    }
    return true;
}

void InstallPaneInformationReaders()
{
    // Starts from the readers already installed and replaces three of them, so the others survive.
    OutsideDataReaders readers = GetOutsideDataReaders();
    readers.afterCloseRows = &ReadAfterCloseRows;
    readers.minuteInformation = &ReadMinuteInformation;
    readers.openBarInformation = &OpenAfterCloseItems;
    SetOutsideDataReaders(std::move(readers));
}
