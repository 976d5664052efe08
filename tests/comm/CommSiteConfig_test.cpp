/*
 * Checks the layer that stores communication settings: the letter encoding of binary values and
 * passwords, the site, server, account and proxy entries of an ini file, and the in-memory channel
 * tables. The file tests write with one call and read back with another, or write raw profile
 * strings to pin down the stored format and the defaults. They pass an explicit path in a
 * temporary folder, so the program's own settings file is not involved. The encoding and table
 * tests need no file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "comm/ChannelTables.h"
#include "comm/CommSiteConfig.h"
#include "comm/LetterEncoding.h"
#include "core/IniAccess.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unpacked.h"

namespace {

// The record starts zeroed and at most size - 1 bytes of the user id are copied, so the id stays
// terminated even when it is cut.
SiteRecord Site(const char* name, const char* address, uint16_t port, const char* user = "u")
{
    SiteRecord site{};
    site.SetSiteName(name);
    site.SetAddress(address);
    site.m_wPort = port;
    std::strncpy(site.m_szUserId, user, sizeof(site.m_szUserId) - 1);
    return site;
}

// The folder is new for each test, and the ini file does not exist until the first write. Some
// tests rely on that to see the behaviour without a file.
class SiteFileTest : public ::testing::Test {
protected:
    void SetUp() override { path = dir.str() + "Communication.ini"; }

    // Section and record name are separate arguments, because some tests need them to disagree.
    void AddSite(const char* section, const SiteRecord& site) { ASSERT_TRUE(WriteSiteRecord(section, &site, path.c_str())); }
    void SetCurrent(int kind, const char* name)
    {
        // Reads the whole common record, changes one name and writes it all back, so the current
        // sites of other kinds survive. Kinds count from 1 and the array from 0, so kind must be
        // at least 1.
        CommonSiteInfo common{};
        ReadCommonSiteInfo(&common, path.c_str());
        CopyToGbkField(common.m_szCurrentSite[kind - 1], 128, name);
        ASSERT_TRUE(WriteCommonInfo(&common, path.c_str()));
    }

    testing_support::TempDir dir;
    std::string path;
};

} // namespace

TEST(LetterEncoding, BothEncodersAndTheDecoder)
{
    const uint8_t a = 0x41, ff = 0xFF;
    // The low half of the byte comes first, each half added to 'A': 0x41 gives 1 and 4, so B and
    // E.
    EXPECT_EQ(EncodeLettersUnsigned(&a, 1), "BE");
    EXPECT_EQ(EncodeLettersSigned(&a, 1), "BE");
    EXPECT_EQ(EncodeLettersUnsigned(&ff, 1), "PP");
    // The signed form takes 0xFF as -1. The remainder by 16 is -1, one below 'A' (0x40), and the
    // quotient is 0, 'A' (0x41).
    EXPECT_EQ(EncodeLettersSigned(&ff, 1), "\x40\x41");
    // One decoder serves both forms, since the sum is cut to a byte: 15 + 16 * 15 = 255, and -1 +
    // 16 * 0 = -1, which is 0xFF too.
    EXPECT_EQ(DecodeLetters("PP"), std::vector<uint8_t>{0xFF});
    EXPECT_EQ(DecodeLetters("\x40\x41"), std::vector<uint8_t>{0xFF});

    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    EXPECT_EQ(DecodeLetters(EncodeLettersSigned(all.data(), all.size())), all);
    EXPECT_EQ(DecodeLetters(EncodeLettersUnsigned(all.data(), all.size())), all);
    // The length of 6 keeps the zero character inside the string. BE gives 0x41, and the single B
    // before the zero has no partner and yields nothing.
    EXPECT_EQ(DecodeLetters(std::string("BEB\0BE", 6)), std::vector<uint8_t>{0x41}) << "stops at a zero character";
}

TEST(LetterEncoding, PasswordScrambleRoundTrips)
{
    // The bytes are 10 61 62 with the key in front. From the end, 62 ^ 61 = 03 and 61 ^ 10 = 71.
    // Going backwards keeps b[i-1] plain until it has been used.
    EXPECT_EQ(ScramblePassword("ab", 0x10), EncodeLettersSigned("\x10\x71\x03", 3)) << "b[i] ^= b[i-1] from the end";
    for (const char* text : {"", "x", "secret", "密码123"}) {
        EXPECT_EQ(UnscramblePassword(ScramblePassword(text)), text);
        EXPECT_EQ(UnscrambleStoredPassword(ScrambleStoredPassword(text)), text);
    }
}

TEST_F(SiteFileTest, CommonRecordIsUpgradedAndEnablesQuotes)
{
    // Only the first-version fields are filled and the version stays 0. Reading copies them into
    // the second-version fields and sets the version to 1.
    CommonSiteInfo common{};
    std::strcpy(common.m_szV1Text3, "v1-third");
    common.m_nV1Value2 = 42;
    ASSERT_TRUE(WriteCommonInfo(&common, path.c_str()));

    CCommSiteConfig config(path.c_str());
    CommonSiteInfo read{};
    ASSERT_TRUE(config.ReadCommonInfo(&read));
    EXPECT_EQ(Unpacked(read.m_nVersion2), 1);
    EXPECT_STREQ(read.m_szV2Text3, "v1-third");
    EXPECT_EQ(Unpacked(read.m_nV2Value2), 42);
    EXPECT_EQ(read.m_byChannelEnable[0], 1) << "no channel enabled: quotes are";

    CommonSiteInfo untouched{};
    untouched.m_byRandomFirstSite = 9;
    EXPECT_TRUE(config.ReadCommonInfo(&untouched, (dir.str() + "missing.ini").c_str()));
    EXPECT_EQ(untouched.m_byRandomFirstSite, 9) << "a missing file leaves the record";
    // A null key removes the whole section. The file is still there, and that is the difference: a
    // missing file counts as success, a file without the record does not.
    WritePrivateProfileStringA("站点公共信息", nullptr, nullptr, path.c_str());
    EXPECT_FALSE(config.ReadCommonInfo(&read)) << "a file without the record";
}

TEST_F(SiteFileTest, SitesOfAKindInFileOrder)
{
    AddSite("行情主站", Site("行情主站", "10.0.0.1", 7001));
    // Its name begins like a quote site, but this section holds the proxy and is left out of every
    // list.
    AddSite("代理设置", Site("行情代理", "10.0.0.9", 1080));
    AddSite("期货一", Site("期货一", "10.0.0.2", 7002));
    AddSite("行情备站", Site("行情备站", "10.0.0.3", 7003));
    // The section begins with 行情 and the record's name with 期货. The name wins, so this one counts
    // for kind 2.
    AddSite("行情冒名", Site("期货冒名", "10.0.0.4", 7004));
    SetCurrent(1, "行情主站");

    CStringArray quotes;
    ASSERT_EQ(ListSites(&quotes, 1, path.c_str()), 2);
    EXPECT_EQ(quotes[0], "行情主站");
    EXPECT_EQ(quotes[1], "行情备站");
    EXPECT_EQ(ListSites(nullptr, 2, path.c_str()), 2) << "a record's name decides its kind";
    // Five sections were added and the proxy does not count: 5 - 1 = 4. SetCurrent has also
    // created the common section, which is skipped as well.
    EXPECT_EQ(ListSites(nullptr, SITE_KIND_ANY, path.c_str()), 4) << "never the proxy or the common section";

    SiteRecord next{};
    ASSERT_TRUE(PickNextSite("行情主站", &next, 1, path.c_str()));
    EXPECT_EQ(next.GetSiteName(), "行情备站");
    ASSERT_TRUE(PickNextSite("行情备站", &next, 1, path.c_str()));
    EXPECT_EQ(next.GetSiteName(), "行情主站") << "wraps to the first";
    // A name that is not in the list has no successor, so the call fails instead of starting from
    // the first site.
    EXPECT_FALSE(PickNextSite("行情别处", &next, 1, path.c_str()));
    SiteRecord random{};
    ASSERT_TRUE(PickRandomSite(&random, 1, path.c_str()));
    // Either site is a correct answer, because the choice is random.
    EXPECT_TRUE(random.GetSiteName() == "行情主站" || random.GetSiteName() == "行情备站");
}

TEST_F(SiteFileTest, SiteForKindTakesTheCommonAccountWhenAsked)
{
    AddSite("行情主站", Site("行情主站", "10.0.0.1", 7001, "own"));
    SetCurrent(1, "行情主站");
    SiteRecord out{};
    out.m_wOptions = 8;
    ASSERT_TRUE(ReadSiteForKind(&out, 1, nullptr, path.c_str()));
    EXPECT_EQ(out.GetAddress(), "10.0.0.1");
    EXPECT_EQ(out.m_wPort, 7001);
    EXPECT_STREQ(out.m_szUserId, "own");
    EXPECT_EQ(out.m_wOptions, 8) << "run-time fields are kept";

    CommonSiteInfo common{};
    ReadCommonSiteInfo(&common, path.c_str());
    // Changed in memory only and not written to the file. The shared account can therefore come
    // only from the record passed in, which is used in place of the stored one.
    common.m_byCommonAccount = 1;
    std::strcpy(common.m_szCommonUserId, "shared");
    ASSERT_TRUE(ReadSiteForKind(&out, 1, &common, path.c_str()));
    EXPECT_STREQ(out.m_szUserId, "shared");

    SiteRecord none{};
    EXPECT_FALSE(ReadSiteForKind(&none, 1, nullptr, (dir.str() + "missing.ini").c_str()));
    none.SetAddress("h");
    none.m_wPort = 1;
    EXPECT_TRUE(ReadSiteForKind(&none, 1, nullptr, (dir.str() + "missing.ini").c_str()))
        << "without the file, a record that names a server is enough";
}

TEST_F(SiteFileTest, CurrentSiteIsStored)
{
    // No file exists yet, so this call also has to create the common record.
    ASSERT_TRUE(WriteCurrentSite("期货一", 2, path.c_str()));
    CommonSiteInfo common{};
    ASSERT_TRUE(ReadCommonSiteInfo(&common, path.c_str()));
    EXPECT_EQ(GetSiteSectionName(&common, 2), "期货一");
    // Reading an unknown kind gives an empty name, while writing one is refused.
    EXPECT_EQ(GetSiteSectionName(&common, 8), "");
    EXPECT_FALSE(WriteCurrentSite("交易一", 7, path.c_str())) << "kind 7 has no channel";
}

// A written entry reads back through the reader, at its index or as the
// section's current server; a section that already names its current
// server keeps that name, and the entry goes there.
TEST_F(SiteFileTest, AWrittenServerEntryReadsBack)
{
    CCommSiteConfig config(path.c_str());
    ServerEntry written;
    written.m_strName = "资讯站点";
    written.m_strAddress = "127.0.0.1:5801";
    written.m_nPort = 5801;
    written.m_strVirtualPath = "info/";
    const auto same = [&](const ServerEntry& read) {
        return read.m_strName == written.m_strName && read.m_strAddress == written.m_strAddress &&
               read.m_nPort == written.m_nPort && read.m_strVirtualPath == written.m_strVirtualPath;
    };
    ServerEntry read;
    ASSERT_EQ(config.ReadServerEntry("资讯站点", read, -1), -1) << "no site before the write";
    // The section names no current server yet, so -1 stores the section's own name as current and
    // puts the entry at index 0.
    ASSERT_TRUE(config.WriteServerEntry("资讯站点", written, -1));
    EXPECT_EQ(config.ReadServerEntry("资讯站点", read, -1), 0);
    EXPECT_TRUE(same(read)) << read.m_strName << " " << read.m_strAddress << " " << read.m_nPort;
    EXPECT_EQ(config.GetProfileString("资讯站点", "Socket/Http/Https_Cur_Server"), "资讯站点");

    // Address and port differ from those at index 0, so a read that ignored the index would be
    // noticed. Index 1 stays empty, and the gap does no harm.
    written.m_strAddress = "example.org";
    written.m_nPort = 80;
    ASSERT_TRUE(config.WriteServerEntry("资讯站点", written, 2));
    EXPECT_EQ(config.ReadServerEntry("资讯站点", read, 2), 2);
    EXPECT_TRUE(same(read)) << "at index 2: " << read.m_strAddress;

    // The current server now names another section. The entry written through 服务器 therefore lands
    // in 主机组 at index 0.
    config.WriteProfileString("服务器", "Socket/Http/Https_Cur_Server", "主机组");
    ASSERT_TRUE(config.WriteServerEntry("服务器", written, -1));
    EXPECT_EQ(config.GetProfileString("服务器", "Socket/Http/Https_Cur_Server"), "主机组");
    EXPECT_EQ(config.ReadServerEntry("主机组", read, 0), 0);
    EXPECT_TRUE(same(read)) << "in the named section: " << read.m_strAddress;
    EXPECT_FALSE(config.WriteServerEntry("", written, 0));
}

TEST_F(SiteFileTest, ServerEntriesAccountsAndProxies)
{
    CCommSiteConfig config(path.c_str());
    config.WriteProfileString("服务器", "Socket/Http/Https_Cur_Server", "主机组");
    config.WriteProfileString("主机组", "Socket/Http/Https_Name0", "主机");
    config.WriteProfileString("主机组", "Socket/Http/Https_Address0", "example.org");
    ServerEntry entry;
    // -1 follows the current server from 服务器 to 主机组 and reads index 0 there. With an explicit
    // index the section is read directly.
    EXPECT_EQ(config.ReadServerEntry("服务器", entry, -1), 0);
    EXPECT_EQ(entry.m_strName, "主机");
    EXPECT_EQ(entry.m_nPort, 8001) << "missing port";
    EXPECT_EQ(config.ReadServerEntry("主机组", entry, 1), -1) << "empty address";

    config.WriteProfileString("帐号", "Socket/Http/Https_UserID0", "alice");
    config.WriteProfileInt("帐号", "Socket/Http/Https_SavePwd0", 1);
    // The password is stored scrambled, and ReadAccount has to return it plain.
    config.WriteProfileString("帐号", "Socket/Http/Https_Pwd0", ScrambleStoredPassword("s3cret").c_str());
    AccountEntry account;
    EXPECT_EQ(config.ReadAccount("帐号", account, 0), 0);
    EXPECT_EQ(account.m_strPassword, "s3cret");
    EXPECT_EQ(config.ReadAccount("帐号", account, 1), -1);

    config.WriteProfileInt("代理", "Socket/Http/Https_UseProxy", 1);
    ProxySettings proxy;
    EXPECT_EQ(config.ReadProxySettings("代理", proxy), 1);
    EXPECT_EQ(proxy.m_nPort, 1080) << "missing proxy port";
}

TEST_F(SiteFileTest, ProfileBinaryRoundTrips)
{
    CCommSiteConfig config(path.c_str());
    const uint8_t data[] = {0x00, 0x7F, 0x80, 0xFF, 0x41};
    ASSERT_TRUE(config.WriteProfileBinary("bin", "v", data, sizeof(data)));
    // Two letters per byte, low half first: 00 AA, 7F PH, 80 AI, FF PP, 41 BE. PP for FF shows
    // that the unsigned form is used.
    EXPECT_EQ(config.GetProfileString("bin", "v"), "AAPHAIPPBE");
    std::vector<BYTE> back;
    ASSERT_TRUE(config.GetProfileBinary("bin", "v", back));
    EXPECT_EQ(back, std::vector<BYTE>(std::begin(data), std::end(data)));
    EXPECT_FALSE(config.GetProfileBinary("bin", "missing", back));
}

TEST(ChannelTables, RandomFlagsAndEnabledCount)
{
    CommonSiteInfo common{};
    // Index 2 belongs to kind 3. The byte is read as signed, so 0xFF comes back as -1.
    common.m_byRandomSite[2] = 0xFF;
    common.m_byRandomSite7 = 1;
    EXPECT_EQ(GetSiteRandomFlag(&common, 3), -1);
    // Kind 7 has a field of its own outside the array: 0x107 & 0xFF = 7.
    EXPECT_EQ(GetSiteRandomFlag(&common, 0x107), 1) << "only the low 8 bits of the kind count";
    EXPECT_EQ(GetSiteRandomFlag(&common, 8), 0);

    // The tables are global, so both are cleared before the test sets its own values.
    SetChannelClassMask(-1, 0);
    SetChannelClassMask(4, 0x10);
    EXPECT_TRUE(IsChannelMarketEnabled(4));
    EXPECT_FALSE(IsChannelMarketEnabled(1));
    EXPECT_FALSE(IsChannelMarketEnabled(7));
    SetChannelState(2, 1);
    SetChannelClassMask(-1, 0);
    EXPECT_EQ(GetChannelState(2), 0) << "-1 clears both tables";
}
