#!/bin/sh
# Runs a test program as an ordinary user when the tests run as root, so that rows about who may
# write a file hold for both: root may write any file natively, where Windows refuses a read-only
# one to an administrator too. Skipped (77) when not root, when there is no tool or user to switch
# to, or when that user cannot reach the program.
#   as_ordinary_user.sh PROGRAM ARGS...
[ "$(id -u)" = 0 ] || { echo "not root: the run itself is an ordinary user's"; exit 77; }
command -v setpriv >/dev/null && id nobody >/dev/null 2>&1 || { echo "no setpriv or no user nobody"; exit 77; }
as_nobody() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME=/tmp TMPDIR=/tmp "$@"; }
as_nobody test -x "$1" || { echo "nobody cannot run $1"; exit 77; }
as_nobody "$@"
