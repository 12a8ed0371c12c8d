#!/usr/bin/env bash
# usage: leak_probe_test.sh PROBE
#
# Runs the leak probe under the leak checker with the GUI tests' suppressions
# (LSAN_OPTIONS, set by the test): a leak of ours made in an idle callback, a timeout
# callback or a signal handler must be reported, and a run that leaks nothing of its
# own must pass with nothing reported.
set -uo pipefail
probe=$1
status=0
for mode in none idle timeout signal; do
  out=$("$probe" "$mode" 2>&1)
  code=$?
  if [[ $mode == none ]]; then
    if ((code != 0)) || grep -q 'leak of' <<<"$out"; then
      echo "FAILED $mode: the suppressions leave a leak of the GUI libraries reported (exit $code):"
      echo "$out"
      status=1
    fi
  elif ((code == 0)) || ! grep -q 'Direct leak of 96 byte' <<<"$out"; then
    echo "FAILED $mode: the leak made in our $mode callback was not reported (exit $code):"
    echo "$out"
    status=1
  else
    echo "ok $mode: exit $code, the leak reported"
  fi
done
exit "$status"
