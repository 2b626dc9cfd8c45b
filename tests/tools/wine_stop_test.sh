#!/usr/bin/env bash
# Stopping Wine ends Wine's own programs of the one prefix it is given, and nothing else: real Wine
# servers for this prefix, another one whose path begins with its path and the user's own default
# prefix, stand-ins for Wine's loader (a copy of `sleep` under the loader's names), and ordinary
# programs whose environment names the prefix, as a CI step or the `tee` of `./run test | tee log`.
#   wine_stop_test.sh SOURCE_DIR
set -u
source_dir="$1"
command -v wineserver >/dev/null || { echo "wineserver is not installed"; exit 77; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wine-stop-test.XXXXXX")
started=()
cleanup() {
  local pid
  for pid in "${started[@]}" ${server_other:-} ${server_user:-}; do kill -9 "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT

ours="$scratch/prefix"
mkdir -p "$ours" "$scratch/prefix-2" "$scratch/home/.wine" "$scratch/bin"
for name in wine wine-preloader wine64; do cp "$(command -v sleep)" "$scratch/bin/$name"; done

# The servers get no output of ours: a test runner waits for every holder of its pipe.
WINEPREFIX="$ours" wineserver -p </dev/null >/dev/null 2>&1
WINEPREFIX="$scratch/prefix-2" wineserver -p </dev/null >/dev/null 2>&1
env -u WINEPREFIX HOME="$scratch/home" wineserver -p </dev/null >/dev/null 2>&1
server_ours=$("$source_dir/scripts/wine-server" "$ours" | cut -d' ' -f1)
server_other=$("$source_dir/scripts/wine-server" "$scratch/prefix-2" | cut -d' ' -f1)
server_user=$("$source_dir/scripts/wine-server" "$scratch/home/.wine" | cut -d' ' -f1)

declare -A pids
start() { # start NAME ENV... -- COMMAND...
  local name="$1"
  shift
  local vars=()
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  env -u WINEPREFIX "${vars[@]}" "$@" </dev/null >/dev/null 2>&1 &
  pids[$name]=$!
  started+=($!)
}
start "loader of this prefix" WINEPREFIX="$ours" -- "$scratch/bin/wine" 600
start "preloader of this prefix, named with a trailing slash" WINEPREFIX="$ours/" -- "$scratch/bin/wine-preloader" 600
start "loader of a prefix whose path begins with this one's" WINEPREFIX="$scratch/prefix-2" -- "$scratch/bin/wine" 600
start "loader of the user's own prefix" HOME="$scratch/home" -- "$scratch/bin/wine64" 600
start "CI step naming this prefix" WINEPREFIX="$ours" -- sh -c 'while :; do sleep 0.2; done'
exec 3> >(exec env WINEPREFIX="$ours" tee "$scratch/log" >/dev/null)
pids["tee naming this prefix"]=$!
started+=($!)
sleep 0.5 # every process has exec'd its program

failures=0
expect() { # expect ended|running NAME PID
  if kill -0 "$3" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$3/stat" 2>/dev/null)" != Z ]; then state=running; else state=ended; fi
  if [ "$state" = "$1" ]; then
    echo "ok: $2: $state"
  else
    echo "FAILED: $2: $state, expected $1"
    failures=$((failures + 1))
  fi
}
for who in server_ours server_other server_user; do
  [ -n "${!who}" ] || { echo "FAILED: no $who found"; exit 1; }
done

"$source_dir/scripts/wine-stop" "$ours"

expect ended "server of this prefix" "$server_ours"
expect running "server of a prefix whose path begins with this one's" "$server_other"
expect running "server of the user's own prefix" "$server_user"
for name in "${!pids[@]}"; do
  case "$name" in
    *"of this prefix"*) expect ended "$name" "${pids[$name]}" ;;
    *) expect running "$name" "${pids[$name]}" ;;
  esac
done
echo "still logging" >&3
exec 3>&-
wait "${pids[tee naming this prefix]}" 2>/dev/null
if [ "$(cat "$scratch/log")" = "still logging" ]; then echo "ok: the tee's log is whole"; else
  echo "FAILED: the tee's log holds '$(cat "$scratch/log")'"
  failures=$((failures + 1))
fi
[ -z "$("$source_dir/scripts/wine-server" "$ours")" ] || { echo "FAILED: a server still serves this prefix"; failures=$((failures + 1)); }
echo "$failures failures"
[ "$failures" = 0 ]
