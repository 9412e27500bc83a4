// The script driver: TRELLIS_DRIVER=FILE runs automation steps from FILE inside any Trellis
// executable. The window manager calls this from the first WinInitialize of the process.
#pragma once

// Starts the driver thread when TRELLIS_DRIVER is set; does nothing otherwise or when it
// already runs.
void automation_start_driver_if_requested();
