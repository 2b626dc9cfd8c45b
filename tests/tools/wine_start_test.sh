#!/usr/bin/env bash
# Bringing a prefix up hands the server and the services none of the caller's descriptors beyond
# the standard three: they outlive the caller, and a lock it holds (`flock LOCK ./run test` passes
# its lock on as descriptor 3) would stay held for as long as the prefix runs. Shown with stand-ins
# for `wineserver` and `wineboot` that write down what their descriptors name.
#   wine_start_test.sh SOURCE_DIR
set -u
source_dir="$1"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wine-start-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin" "$scratch/prefix"
touch "$scratch/prefix/system.reg" # an existing prefix: only the server and the services start
for name in wineserver wineboot; do
  cat >"$scratch/bin/$name" <<STANDIN
#!/bin/sh
for fd in /proc/\$\$/fd/*; do echo "$name \${fd##*/} \$(readlink "\$fd")"; done >>"$scratch/given"
STANDIN
  chmod +x "$scratch/bin/$name"
done
PATH="$scratch/bin:$PATH" flock "$scratch/caller.lock" "$source_dir/scripts/wine-start" "$scratch/prefix"
if ! grep -q . "$scratch/given" 2>/dev/null; then
  echo "FAILED: neither stand-in ran"
  exit 1
fi
if grep -F "$scratch/caller.lock" "$scratch/given"; then
  echo "FAILED: the server or the services were handed the caller's lock (above)"
  exit 1
fi
echo "the server and the services are not handed the caller's lock"
