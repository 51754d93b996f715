// The URL of a blade elsewhere: what is understood, and what is refused with its reason.
#include "host/connect/Elsewhere.h"

#include "host/UsageError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace bmhost;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

TEST(Elsewhere, AUrlIsHostAndPort) {
    struct UrlCase {
        const char* m_url;
        bool m_tls;
        const char* m_host;
        unsigned m_port;
        const char* m_text;
    };
    const UrlCase cases[] = {
        {"https://blade7.example", true, "blade7.example", 8443, "https://blade7.example:8443"},
        {"HTTPS://Blade7/", true, "blade7", 8443, "https://blade7:8443"},
        {"https://192.0.2.7:443", true, "192.0.2.7", 443, "https://192.0.2.7:443"},
        {"https://[2001:DB8::7]", true, "2001:db8::7", 8443, "https://[2001:db8::7]:8443"},
        {"https://[2001:db8::7]:65535/", true, "2001:db8::7", 65535, "https://[2001:db8::7]:65535"},
        {"https://localhost:1", true, "localhost", 1, "https://localhost:1"},
        {"http://127.0.0.1:18080", false, "127.0.0.1", 18080, "http://127.0.0.1:18080"},
        {"http://127.8.9.10:18080", false, "127.8.9.10", 18080, "http://127.8.9.10:18080"},
        {"http://[::1]:18080/", false, "::1", 18080, "http://[::1]:18080"},
        {"http://localhost:18080", false, "localhost", 18080, "http://localhost:18080"},
    };
    for (const UrlCase& testCase : cases) {
        const Elsewhere place = ElsewhereOf(testCase.m_url);
        EXPECT_EQ(testCase.m_tls, place.m_tls) << testCase.m_url;
        EXPECT_EQ(testCase.m_host, place.m_host);
        EXPECT_EQ(testCase.m_port, place.m_port);
        EXPECT_EQ(testCase.m_text, place.Url());
        EXPECT_EQ(place.Url(), (place.m_tls ? "https://" : "http://") + place.Authority());
    }
}

TEST(Elsewhere, OtherUrlsAreRefusedWithTheReason) {
    struct WrongUrlCase {
        const char* m_url;
        const char* m_reason;
    };
    const WrongUrlCase cases[] = {
        {"", "expected https://HOST[:PORT]"},
        {"blade7", "expected https://HOST[:PORT]"},
        {"blade7:8443", "expected https://HOST[:PORT]"},
        {"ftp://blade7", "expected https://HOST[:PORT]"},
        {"unix:///run/bmhost/bmhost.sock", "expected https://HOST[:PORT]"},
        {"https://", "there is no HOST in it"},
        {"https://:8443", "there is no HOST in it"},
        {"https:///v1", "nothing stands after PORT"},
        {"https://blade7/v1/blade", "nothing stands after PORT"},
        {"https://blade7?x", "nothing stands after PORT"},
        {"https://blade7#x", "nothing stands after PORT"},
        {"https://blade7:0", "PORT is a number from 1 to 65535"},
        {"https://blade7:65536", "PORT is a number from 1 to 65535"},
        {"https://blade7:", "PORT is a number from 1 to 65535"},
        {"https://blade7:+8", "PORT is a number from 1 to 65535"},
        {"https://blade7: 8", "PORT is a number from 1 to 65535"},
        {"https://2001:db8::7", "PORT is a number from 1 to 65535"},
        {"https://[2001:db8::7", "brackets are for an IPv6 address"},
        {"https://[blade7]", "brackets are for an IPv6 address"},
        {"https://[::7]8443", "after the brackets comes :PORT"},
        {"https://[::zz]", "'::zz' is no address"},
        {"https://[fe80::1%eth0]", "is no address"},
        {"https://-Pn", "neither a name nor an address"},
        {"https://.blade7", "neither a name nor an address"},
        {"https://blade 7", "neither a name nor an address"},
        {"https://blade7\r\nX: y", "neither a name nor an address"},
        {"https://bl\xC3\xA4tt", "neither a name nor an address"},
        {"http://127.0.0.1", "http:// needs its PORT"},
        {"http://blade7:18080", "would send the password over the network in clear"},
        {"http://192.0.2.7:18080", "would send the password over the network in clear"},
        {"http://0.0.0.0:18080", "would send the password over the network in clear"},
        {"http://127.0.0.1.example:18080", "would send the password over the network in clear"},
        {"http://127.1:18080", "would send the password over the network in clear"},
        {"http://[::ffff:127.0.0.1]:18080", "would send the password over the network in clear"},
        {"http://[2001:db8::7]:18080", "would send the password over the network in clear"},
    };
    for (const WrongUrlCase& testCase : cases)
        EXPECT_THAT(UsageErrorOf([&] { ElsewhereOf(testCase.m_url); }), HasSubstr(testCase.m_reason)) << testCase.m_url;
    EXPECT_THAT(UsageErrorOf([] { ElsewhereOf("https://" + std::string(254, 'a')); }), HasSubstr("too long"));
}

TEST(Elsewhere, APasswordInTheUrlIsRefusedAndNotRepeated) {
    for (const char* url : {"https://anna:horse@blade7", "http://anna:horse@127.0.0.1:18080"})
        EXPECT_THAT(UsageErrorOf([&] { ElsewhereOf(url); }),
                    AllOf(HasSubstr("--account and --password-file say who asks"), Not(HasSubstr("horse"))));
}

TEST(Elsewhere, WhoAsksIsEncoded) {
    Elsewhere place = ElsewhereOf("https://blade7");
    EXPECT_EQ("", place.Authorization());
    // As RFC 7617 has it.
    place.m_account = "Aladdin";
    place.m_password = "open sesame";
    EXPECT_EQ("Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==", place.Authorization());
    place.m_account = "a";
    place.m_password = "\xFF\xFE"; // 4 bytes with the colon
    EXPECT_EQ("Basic YTr//g==", place.Authorization());
    place.m_password = "b";
    EXPECT_EQ("Basic YTpi", place.Authorization());
    place.m_password = "bcd";
    EXPECT_EQ("Basic YTpiY2Q=", place.Authorization());
}

} // namespace
