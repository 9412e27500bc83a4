// The platform's public header: every service of the system that the toolkit and the
// installer call. Each area has its own header; this one gathers them.
#pragma once
#include "types.h"
#if __has_include("dos/dos.h")
#include "dos/dos.h"
#endif
#if __has_include("pm/pm.h")
#include "pm/pm.h"
#endif
#if __has_include("gpi/gpi.h")
#include "gpi/gpi.h"
#endif
#if __has_include("pm/controls/controls.h")
#include "pm/controls/controls.h"
#endif
#if __has_include("wps/wps.h")
#include "wps/wps.h"
#endif
#if __has_include("spool/spool.h")
#include "spool/spool.h"
#endif
