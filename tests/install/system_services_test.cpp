#include "install/system_services.h"
#include "tests/install/install_fixture.h"

using namespace trellis_test;

namespace {

class SystemServices : public InstallDrive {};

TEST_F(SystemServices, RebootWithoutTheDeviceReturnsTheOpenError) {
    ASSERT_TRUE(install_log_open());
    install_log_write("<Start>\r\n");
    APIRET rc = reboot_system();
    EXPECT_EQ(rc, ERROR_OPEN_FAILED);  // no DOS$ device on this host, and open-if-exists fails so
    EXPECT_EQ(log_text(), "<Start>\r\n");
    EXPECT_TRUE(install_log_is_open());
}

}  // namespace
