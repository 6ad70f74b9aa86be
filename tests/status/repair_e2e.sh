#!/usr/bin/env bash
# An over-size STATUS databank and a real repair program: kav's size check
# tells of the problem on standard error, starts the stand-in "Fexor", waits
# until it has repaired the databank and ends.
#   repair_e2e.sh KAV STAND_IN
set -euo pipefail
kav=$1
stand_in=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/c/Prog" "$root/c/Tmp" "$root/c/Fexor"
cp "$stand_in" "$root/c/Fexor/Fexor"
printf 'Temporary path=C:\\Tmp\r\nSTATUS=C:\\Tmp\\STATUS\r\n' > "$root/c/FileLoc"
{
  printf 'Fexor path=C:\\Fexor\\Fexor.EXE\r\nFexor running=No\r\n'
  printf 'Filler=%s\r\n' "$(head -c 40000 /dev/zero | tr '\0' x)"
} > "$root/c/Tmp/STATUS"

export KAV_DRIVE_C="$root/c" KAV_PROGRAM_DIR="$root/c/Prog" KAV_TOOL="$kav"
unset KAV TEMP TMP
if ! timeout 60 "$kav" --log LocateStatusDatabank 2> "$root/err"; then
  echo "the size check did not end well:"; cat "$root/err"; cat "$root/c/Prog/STATUS.log"
  exit 1
fi
fail() { echo "$1"; cat "$root/c/Prog/STATUS.log"; exit 1; }
grep -q '^KAV STATUS subsystem$' "$root/err" || fail "no message box on standard error"
log=$(tr -d '\r' < "$root/c/Prog/STATUS.log" | sed 's/^[^|]*| //')
for line in 'Databank size \[400[0-9][0-9]\]' 'Problem. Starting Fexor program.' \
            ' App now running!' 'Waiting...' 'Fexor program finnished.'; do
  grep -q "^$line\$" <<< "$log" || fail "missing in STATUS.log: $line"
done
size=$(stat -c %s "$root/c/Tmp/STATUS")
[ "$size" -lt 51200 ] || fail "STATUS still $size bytes"
echo "repaired: STATUS is $size bytes"
