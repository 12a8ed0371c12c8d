#!/usr/bin/env bash
# vantrelo-invoke: an unknown command prints its error and exits 1; session mode numbers
# its answers and ends once every call has answered.
set -u
invoke=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config
fail() { echo "FAIL: $*"; exit 1; }

out=$("$invoke" no_such_command '{}'); code=$?
[[ $code -eq 1 ]] || fail "exit code $code"
[[ $out == '"Command no_such_command not found"' ]] || fail "output: $out"

out=$("$invoke" x 'not json' 2>/dev/null); code=$?
[[ $code -eq 2 ]] || fail "bad ARGS_JSON exit code $code"

out=$(printf 'first {}\n\nsecond\n' | "$invoke" --session); code=$?
[[ $code -eq 0 ]] || fail "session exit code $code"
expected=$'error 1 "Command first not found"\nerror 2 "Command second not found"'
[[ $(sort <<<"$out") == "$expected" ]] || fail "session output: $out"
echo PASS
