#include "install/system_services.h"
#include "install_fixture.h"

using namespace trellis_test;

namespace {

class SystemServices : public InstallDrive {};

TEST_F(SystemServices, RebootWithoutTheDeviceReturnsTheOpenError) {
    ASSERT_TRUE(install_log_open());
    install_log_write("<Start>\r\n");
    APIRET rc = reboot_system();
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);  // there is no DOS$ device on this host: the call comes back
    EXPECT_EQ(log_text(), "<Start>\r\n");
    EXPECT_TRUE(install_log_is_open());
}

}  // namespace
