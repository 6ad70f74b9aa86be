#!/usr/bin/env bash
# The program as a user meets it: the first start on an empty drive, typing
# the inputs, closing the window (as a window manager closes it), a second
# start that shows the inputs again, and closing during a job. STATUS says
# "No" under "Vetrix running" after each close.
#
#   program_e2e.sh VETRIX KAV WM_CLOSE SCREENSHOT.png
#
# Exits 77 (skipped) only when there is no Xvfb to run on.
set -euo pipefail

vetrix=$1
kav=$2
wm_close=$3
screenshot=$4

source "$(dirname "$0")/x_session.sh"

running_mark() {  # what STATUS holds under "Vetrix running"
  "$kav" Query "$("$kav" Query 'C:\FileLoc' STATUS)" 'Vetrix running'
}
setting() { "$kav" Query "$("$kav" Query 'C:\FileLoc' 'Vetrix settings')" "$1"; }

start_x_server 617x282

# First start on an empty drive C.
start_vetrix
[ "$(running_mark)" = Yes ] || fail "STATUS does not hold Vetrix as running"
for log in Database_IO.log ZOP_use.log STATUS.log; do
  [ -s "$KAV_PROGRAM_DIR/$log" ] || fail "no $log"
done
fill 180 33 'C:\one.txt'     # File1
fill 180 49 'D:\two.txt'     # File2
fill 460 41 'C:\out.bin'     # Destination
fill 152 105 '10'            # SplitCode
click 200 104                # xEverything
"$wm_close" "$win" || fail "could not send the close message"
wait_for_end
[ "$(running_mark)" = No ] || fail "after the close STATUS holds '$(running_mark)'"

# The second start shows the inputs of the first; the settings hold what the
# window shows, so they read back as typed.
start_vetrix
import -window root "$screenshot"
[ "$(setting File1)" = 'C:\one.txt' ] || fail "File1 is '$(setting File1)'"
[ "$(setting File2)" = 'D:\two.txt' ] || fail "File2 is '$(setting File2)'"
[ "$(setting Destination)" = 'C:\out.bin' ] || fail "Destination is '$(setting Destination)'"
[ "$(setting 'Split code')" = 10 ] || fail "the split code is '$(setting 'Split code')'"
[ "$(setting Cross)" = Everything ] || fail "Cross is '$(setting Cross)'"

# A long job, closed halfway: the program ends at once, STATUS hears of it
# and what was written stays written.
head -c 3000000 /dev/urandom >"$KAV_DRIVE_C/one.txt"
head -c 3000000 /dev/urandom >"$KAV_DRIVE_D/two.txt"
rm -f "$KAV_DRIVE_C/out.bin"
fill 152 105 '300'            # no byte splits: one long write pass
click 560 104                 # xGo
for _ in $(seq 100); do
  [ -s "$KAV_DRIVE_C/out.bin" ] && break
  sleep 0.05
done
"$wm_close" "$win" || fail "could not send the close message"
wait_for_end
[ "$(running_mark)" = No ] || fail "after a close during a job STATUS holds '$(running_mark)'"
written=$(stat -c %s "$KAV_DRIVE_C/out.bin" 2>/dev/null || echo 0)
[ "$written" -gt 0 ] || fail "nothing was written before the close"
cmp -s <(head -c "$written" "$KAV_DRIVE_C/one.txt") "$KAV_DRIVE_C/out.bin" ||
  fail "the bytes written before the close are not file 1's"
echo "PASS: inputs came back after a restart; closes recorded in STATUS ($written bytes written before the close)"
