#!/usr/bin/env bash
# patent-doc columns and row from outside: the cells of a minimal and a full
# fixture document line by line, and export rows over a folder with a good, a
# missing, a corrupt and an unreadable document.
set -u
patent_doc=$1
fixtures=$2
tmp=$(mktemp -d)
trap 'chmod -R u+rwx "$tmp"; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
tab=$'\t'

for name in minimal_document full_document; do
  out=$("$patent_doc" columns "$fixtures/$name.json") || fail "columns $name exit $?"
  [[ $out == "$(cat "$fixtures/${name}_cells.txt")" ]] || fail "columns $name: $out"
  # 21 lines of exactly one tab: no cell holds a raw line feed or tab.
  [[ $(grep -c "^[^$tab]*$tab[^$tab]*\$" <<<"$out") -eq 21 ]] || fail "columns $name line shapes"
done
out=$("$patent_doc" columns /nonexistent 2>/dev/null); [[ $? -eq 1 ]] || fail "columns of a missing file"

dir=$tmp/patents
mkdir -p "$dir"
cp "$fixtures/full_document.json" "$dir/EP3000001B1.json"
printf '{"publication_number":' >"$dir/CORRUPT.json"
cp "$fixtures/minimal_document.json" "$dir/LOCKED.json"
chmod 000 "$dir/LOCKED.json"
numbers=(EP3000001B1 MISSING CORRUPT LOCKED 'q"\')
out=$("$patent_doc" row "$dir" "${numbers[@]}") || fail "row exit $?"
# Log lines start with their date in brackets, rows with the quoted number.
warnings=$(grep -c '\]\[WARN\] \[local\] patent unreadable' <<<"$out")
rows=$(grep -v '^\[' <<<"$out")
[[ $(wc -l <<<"$rows") -eq 5 ]] || fail "row count: $rows"
nulls=$(printf '\tnull%.0s' $(seq 21))
good=$(sed -n 1p <<<"$rows")
[[ $(awk -F'\t' '{print NF}' <<<"$good") -eq 22 ]] || fail "good row fields: $good"
[[ $good == '"EP3000001B1"'$'\t''"A clip (1) holds n cables."'* ]] || fail "good row: $good"
[[ $(sed -n 2p <<<"$rows") == "\"MISSING\"$nulls" ]] || fail "missing row"
[[ $(sed -n 3p <<<"$rows") == "\"CORRUPT\"$nulls" ]] || fail "corrupt row"
[[ $(sed -n 5p <<<"$rows") == "\"q\\\"\\\\\"$nulls" ]] || fail "escaped row: $(sed -n 5p <<<"$rows")"
grep -q 'publication=CORRUPT' <<<"$out" || fail "no warning for the corrupt document"
grep -q 'publication=MISSING' <<<"$out" && fail "a warning for the missing document"
if [[ $(id -u) -eq 0 ]]; then
  # Root reads files of any mode: the locked document is read like any other
  # would be, and only the corrupt one warns.
  [[ $warnings -eq 1 ]] || fail "warnings as root: $warnings"
  [[ $(sed -n 4p <<<"$rows") == '"LOCKED"'$'\t''""'* ]] || fail "locked row as root"
else
  [[ $(sed -n 4p <<<"$rows") == "\"LOCKED\"$nulls" ]] || fail "locked row"
  grep -q 'publication=LOCKED error=Permission denied' <<<"$out" || fail "no warning for the unreadable document"
  [[ $warnings -eq 2 ]] || fail "warnings: $warnings"
fi
echo PASS
