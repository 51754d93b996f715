// Where lock and socket of a blade's resident host are.
#include "host/client/HostSocket.h"
#include "host/client/HttpWire.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace bmhost;

class HostPlaceTest : public testing::Test {
protected:
    HostPlaceTest() {
        if (const char* value = getenv("BLADESIM_RUN_DIR"); value != nullptr) m_before = value;
    }
    ~HostPlaceTest() override {
        unsetenv("BLADESIM_RUN_DIR");
        if (m_before) setenv("BLADESIM_RUN_DIR", m_before->c_str(), 1);
    }

private:
    std::optional<std::string> m_before;
};

TEST_F(HostPlaceTest, OfASimulatedBladeIsItsRunFolder) {
    setenv("BLADESIM_RUN_DIR", "/tmp/blade", 1);
    EXPECT_EQ("/tmp/blade", PlaceOfHost().m_folder);
    EXPECT_EQ("/tmp/blade/bmhost.lock", PlaceOfHost().Lock());
    EXPECT_EQ("/tmp/blade/bmhost.sock", PlaceOfHost().Socket());
}

TEST_F(HostPlaceTest, OfAMachineIsTheSameWhoeverAsks) {
    unsetenv("BLADESIM_RUN_DIR");
    EXPECT_EQ("/run/bmhost", PlaceOfHost().m_folder);
    setenv("BLADESIM_RUN_DIR", "", 1);
    EXPECT_EQ("/run/bmhost", PlaceOfHost().m_folder);
}

TEST_F(HostPlaceTest, ABladeElsewhereIsAskedByItsOwnNameAndWithWhoAsks) {
    Elsewhere blade = ElsewhereOf("https://[2001:db8::7]");
    blade.m_account = "Aladdin";
    blade.m_password = "open sesame";
    const HostPlace place{"", std::make_shared<const Elsewhere>(blade)};
    EXPECT_EQ("https://[2001:db8::7]:8443", place.Text());
    const std::string head = RequestHeadFor(place, {"GET", "/v1/blade", ""});
    EXPECT_THAT(head, testing::HasSubstr("\r\nHost: [2001:db8::7]:8443\r\n"));
    EXPECT_THAT(head, testing::HasSubstr("\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"));
    const std::string own = RequestHeadFor({"/run/bmhost"}, {"GET", "/v1/blade", ""});
    EXPECT_THAT(own, testing::HasSubstr("\r\nHost: localhost\r\n"));
    EXPECT_THAT(own, testing::Not(testing::HasSubstr("Authorization")));
}

} // namespace
