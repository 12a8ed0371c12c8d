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

# Arguments nested past the limit are refused before anything walks them (a stack overflow
# before); 127 levels still reach the command.
deep=$(printf '%*s' 20000 '' | tr ' ' '['; printf '%*s' 20000 '' | tr ' ' ']')
out=$("$invoke" local_mutate "{\"db\":\"d\",\"fnName\":\"pages:rename\",\"args\":$deep}" 2>"$tmp/err"); code=$?
[[ $code -eq 2 ]] || fail "deep ARGS_JSON exit code $code"
grep -q "nesting limit" "$tmp/err" || fail "deep ARGS_JSON message: $(cat "$tmp/err")"
ok=$(printf '%*s' 126 '' | tr ' ' '['; printf '%*s' 126 '' | tr ' ' ']')
out=$("$invoke" no_such_command "{\"a\":$ok}" 2>/dev/null); code=$?
[[ $code -eq 1 && $out == '"Command no_such_command not found"' ]] || fail "127 levels: $code $out"
out=$(printf 'local_mutate {"args":%s}\n' "$deep" | "$invoke" --session 2>/dev/null); code=$?
[[ $code -eq 0 && $out == 'error 1 "ARGS_JSON is not JSON"' ]] || fail "deep session line: $code $out"

out=$(printf 'first {}\n\nsecond\n' | "$invoke" --session); code=$?
[[ $code -eq 0 ]] || fail "session exit code $code"
expected=$'error 1 "Command first not found"\nerror 2 "Command second not found"'
[[ $(sort <<<"$out") == "$expected" ]] || fail "session output: $out"
# A run that ends normally takes its process-group record with it: a record left behind
# would be taken for a crashed run's, and the next start would end what it names.
records=$tmp/data/Vantrelo/processes
[[ -d $records ]] || fail "no record folder at $records"
left=$(find "$records" -type f | wc -l)
[[ $left -eq 0 ]] || fail "$left process-group records left after normal runs: $(ls "$records")"
echo PASS
