// Device and application services.
#include "platform/device/device.h"

#include "tests/support/engine_fixture.h"

namespace furrow::testing {
namespace {

// Checks the device service: which links it opens, where its memory figure comes from, and the
// settings a test can override. The service belongs to the engine, so a value set through one
// reference is seen by whoever looks it up again. Opening a link or quitting is only recorded
// here, which lets the tests read the outcome afterwards.
class DeviceTest : public EngineTest {
protected:
    Device& device = Device::of(engine);
};

TEST_F(DeviceTest, OpensOnlyWebLinks) {
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"http://example.com", true},
        {"https://play.example.com/store/apps/details?id=x", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/file", false},
        {"", false},
        {"https://", false},
        {"https:///path", false},
        {"http://example.com/a b", false},
        {"https://example.com/\n--help", false},
        {"example.com", false},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        // Clearing the log first ties the single line expected below to this link, info if opened
        // and error if refused.
        log.clear();
        EXPECT_EQ(device.open_url(c.url), c.opens) << c.url;
        ASSERT_EQ(log.lines().size(), 1u) << c.url;
        EXPECT_EQ(log.lines()[0].level, c.opens ? LogLevel::info : LogLevel::error) << c.url;
        if (c.opens) expected.push_back(c.url);
    }
    // Accepted links are kept in order and exactly as given, so the upper-case one stays upper
    // case.
    EXPECT_EQ(device.opened_urls(), expected);
    EXPECT_FALSE(device.launch_urls()) << "nothing is started in tests";
}

TEST_F(DeviceTest, MemoryComesFromTheMachineUnlessSet) {
    EXPECT_GT(read_system_memory_mb(), 0);
    EXPECT_EQ(device.memory_mb(), read_system_memory_mb());
    device.set_memory_mb(2048);
    // Looks the service up afresh to show that the override lives in the engine's own device.
    EXPECT_EQ(Device::of(engine).memory_mb(), 2048);
}

TEST_F(DeviceTest, VersionNetworkSleepAndQuit) {
    EXPECT_FALSE(device.version().empty());
    EXPECT_EQ(device.identifier(), package_identifier);
    device.set_version("1.2");
    EXPECT_EQ(device.version(), "1.2");

    EXPECT_TRUE(device.network_reachable());
    device.set_network_reachable(false);
    EXPECT_EQ(device.reachability(), NetworkReachability::not_reachable);

    device.set_sleep_timeout(sleep_never);
    EXPECT_EQ(device.sleep_timeout(), sleep_never);

    EXPECT_FALSE(device.quit_requested());
    device.quit();
    EXPECT_TRUE(device.quit_requested());
}

} // namespace
} // namespace furrow::testing
