/* After the installation: say so, and end when the user has read it */
parse arg page
say 'Installed in' inst_findvar('destination')
call inst_save_pos page
w = tl_window_new(HWND_DESKTOP, INSTALLER_TITLE '- Finished', inst_bitor(TL_FCF_TITLEBAR, TL_FCF_SYSMENU))
box = tl_box_new(BOXVERT, 4)
call tl_box_pack_start w, box, 0, 0, TRUE, TRUE, 0
done = tl_text_new(INSTALLER_APPLICATION 'is installed in' inst_findvar('destination')'.', 40)
call tl_box_pack_start box, done, 300, 20, TRUE, FALSE, 2
finish = tl_button_new('Finish', 41)
call tl_box_pack_start box, finish, 70, 30, FALSE, FALSE, 2
call inst_restore_pos w
call tl_window_destroy page
call inst_setwindow w
call inst_setbutton finish, 'exit'
return 0
