// Demo seeding: the account the run command prints always signs in with the printed password.
#include "test_server.h"

#include <gtest/gtest.h>

using namespace mirelune;
using namespace mirelune::test;

TEST(Seed, DemoPasswordIsRestoredWhenChanged) {
    TestServer s;
    ASSERT_TRUE(seedDemo(s.app(), "13844440001", "demo1234"));
    EXPECT_FALSE(restoreDemoPassword(s.app(), "13844440001", "demo1234"));

    const std::string token = s.login("13844440001", "demo1234");
    ASSERT_EQ(s.put("/api/auth/profile", Json{{"oldPassword", "demo1234"}, {"newPassword", "changed99"}}, token).status, 200);
    EXPECT_EQ(s.post("/api/auth/login", Json{{"username", "13844440001"}, {"password", "demo1234"}}).status, 401);

    // A second start: the account is kept, its password is the configured one again.
    EXPECT_FALSE(seedDemo(s.app(), "13844440001", "demo1234"));
    EXPECT_TRUE(restoreDemoPassword(s.app(), "13844440001", "demo1234"));
    EXPECT_EQ(s.post("/api/auth/login", Json{{"username", "13844440001"}, {"password", "demo1234"}}).status, 200);
    EXPECT_EQ(s.post("/api/auth/login", Json{{"username", "13844440001"}, {"password", "changed99"}}).status, 401);
    // Sessions of the changed password end with it.
    EXPECT_EQ(s.get("/api/auth/me", token).status, 401);

    EXPECT_FALSE(restoreDemoPassword(s.app(), "13899999999", "demo1234"));
}
