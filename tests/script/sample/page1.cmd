/* Welcome: what is installed, and the licence to read first */
parse arg hidden
w = tl_window_new(HWND_DESKTOP, INSTALLER_TITLE, inst_bitor(TL_FCF_TITLEBAR, TL_FCF_SYSMENU, TL_FCF_SIZEBORDER))
box = tl_box_new(BOXVERT, 4)
call tl_box_pack_start w, box, 0, 0, TRUE, TRUE, 0
welcome = tl_text_new('Welcome to' INSTALLER_APPLICATION INSTALLER_VERSION'. Please read the licence.', 10)
call tl_box_pack_start box, welcome, 300, 20, TRUE, FALSE, 2
licence = tl_mle_new(11)
call tl_box_pack_start box, licence, 300, 150, TRUE, TRUE, 2
row = tl_box_new(BOXHORZ, 0)
call tl_box_pack_start box, row, 0, 0, TRUE, FALSE, 0
view = tl_button_new('View licence', 12)
call tl_box_pack_start row, view, 100, 30, FALSE, FALSE, 2
call tl_box_pack_start row, 0, 10, 30, TRUE, FALSE, 0
cancel = tl_button_new('Cancel', 13)
call tl_box_pack_start row, cancel, 70, 30, FALSE, FALSE, 2
next = tl_button_new('Next', 14)
call tl_box_pack_start row, next, 70, 30, FALSE, FALSE, 2
call inst_mleview 'licence.txt', licence
call tl_window_set_pos_size w, 100, 100, 480, 320
call tl_window_show w
call inst_setwindow w
call inst_setbutton view, 'viewlic.cmd'
call inst_setbutton cancel, 'exit'
call inst_setbutton next, 'page2.cmd'
return 0
