#!/usr/bin/env bash
# Four programs registering applications in one STATUS databank, with values
# that make them rewrite it through its swap file again and again, and a
# fifth asking all the while whether an application that nobody touches runs:
# every answer is True, and no registration fails.
#   readers_beside_writers.sh KAV ROUNDS
set -euo pipefail
kav=$1
rounds=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/c/Prog" "$root/c/Tmp"
printf 'Temporary path=C:\\Tmp\r\nSTATUS=C:\\Tmp\\STATUS\r\n' > "$root/c/FileLoc"
export KAV_DRIVE_C="$root/c" KAV_PROGRAM_DIR="$root/c/Prog"
"$kav" RegisterApplication Steady

pids=()
for w in 1 2 3 4; do
  for i in $(seq 1 "$rounds"); do
    printf 'RegisterApplication\tApp %s\n' "$w"
    # A value that outgrows its place now and then: a rewrite.
    printf 'RegisterInfo\tApp %s\tCounter\t%s\n' "$w" "$(printf '%*s' $((i % 9 + 1)) '' | tr ' ' x)"
    printf 'UnregisterApplication\tApp %s\n' "$w"
  done | "$kav" - > "$root/writer.$w" 2>&1 &
  pids+=($!)
done
(
  while [ ! -e "$root/done" ]; do for n in 1 2 3 4 5 6 7 8; do printf 'IsRunning\tSteady\n'; done; done
) | "$kav" - > "$root/reader" 2>&1 &
reader=$!
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
touch "$root/done"
wait "$reader" || failed=1

for w in 1 2 3 4; do
  if [ -s "$root/writer.$w" ]; then
    echo "writer $w failed:"; head -5 "$root/writer.$w"; failed=1
  fi
done
answers=$(wc -l < "$root/reader")
wrong=$(grep -vc '^True$' "$root/reader" || true)
echo "$answers answers while 4 writers ran $rounds rounds each: $wrong wrong"
if [ "$wrong" != 0 ]; then grep -v '^True$' "$root/reader" | sort | uniq -c | head; failed=1; fi
if [ "$answers" -lt 10 ]; then echo "too few answers"; failed=1; fi
exit "$failed"
