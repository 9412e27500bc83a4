#!/usr/bin/env bash
# Host headers belong to the platform (toolkit/platform/), the Regina adapter of the script
# host, the host-side writers and the programs, tests and benchmarks around the system; the
# rest reaches the host only through the control program. Prints every include that breaks
# this as FILE:LINE: TEXT and exits 1.
set -uo pipefail
ROOT="${1:?usage: check_host_headers.sh SOURCE_ROOT}"
cd "$ROOT" || exit 2

# Headers that reach the host: POSIX and Linux calls, threads, files by host path, the
# display, fonts and the pictures' codecs.
HOST='unistd\.h|fcntl\.h|pthread\.h|sys/[^>"]*|dirent\.h|poll\.h|termios\.h|dlfcn\.h|pwd\.h|grp\.h|spawn\.h|sched\.h|semaphore\.h|mntent\.h|utime\.h|libgen\.h|glob\.h|fnmatch\.h|wordexp\.h|syslog\.h|netdb\.h|netinet/[^>"]*|arpa/[^>"]*|linux/[^>"]*|signal\.h|SDL[^>"]*|ft2build\.h|freetype/[^>"]*|fontconfig/[^>"]*|X11/[^>"]*|png\.h|cairo[^>"]*|filesystem|fstream|thread'
PATTERN="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($HOST)[>\"]"

# Where host calls are the point.
ALLOWED='^(toolkit/platform/|tools/|examples/|tests/|bench/|build/|script/rexx_adapter\.(cpp|h)$|ace/writer\.cpp$|installer/payload_writer\.cpp$)'

status=0
while IFS= read -r -d '' file; do
    rel="${file#./}"
    [[ "$rel" =~ $ALLOWED ]] && continue
    if hits=$(grep -nE "$PATTERN" "$file"); then
        while IFS= read -r hit; do
            echo "$rel:$hit"
        done <<<"$hits"
        status=1
    fi
done < <(find . -path ./.git -prune -o -path ./build -prune -o -type f \
             \( -name '*.cpp' -o -name '*.cc' -o -name '*.c' -o -name '*.h' -o -name '*.hpp' \) -print0 | sort -z)

if [ "$status" -ne 0 ]; then
    echo "Host headers outside the platform: go through the control program (toolkit/platform/dos/dos.h)." >&2
fi
exit $status
