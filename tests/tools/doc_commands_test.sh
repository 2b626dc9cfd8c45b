#!/usr/bin/env bash
# Every command of the README, the user guide and the host's READMEs runs as written. The commands
# of their ```sh blocks run from a scratch copy of the checkout whose build/<preset> is this build
# tree; a command that opens the host's windows must show its main window (it then waits for a
# person) and is ended. `./run TARGET` anywhere in those texts, in a block or in a line,
# must name a target of ./run (and `--only PART` a part of the reliability runner); those are not
# run here, since the test run is one of them.
#   doc_commands_test.sh native|mingw SOURCE_DIR BUILD_DIR
set -uo pipefail
mode=$1 source_dir=$2 build_dir=$3
cd "$source_dir" || exit 1
texts=(README.md docs/user-guide.md host/*/README.md)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/doc-commands.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
for part in examples scripts run; do ln -s "$source_dir/$part" "$scratch/$part"; done
mkdir -p "$scratch/build"
ln -s "$build_dir" "$scratch/build/$mode"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The targets ./run knows, from its own dispatch, and the reliability runner's parts.
targets=$(sed -n 's/^  \([a-z-]*\)) .*/\1/p' run | tr '\n' ' ')
parts=$(sed -n 's/^parts=(\(.*\))$/\1/p' scripts/reliability)
for text in "${texts[@]}"; do
  while IFS= read -r use; do
    target=$(printf '%s\n' "$use" | awk '{print $2}')
    case " $targets " in
      *" $target "*) ;;
      *) fail "$text: '$use' names no target of ./run (it has: $targets)" ;;
    esac
    if [[ "$use" =~ --only\ ([a-z]+) ]]; then
      case " $parts " in
        *" ${BASH_REMATCH[1]} "*) ;;
        *) fail "$text: '$use' names no part of the reliability runner (it has: $parts)" ;;
      esac
    fi
  done < <(grep -o '\./run [a-z-]*\( --only [a-z]*\)\?' "$text")
done

# The lines of the ```sh blocks (also those indented in a list), without their comments.
commands() {
  awk '/^[ \t]*```sh[ \t]*$/ { inside = 1; next }
       /^[ \t]*```/ { inside = 0; next }
       inside { sub(/^[ \t]+/, ""); sub(/[ \t]+#.*$/, ""); if ($0 != "") print FILENAME "\t" $0 }' "$@"
}

# The X window of the host's main window (Wine titles it "tessaphon" and marks it with the
# process id of the program it belongs to), or nothing.
main_window_of() {
  local window
  for window in $(xwininfo -root -tree 2>/dev/null | awk '/ "tessaphon": \(/ {print $1}'); do
    if xprop -id "$window" _NET_WM_PID 2>/dev/null | grep -qx "_NET_WM_PID(CARDINAL) = $1"; then
      echo "$window"
      return
    fi
  done
}

# A session a text shows and then names ("Save it as `my.session`") is saved in the scratch copy
# under that name, so the command after it finds it.
for text in "${texts[@]}"; do
  awk -v folder="$scratch" '
    /^[ \t]*```/ { if (inside) { inside = 0 } else { inside = 1; block = "" }; next }
    inside { block = block $0 "\n"; next }
    match($0, /Save it as `[^`]+`/) {
      name = substr($0, RSTART + 12, RLENGTH - 13)
      printf "%s", block > (folder "/" name)
      close(folder "/" name)
    }' "$text"
done

ran=0
while IFS=$'\t' read -r text command; do
  case "$command" in
    ./run\ *) continue ;; # checked above
    build/native/*) [ "$mode" = native ] || continue ;;
    scripts/wine-run\ build/mingw/*) [ "$mode" = mingw ] || continue ;;
    *)
      fail "$text: '$command' is not a command this test knows how to run as written"
      continue
      ;;
  esac
  ran=$((ran + 1))
  log="$scratch/log.$ran"
  if [[ "$command" == *tessaphon.exe && "$command" != *--session* ]]; then
    # The host's windows: a person closes them. Up after a few seconds means it started.
    if [ -z "${DISPLAY:-}" ]; then
      echo "skipped (no display): $command"
      continue
    fi
    (cd "$scratch" && exec bash -c "exec $command") >"$log" 2>&1 &
    pid=$!
    shown=""
    for _ in $(seq 30); do
      shown=$(main_window_of "$pid")
      [ -n "$shown" ] || ! kill -0 "$pid" 2>/dev/null || { sleep 1; continue; }
      break
    done
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null
      for _ in 1 2 3 4 5; do kill -0 "$pid" 2>/dev/null && sleep 1; done
      kill -9 "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      if [ -z "$shown" ]; then
        fail "$text: '$command' runs, but shows no main window after 30 s:"
        sed 's/^/    /' "$log"
      else
        echo "ok (its main window came up, then it was ended): $command"
      fi
    else
      wait "$pid"
      fail "$text: '$command' ended with status $? instead of showing its windows:"
      sed 's/^/    /' "$log"
    fi
    continue
  fi
  if (cd "$scratch" && timeout 120 bash -c "$command") >"$log" 2>&1; then
    echo "ok: $command"
  else
    fail "$text: '$command' failed:"
    sed 's/^/    /' "$log" | tail -n 20
  fi
done < <(commands "${texts[@]}")

[ "$ran" -gt 0 ] || fail "no command of the texts ran in the $mode build"
[ "$failures" = 0 ] || exit 1
echo "every command ran as written"
