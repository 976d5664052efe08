// The browser's proxy taken into the connection settings.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/FolderTable.h"
#include "core/IEProxySettings.h"
#include "platform/base/Profile.h"
#include "platform/base/Registry.h"

namespace {

constexpr const char* kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Puts the current user's proxy values into a known state. A nullopt leaves that value absent,
// which is a different case from zero or an empty string.
void SetProxy(std::optional<DWORD> enabled, std::optional<std::string> server)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    // Both values are deleted first, so nothing from the previous case remains. The results are
    // ignored because a value may not exist yet.
    RegDeleteValueA(key, "ProxyEnable");
    RegDeleteValueA(key, "ProxyServer");
    if (enabled)
        RegSetValueExA(key, "ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*enabled), sizeof(DWORD));
    // The size of a REG_SZ value includes the terminating null, hence the extra byte.
    if (server)
        RegSetValueExA(key, "ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(server->c_str()),
                       static_cast<DWORD>(server->size() + 1));
    RegCloseKey(key);
}

// One registry state with the call's expected result. The fields type, address and port hold what
// the outputs must contain afterwards; -7 and "unchanged" mean that they were not written.
struct ProxyCase {
    const char* name;
    std::optional<DWORD> enabled;
    std::optional<std::string> server;
    int16_t kind;
    int result;
    int32_t type;
    const char* address;
    int32_t port;
};

class ReadIEProxyTest : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ReadIEProxyTest, TakesTheEntryOfItsKindOrLeavesTheSettings)
{
    const ProxyCase& c = GetParam();
    SetProxy(c.enabled, c.server);
    // Start values that no case writes, so an output touched on a failing path shows up.
    CString address = "unchanged";
    int32_t port = -7;
    int32_t type = -7;
    EXPECT_EQ(ReadIEProxy({&address, &port, &type}, c.kind), c.result);
    EXPECT_EQ(type, c.type);
    EXPECT_STREQ(address.GetString(), c.address);
    EXPECT_EQ(port, c.port);
}

// A port above 32767 comes out negative: 40000 - 65536 = -25536. The type is 1 for an HTTP entry
// and 0 for a "sockets=" entry. The name field becomes part of the test name, so it must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, ReadIEProxyTest,
    ::testing::Values(
        ProxyCase{"Disabled", 0u, std::string("host:8080"), IE_PROXY_ANY, 0, -7, "unchanged", -7},
        ProxyCase{"NoEnableValue", std::nullopt, std::string("host:8080"), IE_PROXY_HTTP, 0, -7, "unchanged", -7},
        ProxyCase{"SingleEntryAnyKindIsHttp", 1u, std::string("host:8080"), IE_PROXY_ANY, 1, 1, "host", 8080},
        ProxyCase{"ListTakesFirstHttpEntry", 1u, std::string("http=a:80;https=b:443"), IE_PROXY_HTTP, 1, 1, "a", 80},
        ProxyCase{"SocksWordDoesNotMatchSockets", 1u, std::string("ftp=f:21;socks=c:1080"), IE_PROXY_ANY, 0, -7,
                  "unchanged", -7},
        ProxyCase{"SocketsEntry", 1u, std::string("http=a:80;sockets=c:1080"), IE_PROXY_SOCKS, 1, 0, "c", 1080},
        ProxyCase{"SchemeInFrontFails", 1u, std::string("http://a:80"), IE_PROXY_HTTP, 0, -7, "unchanged", -7},
        ProxyCase{"PortKeepsLow16BitsSigned", 1u, std::string("h:40000"), IE_PROXY_HTTP, 1, 1, "h", -25536},
        ProxyCase{"NoServerValue", 1u, std::nullopt, IE_PROXY_HTTP, 0, -7, "unchanged", -7}),
    [](const ::testing::TestParamInfo<ProxyCase>& info) { return std::string(info.param.name); });

TEST(IEProxySettings, SwitchIsOnOnlyForOne)
{
    const CString path = GetFolderPath(FOLDER_SETTING) + "Communication.ini";
    // The value is not treated as a plain boolean: 2 is nonzero and still reads as off.
    for (auto [value, expected] : {std::pair{"1", 1}, std::pair{"2", 0}, std::pair{"0", 0}}) {
        WritePrivateProfileStringA("行情站点信息", "使用IE网络设置", value, path.GetString());
        EXPECT_EQ(UseIEProxySettings(), expected) << value;
    }
    // A null value deletes the key, which covers the missing setting and leaves no switch behind
    // for other tests.
    WritePrivateProfileStringA("行情站点信息", "使用IE网络设置", nullptr, path.GetString());
    EXPECT_EQ(UseIEProxySettings(), 0);
}

}  // namespace
