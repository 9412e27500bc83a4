/* page6.cmd: run after a successful installation. */
parse arg previous
call new_page
call heading 'Setup is complete'
call paragraph main, 'Tally' INSTALLER_VERSION 'has been installed in' inst_findvar('DESTINATION')'.', 40
call paragraph main, 'Open the Tally folder on your desktop to start it. The entries Setup added to CONFIG.SYS take effect when the system is restarted.', 56
call filler main, 10, 10, TRUE, TRUE
call button_row
call add_button 'Finish', 'finish.cmd'
call show_page
return 0

/* ---- the frame every page shares (each page script is a program of its own) ---- */

/* A page window of the installer's title with a vertical box inside; sets win and main. */
new_page: procedure expose win main HWND_DESKTOP INSTALLER_TITLE BOXVERT TRUE FALSE,
    TL_FCF_TITLEBAR TL_FCF_SYSMENU TL_FCF_DLGBORDER TL_FCF_SHELLPOSITION TL_FCF_TASKLIST
  flags = inst_bitor(TL_FCF_TITLEBAR, TL_FCF_SYSMENU, TL_FCF_DLGBORDER, TL_FCF_SHELLPOSITION, TL_FCF_TASKLIST)
  win = tl_window_new(HWND_DESKTOP, INSTALLER_TITLE, flags)
  main = tl_box_new(BOXVERT, 10)
  call tl_box_pack_start win, main, 0, 0, TRUE, TRUE, 0
  return

/* The page's heading, in a larger font. */
heading: procedure expose main TRUE FALSE
  parse arg words
  t = tl_text_new(words, 0)
  call tl_window_set_font t, '12.WarpSans Bold'
  call tl_box_pack_start main, t, 400, 28, TRUE, FALSE, 2
  return t

/* A paragraph of wrapped text, `tall` pixels high, into box `into`. */
paragraph: procedure expose TRUE FALSE TL_DT_WORDBREAK
  parse arg into, words, tall
  t = tl_text_new(words, 0)
  call tl_window_set_style t, TL_DT_WORDBREAK, TL_DT_WORDBREAK
  call tl_box_pack_start into, t, 400, tall, TRUE, FALSE, 2
  return t

/* The row of buttons at the bottom, pushed to the right; sets row. */
button_row: procedure expose main row BOXHORZ TRUE FALSE
  row = tl_box_new(BOXHORZ, 0)
  call tl_box_pack_start main, row, 0, 40, TRUE, FALSE, 0
  call filler row, 10, 30, TRUE, FALSE
  return

/* Empty room that takes what the others leave: an empty text, which the layout stretches
   like any other control. */
filler: procedure expose TRUE FALSE
  parse arg into, wide, tall, grow_wide, grow_tall
  call tl_box_pack_start into, tl_text_new('', 0), wide, tall, grow_wide, grow_tall, 0
  return

/* A button in the row that runs `script` (a page, or "exit") when clicked. */
add_button: procedure expose row TRUE FALSE
  parse arg label, script
  b = tl_button_new(label, 0)
  call tl_box_pack_start row, b, 90, 30, FALSE, FALSE, 4
  call inst_setbutton b, script
  return b

/* Names the page, shows it where the previous page was, and closes that one. */
show_page: procedure expose win previous
  call inst_setwindow win
  if previous = '' | previous = 0 then do
    call tl_window_set_pos_size win, (tl_screen_width() - 560) % 2, (tl_screen_height() - 420) % 2, 560, 420
    call tl_window_show win
  end
  else do
    call inst_save_pos previous
    call inst_restore_pos win
    call tl_window_destroy previous
  end
  return
