#!/usr/bin/env bash
# Runs a test program inside a private D-Bus session holding an unlocked GNOME Keyring of
# its own (fresh home and data folders), so that Secret Service tests never touch the
# user's keyring and can run side by side. Without dbus-run-session or gnome-keyring the
# program runs as it is and its cases skip.
set -euo pipefail
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  exec "$@"
fi
# Listing the cases (ctest's discovery) needs no keyring, and a bus whose daemons linger
# could keep the listing's output open past the discovery's time limit.
for arg in "$@"; do
  [[ $arg == --gtest_list_tests ]] && exec "$@"
done
home=$(mktemp -d "${TMPDIR:-/tmp}/vantrelo-keyring-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
# A fixed password: the keyring only lives as long as this run.
dbus-run-session -- bash -c '
  # The daemon outlives the test program until the bus is gone: none of its
  # output may hold a pipe of ours open, or whoever reads ours waits for it.
  if printf %s vantrelo-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; then
    export VANTRELO_TEST_SECRET_SERVICE=1
  fi
  exec "$@"' run-with-keyring "$@" 2> >(grep -v -e "Unable to set up transient service directory" \
                                             -e "Failed to set fd limit" >&2)
