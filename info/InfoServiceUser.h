#pragma once
// The program-wide record of the information-service login: who the user
// is for the service, his department and grade, what he may apply for and
// which information classes his grade opens. The login handling fills it;
// the service's dialogs read it and the grade wizard writes the grades he
// may apply for.

#include <cstdint>
#include <map>

#include "platform/base/CString.h"

struct InfoServiceUser {
    uint32_t rightsWord = 0;  // top four bits: information and publishing rights
    int32_t departmentId = 10000;
    int32_t userId = 0;
    CString userName;
    int32_t starLevelFlag = 0;
    CString account;
    int32_t loggedIn = 0;
    std::map<int32_t, int32_t> classTable;  // information class -> non-zero when covered
    CString currentGradeNumber;             // decimal text
    CString currentGradeName;
    CString userNumber;                     // the service's login id
    int32_t mayApplyByAssets = -1;          // 1 yes, -1 not yet known
    int32_t mayApplyByMembership = -1;
    CString applicableGrades;               // highest grade name, CR LF, its number
    int32_t readReport = 0;                 // 1: opening a service item tells the service it was read
    // The research-report search: its server's base address, the most
    // stocks one search takes (0: all) and the reports asked per stock.
    CString researchServer;
    int32_t researchStockLimit = 0;
    int32_t researchTopCount = 0;

    // 0 when logged in and the class table covers the class, else 1.
    int IsClassNotCovered(int32_t infoClass) const;
};

InfoServiceUser& GetInfoServiceUser();

// The login answer's settings text (GBK) names the information-service
// user in its section "资讯用户"; each key present sets its field:
// 用户编号, 用户名称, 用户ID, 营业部, 当前等级编号, 当前等级名称,
// 日均资产申请, 会员申请 (1 yes), 阅读报告 (1 yes), 权限 (rights word),
// 星级, 研究服务器, 研究股票上限, 研究报告数. False when the text has no
// such section; the record is then unchanged.
bool TakeInfoLoginSettings(const char* text, size_t length, InfoServiceUser& user);
inline uint32_t GetInfoProviderFlags(const InfoServiceUser& user) { return user.rightsWord & 0xF0000000u; }
