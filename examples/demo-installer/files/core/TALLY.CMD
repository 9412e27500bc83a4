/* TALLY.CMD: counts the lines, words and characters of text files and shows the words
   used most, leaving out the common ones listed in %TALLY_HOME%\LISTS\STOPWORD.LST. */
parse arg files
if files = '' then do
  say 'usage: TALLY file...'
  exit 1
end
home = value('TALLY_HOME',, 'OS2ENVIRONMENT')
if home = '' then home = directory()
stop. = 0
list = home'\LISTS\STOPWORD.LST'
do while lines(list) > 0
  w = translate(strip(linein(list)))
  if w \= '' then stop.w = 1
end
call stream list, 'C', 'CLOSE'

count. = 0
seen = ''
total_lines = 0; total_words = 0; total_chars = 0
do f = 1 to words(files)
  file = word(files, f)
  if stream(file, 'C', 'QUERY EXISTS') = '' then do
    say file': no such file'
    iterate
  end
  n_lines = 0; n_words = 0; n_chars = 0
  do while lines(file) > 0
    line = linein(file)
    n_lines = n_lines + 1
    n_chars = n_chars + length(line)
    clean = translate(line, ' ', '.,;:!?()"''')
    do i = 1 to words(clean)
      w = translate(word(clean, i))
      n_words = n_words + 1
      if stop.w then iterate
      if count.w = 0 then seen = seen w
      count.w = count.w + 1
    end
  end
  call stream file, 'C', 'CLOSE'
  say right(n_lines, 8) right(n_words, 8) right(n_chars, 9) ' 'file
  total_lines = total_lines + n_lines
  total_words = total_words + n_words
  total_chars = total_chars + n_chars
end
if words(files) > 1 then say right(total_lines, 8) right(total_words, 8) right(total_chars, 9) '  total'

/* The ten words used most, most frequent first. */
say
say 'Words used most:'
do rank = 1 to 10
  best = ''; most = 0
  do i = 1 to words(seen)
    w = word(seen, i)
    if count.w > most then do; best = w; most = count.w; end
  end
  if best = '' then leave
  say right(most, 8) ' 'best
  count.best = 0
end
exit 0
