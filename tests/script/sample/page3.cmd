/* Progress: the installation runs, the bar and the text follow it */
parse arg previous
destination = inst_querytext(inst_findvar('destination entry'))
call inst_savevar 'destination', destination
call inst_updateentry destination
call inst_save_pos previous
w = tl_window_new(HWND_DESKTOP, INSTALLER_TITLE '- Installing', inst_bitor(TL_FCF_TITLEBAR, TL_FCF_SIZEBORDER))
box = tl_box_new(BOXVERT, 4)
call tl_box_pack_start w, box, 0, 0, TRUE, TRUE, 0
status = tl_text_new('Preparing the installation...', 30)
call tl_box_pack_start box, status, 300, 20, TRUE, FALSE, 2
bar = tl_percent_new(31)
call tl_box_pack_start box, bar, 300, 30, TRUE, FALSE, 2
call inst_restore_pos w
call tl_window_destroy previous
call inst_setwindow w
call inst_setslider bar, status
if inst_packages() then call inst_start 'done.cmd'
return 0
