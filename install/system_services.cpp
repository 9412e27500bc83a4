/*
 * Requests a restart with a control call to a system device.
 */
#include "install/system_services.h"

#include "install/install_log.h"
#include "toolkit/platform/dos/dos.h"

APIRET reboot_system() {
    // Has to come before the device call: once the restart takes effect, nothing here can write
    // the log any more.
    install_log_sync();
    HFILE device = 0;
    ULONG action = 0;
    APIRET rc = DosOpen("\\DEV\\DOS$", &device, &action, 0, 0, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                        OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr);
    if (rc != NO_ERROR) return rc;
    rc = DosDevIOCtl(device, 0xD5, 0xAB, nullptr, 0, nullptr, nullptr, 0, nullptr);
    DosClose(device);
    return rc;
}
