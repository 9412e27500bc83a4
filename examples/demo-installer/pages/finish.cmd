/* finish.cmd: the restart question, then the end of Setup. */
if tl_yesno(INSTALLER_TITLE, 'Setup has changed CONFIG.SYS. Restart the system now, so that the changes take effect?') = 1 then
  call inst_reboot
call inst_exit
