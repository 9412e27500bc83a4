/* viewlic.cmd: the licence in the file viewer, a window of its own beside the page. */
call inst_viewfile 'LICENSE.TXT'
return 0
