// Restarting the system at the end of an installation.
#pragma once
#include "toolkit/platform/types.h"

// Asks the system to restart through its DOS$ device, once the install log's records are
// on the disk. Returns only when the restart could not be requested, with the error code.
// On this host the device does not exist, so the host itself is never restarted.
APIRET reboot_system();
