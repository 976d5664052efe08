#pragma once
// CDataToSrv: the forwarding tool of the server maintenance mode
// ("需分发数据的服务器列表"). It keeps target servers, each with its own
// communication manager, and forwards every answer the download dialog
// receives to each connected target as a 0x0406 packet. Opened only through
// the server mode's folder dialog, so unreachable while the mode is off.

#include <memory>
#include <vector>

#include "comm/CommDataManager.h"
#include "comm/CommDataNotify.h"
#include "comm/SiteRecord.h"
#include "platform/controls/Controls.h"
#include "controls/PymBaseDialog.h"

constexpr int IDD_DATA_TO_SRV = 30861;
constexpr int IDC_TOSRV_LIST = 10381;
constexpr int IDC_TOSRV_STATUS = 1011;
constexpr int IDC_TOSRV_ADD = 10378;
constexpr int IDC_TOSRV_REMOVE = 10379;
constexpr int IDC_TOSRV_REMOVE_ALL = 10380;
constexpr int IDC_TOSRV_CONNECT_ALL = 10377;
constexpr int IDC_TOSRV_CONNECT = 10384;
constexpr int IDC_TOSRV_DISCONNECT_ALL = 10382;
constexpr int IDC_TOSRV_DISCONNECT = 10385;
constexpr int IDC_TOSRV_PASSWORD = 10383;
constexpr int IDC_TOSRV_LOAD = 10386;
constexpr int IDC_TOSRV_SAVE = 10387;

struct ForwardTarget {
    uint32_t password = 0;
    CString address;
    uint16_t port = 0;
    std::unique_ptr<CCommDataManager> comm = std::make_unique<CCommDataManager>();
};

class CDataToSrv : public CPymBaseDialog, public CCommDataNotify {
public:
    // source: the download dialog's server (address, port); slot is cleared on close.
    CDataToSrv(CWnd* downloadDialog, const ServerChoice& source, CDataToSrv** slot);
    ~CDataToSrv() override;

    BOOL CreateModeless() override;

    // Adds a target; the refusal text when it is the source or there is no
    // source, empty when added or dropped as a duplicate.
    CString AddTarget(const CString& address, uint16_t port, uint32_t password);
    // Replaces the targets by the servers of the settings file (the
    // program's own Communication.ini when file is empty).
    void LoadTargets(const CString& file);
    void RemoveAll();
    size_t TargetCount() const { return m_targets.size(); }
    const ForwardTarget& Target(size_t i) const { return *m_targets[i]; }

    // Sends the answer to every connected target; the sum of the sends.
    int ForwardToServers(const uint8_t* answer, int length, uint16_t requestKind);
    int CountConnectedTargets() const;

    LRESULT OnChannelEvent(WPARAM wParam, CommEvent* event) override;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    afx_msg void OnRemove();
    afx_msg void OnRemoveAll();
    afx_msg void OnConnectAll();
    afx_msg void OnConnect();
    afx_msg void OnDisconnectAll();
    afx_msg void OnDisconnect();
    afx_msg void OnLoad();
    afx_msg void OnSave();
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Connect(size_t index);
    void Disconnect(size_t index, const char* status);
    void SetCell(size_t index, int column, const CString& text);
    int Selected() const;
    ForwardTarget* FindByHandle(uint32_t handle, size_t* index);

    ServerChoice m_source{};
    CDataToSrv** m_slot;
    CListCtrl m_list;
    std::vector<std::unique_ptr<ForwardTarget>> m_targets;
};
