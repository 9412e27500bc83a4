// The script functions that carry the names of toolkit operations and forward to them.
// Those that create windows (and tl_window_destroy) have the main thread do the work
// through hidden_window, so that every window belongs to the main thread.
#pragma once
#include "script/script_args.h"
#include "toolkit/platform/types.h"

// Where the main thread leaves the result of a forwarded call: one cell, which is enough
// because scripts run one at a time and the main thread runs one request at a time.
extern ULONG gui_result;

SCRIPT_FUNCTION(script_tl_box_pack_start);
SCRIPT_FUNCTION(script_tl_box_pack_end);
SCRIPT_FUNCTION(script_tl_box_new);
SCRIPT_FUNCTION(script_tl_groupbox_new);
SCRIPT_FUNCTION(script_tl_window_hide);
SCRIPT_FUNCTION(script_tl_window_show);
SCRIPT_FUNCTION(script_tl_window_destroy);
SCRIPT_FUNCTION(script_tl_window_set_font);
SCRIPT_FUNCTION(script_tl_window_set_color);
SCRIPT_FUNCTION(script_tl_window_new);
SCRIPT_FUNCTION(script_tl_bitmap_new);
SCRIPT_FUNCTION(script_tl_container_new);
SCRIPT_FUNCTION(script_tl_text_new);
SCRIPT_FUNCTION(script_tl_mle_new);
SCRIPT_FUNCTION(script_tl_entryfield_new);
SCRIPT_FUNCTION(script_tl_entryfield_password_new);
SCRIPT_FUNCTION(script_tl_combobox_new);
SCRIPT_FUNCTION(script_tl_button_new);
SCRIPT_FUNCTION(script_tl_spinbutton_new);
SCRIPT_FUNCTION(script_tl_percent_new);
SCRIPT_FUNCTION(script_tl_checkbox_new);
SCRIPT_FUNCTION(script_tl_radiobutton_new);
SCRIPT_FUNCTION(script_tl_listbox_new);
SCRIPT_FUNCTION(script_tl_listbox_append);
SCRIPT_FUNCTION(script_tl_listbox_select);
SCRIPT_FUNCTION(script_tl_listbox_selected);
SCRIPT_FUNCTION(script_tl_window_set_pos);
SCRIPT_FUNCTION(script_tl_window_set_size);
SCRIPT_FUNCTION(script_tl_window_set_pos_size);
SCRIPT_FUNCTION(script_tl_window_set_style);
SCRIPT_FUNCTION(script_tl_window_set_icon);
SCRIPT_FUNCTION(script_tl_window_set_bitmap);
SCRIPT_FUNCTION(script_tl_window_set_text);
SCRIPT_FUNCTION(script_tl_window_enable);
SCRIPT_FUNCTION(script_tl_window_disable);
SCRIPT_FUNCTION(script_tl_checkbox_get);
SCRIPT_FUNCTION(script_tl_checkbox_set);
SCRIPT_FUNCTION(script_tl_screen_width);
SCRIPT_FUNCTION(script_tl_screen_height);
SCRIPT_FUNCTION(script_tl_yesno);
