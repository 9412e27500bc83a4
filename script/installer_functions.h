// The installer's own script functions: pages, bound buttons, packages and destination,
// files of archive 0, variables between scripts, the installation and the end.
#pragma once
#include "script/script_args.h"
#include "toolkit/platform/types.h"

SCRIPT_FUNCTION(script_inst_grabfile);
SCRIPT_FUNCTION(script_inst_viewfile);
SCRIPT_FUNCTION(script_inst_mleview);
SCRIPT_FUNCTION(script_inst_setdircontainer);
SCRIPT_FUNCTION(script_inst_setwindow);
SCRIPT_FUNCTION(script_inst_setbutton);
SCRIPT_FUNCTION(script_inst_setslider);
SCRIPT_FUNCTION(script_inst_start);
SCRIPT_FUNCTION(script_inst_packages);
SCRIPT_FUNCTION(script_inst_updateentry);
SCRIPT_FUNCTION(script_inst_savevar);
SCRIPT_FUNCTION(script_inst_removevar);
SCRIPT_FUNCTION(script_inst_findvar);
SCRIPT_FUNCTION(script_inst_mesg);
SCRIPT_FUNCTION(script_inst_querycheck);
SCRIPT_FUNCTION(script_inst_setdir);
SCRIPT_FUNCTION(script_inst_querytext);
SCRIPT_FUNCTION(script_inst_bitor);
SCRIPT_FUNCTION(script_inst_reboot);
SCRIPT_FUNCTION(script_inst_exit);
SCRIPT_FUNCTION(script_inst_save_pos);
SCRIPT_FUNCTION(script_inst_restore_pos);
SCRIPT_FUNCTION(script_inst_chdir);

// What inst_save_pos keeps for inst_restore_pos; all 0 until the first save.
struct SavedPosition {
    LONG x;
    LONG y;
    ULONG width;
    ULONG height;
};
extern SavedPosition saved_position;
