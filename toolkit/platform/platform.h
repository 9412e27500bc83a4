// The platform's public header: every service of the system that the toolkit and the
// installer call. Each area has its own header; this one gathers them.
#pragma once
#include "types.h"
#include "dos/dos.h"
#include "pm/pm.h"
#include "gpi/gpi.h"
#include "pm/controls/controls.h"
#include "wps/wps.h"
#include "spool/spool.h"
#include "profile/profile.h"
