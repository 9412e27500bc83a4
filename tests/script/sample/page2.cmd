/* Destination: where the program goes */
parse arg previous
call inst_save_pos previous
w = tl_window_new(HWND_DESKTOP, INSTALLER_TITLE '- Destination', inst_bitor(TL_FCF_TITLEBAR, TL_FCF_SYSMENU, TL_FCF_SIZEBORDER))
box = tl_box_new(BOXVERT, 4)
call tl_box_pack_start w, box, 0, 0, TRUE, TRUE, 0
ask = tl_text_new('Install' INSTALLER_APPLICATION 'into:', 20)
call tl_box_pack_start box, ask, 300, 20, TRUE, FALSE, 2
entry = tl_entryfield_new(INSTALLER_PATH, 21)
call tl_box_pack_start box, entry, 300, 24, TRUE, FALSE, 2
folders = tl_container_new(22)
call tl_box_pack_start box, folders, 300, 120, TRUE, TRUE, 2
drives = tl_listbox_new(23, 0)
call tl_box_pack_start box, drives, 300, 60, TRUE, FALSE, 2
row = tl_box_new(BOXHORZ, 0)
call tl_box_pack_start box, row, 0, 0, TRUE, FALSE, 0
call tl_box_pack_start row, 0, 10, 30, TRUE, FALSE, 0
cancel = tl_button_new('Cancel', 24)
call tl_box_pack_start row, cancel, 70, 30, FALSE, FALSE, 2
install = tl_button_new('Install', 25)
call tl_box_pack_start row, install, 70, 30, FALSE, FALSE, 2
call inst_setdircontainer folders, entry, drives
call inst_savevar 'destination entry', entry
call inst_restore_pos w
call tl_window_destroy previous
call inst_setwindow w
call inst_setbutton cancel, 'exit'
call inst_setbutton install, 'page3.cmd'
return 0
