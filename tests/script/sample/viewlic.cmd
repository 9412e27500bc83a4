/* The licence in a window of its own */
call inst_viewfile 'licence.txt'
return 0
