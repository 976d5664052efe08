/*
 * Connects this folder's implementations to the function hooks of the local data server, the
 * period merge and the information tree loader. The loader's three hooks edit the communication
 * settings file: one clears the site lists, one adds a site, one selects the current site.
 */
#include "comm/local/DataAccessLinks.h"

#include "comm/CommSiteConfig.h"
#include "comm/SiteRecord.h"
#include "comm/local/AnswerStorage.h"
#include "comm/local/ExRightsAdjust.h"
#include "comm/local/LocalServerLinks.h"
#include "comm/local/QuoteAnswers.h"
#include "core/ExRightsTable.h"
#include "core/InfoTreeLoader.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"

void ResetServerListsForInfoTree()
{
    // The common settings share the file with the site lists, so they are read before the file is
    // deleted and written back into the new one.
    const CString path = GetCommunicationIniPath();
    CommonSiteInfo common{};
    ReadCommonSiteInfo(&common, path);
    DeleteFileA(path);
    WriteCommonInfo(&common, path);
}

void WriteServerForInfoTree(int, const char* name, const char* host, int port, const char* part3, const char* part4)
{
    SiteRecord site{};
    // Null texts are stored as empty fields. The channel is not used here.
    CopyToGbkField(site.m_szSiteName, sizeof(site.m_szSiteName), name ? name : "", false);
    CopyToGbkField(site.m_szAddress, sizeof(site.m_szAddress), host ? host : "", false);
    site.m_wPort = static_cast<uint16_t>(port);
    CopyToGbkField(site.m_szUserId, sizeof(site.m_szUserId), part3 ? part3 : "", false);
    CopyToGbkField(site.m_szPassword, sizeof(site.m_szPassword), part4 ? part4 : "", false);
    WriteSiteRecord(name, &site, GetCommunicationIniPath());
}

void SetCurrentServerForInfoTree(int channel, const char* name) { WriteCurrentSite(name, channel, GetCommunicationIniPath()); }

void InstallDataAccessLinks()
{
    SetQuoteAnswerBuilder(BuildQuoteAnswer);
    SetAnswerStorage(SaveAnswer);
    SetExRightsAdjuster(AdjustBarsForExRights);
    // The links are set as a whole, so the present set is fetched and only three entries are
    // changed.
    InfoTreeLinks links = GetInfoTreeLinks();  // the information service's own entry stays
    links.resetServerLists = ResetServerListsForInfoTree;
    links.writeServer = WriteServerForInfoTree;
    links.setCurrentServer = SetCurrentServerForInfoTree;
    SetInfoTreeLinks(links);
}
