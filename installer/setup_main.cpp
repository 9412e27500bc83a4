// trellis-setup: the installer program. A payload appended to a copy of it (by trellis-pack)
// makes that copy an installer.
#include "installer/command_line.h"
#include "installer/settings.h"
#include "installer/startup.h"

int main(int argc, char* argv[]) {
    int code = run_command_line(argc, argv);
    if (code != SETUP_GO_ON) installer_exit(code);
    installer_exit(run_installer(argc, argv));
}
