#!/usr/bin/env bash
# The header check on a small tree: it names the one include that is out of place, with its
# line, and passes the same includes where they belong.
set -uo pipefail
CHECK="${1:?usage: check_host_headers_selftest.sh CHECK_SCRIPT}"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/toolkit/platform/dos" "$tree/dialogs" "$tree/ace" "$tree/script" "$tree/tests/x"
printf '#include <unistd.h>\n' >"$tree/toolkit/platform/dos/files.cpp"
printf '#include <unistd.h>\n#include <sys/stat.h>\n' >"$tree/ace/writer.cpp"
printf '#include <dirent.h>\n' >"$tree/tests/x/t.cpp"
printf '#include <pthread.h>\n' >"$tree/script/rexx_adapter.cpp"
printf '// <unistd.h> in a comment\n#include <cstdio>\n' >"$tree/script/script_host.cpp"
printf '#include <cstring>\n\n  #  include <sys/stat.h>\n' >"$tree/dialogs/bad.cpp"
printf '#include "SDL.h"\n' >"$tree/ace/reader.h"

out=$("$CHECK" "$tree" 2>&1)
rc=$?
fail() { echo "selftest: $1"; echo "--- output:"; echo "$out"; exit 1; }
[ "$rc" -eq 1 ] || fail "expected exit 1, got $rc"
grep -q '^dialogs/bad.cpp:3:' <<<"$out" || fail "the include on line 3 of dialogs/bad.cpp is not named"
grep -q '^ace/reader.h:1:' <<<"$out" || fail "the quoted SDL include in ace/reader.h is not named"
[ "$(grep -c '^[a-z]' <<<"$out")" -eq 2 ] || fail "allowed places were reported"

rm "$tree/dialogs/bad.cpp" "$tree/ace/reader.h"
out=$("$CHECK" "$tree" 2>&1)
rc=$?
[ "$rc" -eq 0 ] || fail "a clean tree fails with $rc"
echo "selftest: ok"
