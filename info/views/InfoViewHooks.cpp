#include "info/views/InfoViewHooks.h"

#include <cstring>

#include "comm/Packet.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/RequestGrouping.h"
#include "core/StockInfo.h"
#include "formula/engine/SharedRecords.h"
#include "frames/QKChildFrame.h"
#include "info/InfoPaths.h"
#include "info/InfoRequests.h"
#include "info/views/ViewInfo.h"
#include "ui/pages/PageFrameBase.h"
#include "ui/pages/QKMultiDocTemplate.h"

namespace {

constexpr int kCompanyPageTemplate = 28491;
constexpr WPARAM kOpenLinkNoBar = 4115;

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
    frame.SendAuto(request.data(), static_cast<int>(request.size()), IsInformationChannelFile(file) ? 5 : 1, 0);
    return TRUE;
}

uint8_t* BuildPaneInfoRequest(const PageStockRecord* record, int areaId, const char* keyText, uint16_t type,
                              const char* file, short* length)
{
    if (length)
        *length = 0;
    const std::vector<uint8_t> request =
        BuildInfoFileRequest(record ? &record->m_code : nullptr, NextRequestSerial(0), type, keyText,
                             static_cast<uint32_t>(areaId), nullptr, "", "", file);
    uint8_t* packet = request.empty() ? nullptr : AllocRequestPacket(static_cast<int>(request.size()));
    if (!packet)
        return nullptr;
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
