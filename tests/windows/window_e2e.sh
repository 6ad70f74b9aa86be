#!/usr/bin/env bash
# vetrix.exe under Wine on a virtual X server, driven with xdotool as a person
# would: on an empty drive C: it registers with STATUS and records its
# settings databank in "C:\FileLoc"; File 1, File 2, the destination and the
# split code are typed, "Cross everything possible" and "Go" clicked, and the
# destination must equal what vetrix-cross.exe writes for the same inputs.
# Closing the window ends the program, and STATUS then says "No"; a second
# start brings the inputs back, and closing it during a job ends it at once.
# Keeps a screenshot of the finished job.
#
#   window_e2e.sh VETRIX.EXE VETRIX-CROSS.EXE SCREENSHOT.png
#
# Runs in the caller's Wine prefix (WINEPREFIX).
set -euo pipefail

vetrix=$1
cross=$2
screenshot=$3

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true  # nothing of Wine keeps the display
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1" >&2
  import -window root "$work/failed.png" 2>/dev/null && echo "  screen: $work/failed.png" >&2
  KEEP_WORK=1
  exit 1
}

Xvfb -displayfd 3 -screen 0 800x400x24 -nolisten tcp -noreset 3>"$work/display" \
  2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")
# Wine's desktop process takes the display of the first program of its
# server's session: a session started without one must end first.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

mkdir -p "$work/c/Tmp" "$work/prog"
printf 'Temporary path=C:\\Tmp\r\n' >"$work/c/FileLoc"
export KAV_DRIVE_C=$(winepath -w "$work/c") KAV_PROGRAM_DIR=$(winepath -w "$work/prog")
# Wine draws the window's own caption and border: the screenshot shows them.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

# Two texts of CR LF lines of a few words, split at LF (10): lines of equal
# length pair up.
python3 - "$work/c" <<'PY'
import random, sys
words = [b"gene", b"cross", b"split", b"code", b"file", b"byte", b"segment", b"pair"]
for name, seed, size in (("one.txt", 7, 2_000_000), ("two.txt", 11, 1_500_000)):
    r = random.Random(seed)
    out = bytearray()
    while len(out) < size:
        out += b" ".join(r.choice(words) for _ in range(r.randint(1, 6))) + b"\r\n"
    open(f"{sys.argv[1]}/{name}", "wb").write(out)
PY
wine "$cross" --split 10 --mode everything --seed 1 'C:\one.txt' 'C:\two.txt' \
  'C:\expected.bin' >/dev/null 2>&1 || fail "vetrix-cross.exe failed"
[ -s "$work/c/expected.bin" ] || fail "vetrix-cross.exe wrote nothing"


win=""
start_vetrix() {
  wine "$vetrix" >>"$work/vetrix.log" 2>&1 &
  app_pid=$!
  win=""
  # Wine starts slowly on a loaded machine: up to a minute.
  for _ in $(seq 600); do
    win=$(xdotool search --name '^KAV True Vetrix Algorithm v100$' 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    kill -0 "$app_pid" 2>/dev/null || fail "vetrix.exe ended on its own"
    sleep 0.1
  done
  [ -n "$win" ] || fail "no window captioned \"KAV True Vetrix Algorithm v100\""
  sleep 1  # mapped is not yet painted
  # The client area (617 x 282 pixels) inside Wine's border and caption.
  eval "$(xdotool getwindowgeometry --shell "$win")"
  border=$(((WIDTH - 617) / 2))
  top=$((HEIGHT - 282 - border))
}
wait_for_end() {
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid" || true; app_pid=""; return 0; }
    sleep 0.1
  done
  fail "vetrix.exe did not end when its window was closed"
}
# Places in the client area, in twips (15 to a pixel).
click() {  # left top
  xdotool mousemove --window "$win" $((border + $1 / 15)) $((top + $2 / 15)) click 1
  sleep 0.2
}
fill() {  # left top text: replaces a field's text by typing
  click "$1" "$2"
  xdotool key --clearmodifiers End shift+Home BackSpace
  xdotool type --delay 30 "$3"
  sleep 0.3
}
# A setting as Query gives it: trimmed.
setting() {
  grep -a "^$1=" "$work/prog/Vetrix.cfg" | cut -d= -f2- | tr -d '\r' | sed 's/^ *//; s/ *$//'
}

start_vetrix
grep -qa '^Vetrix settings=' "$work/c/FileLoc" || fail "C:\\FileLoc names no settings databank"
status=$(grep -a '^STATUS=' "$work/c/FileLoc" | cut -d= -f2- | tr -d '\r')
status_file=$work/c/Tmp/STATUS
[ "$status" = 'C:\Tmp\STATUS' ] || fail "C:\\FileLoc names STATUS as [$status]"
grep -qa '^Vetrix running=Yes' "$status_file" || fail "STATUS does not say Vetrix runs"
for log in Database_IO.log STATUS.log ZOP_use.log; do
  [ -s "$work/prog/$log" ] || fail "no $log beside the program"
done

fill 1800 525 'C:\one.txt'     # File1: Frame1 (120, 120) + (840, 240), half-way in
fill 1800 765 'C:\two.txt'     # File2
fill 6600 525 'C:\out.bin'     # Destination: Frame3 (4680, 120) + (120, 360)
fill 2200 1580 '10'            # SplitCode: "1" becomes " 1", then " 10"
grep -qaF 'Set [Split code], [ 10]' "$work/prog/Database_IO.log" ||
  fail "the split code did not take its canonical form \" 10\""
click 3000 1560                # xEverything
[ "$(setting File1)" = 'C:\one.txt' ] || fail "File1 stored as [$(setting File1)]"
[ "$(setting 'Split code')" = 10 ] || fail "the split code stored as [$(setting 'Split code')]"
[ "$(setting Cross)" = Everything ] || fail "Cross stored as [$(setting Cross)]"
click 8400 1560                # xGo

for _ in $(seq 600); do
  cmp -s "$work/c/out.bin" "$work/c/expected.bin" && break
  sleep 0.2
done
sleep 2  # the last pass paints
import -window root "$screenshot"
cmp -s "$work/c/out.bin" "$work/c/expected.bin" ||
  fail "the destination ($(stat -c %s "$work/c/out.bin" 2>/dev/null || echo no) bytes) is not vetrix-cross.exe's ($(stat -c %s "$work/c/expected.bin") bytes)"
cmp -s "$work/c/out.bin" "$work/c/one.txt" && fail "nothing was crossed"
echo "  same   vetrix.exe's destination and vetrix-cross.exe's ($(stat -c %s "$work/c/out.bin") bytes)"

# The result can be selected and copied: a click at its first byte, Shift+End
# to the end of the row, Ctrl+C; the clipboard holds the row's characters,
# the beginning of the result. The screenshot shows the highlight.
result_box_x=$((120 + 120 + 30)) result_box_y=$((1080 + 1920 + 60))  # Frame2 + xResult
xdotool mousemove --window "$win" $((border + result_box_x / 15)) $((top + result_box_y / 15)) \
  click 1
sleep 0.2
xdotool key --clearmodifiers shift+End ctrl+c
sleep 0.5
copied=$(xclip -selection clipboard -o 2>/dev/null | od -An -tx1 | tr -d ' \n' || true)
[ -n "$copied" ] || fail "nothing was copied from the result"
# Wine hands a text to X with its CR LF as LF.
expected=$({ tr -d '\r' <"$work/c/out.bin" || true; } | head -c $((${#copied} / 2)) |
  od -An -tx1 | tr -d ' \n')
[ "$copied" = "$expected" ] ||
  fail "the copied row is not the result's beginning: [$copied] against [$expected]"
echo "  copied the result's first row ($((${#copied} / 2)) bytes) from a selection"

# Closing the window (Alt+F4 sends it WM_CLOSE) ends the program.
click 4000 500
xdotool key alt+F4
wait_for_end
grep -qa '^Vetrix running=No' "$status_file" || fail "STATUS does not say Vetrix ended"
grep -qaF 'Unregistered application [Vetrix]' "$work/prog/STATUS.log" ||
  fail "STATUS.log says nothing of Vetrix"
echo "  ended  on WM_CLOSE; STATUS says \"No\""

# A second start brings the inputs back and stores them unchanged.
cp "$work/prog/Vetrix.cfg" "$work/settings.before"
start_vetrix
grep -qa '^Vetrix running=Yes' "$status_file" || fail "STATUS does not say Vetrix runs again"
cmp -s "$work/prog/Vetrix.cfg" "$work/settings.before" || fail "the settings changed on a restart"
[ "$(setting Destination)" = 'C:\out.bin' ] || fail "the destination did not come back"
echo "  again  the inputs came back on a second start"

# Closed during a job over larger files: the program ends at once, not when
# the job would, and STATUS says so.
for _ in $(seq 16); do cat "$work/c/one.txt"; done >"$work/c/big.txt"
for _ in $(seq 16); do cat "$work/c/two.txt"; done >"$work/c/big2.txt"
fill 1800 525 'C:\big.txt'
fill 1800 765 'C:\big2.txt'
rm -f "$work/c/out.bin"
click 8400 1560                # xGo
sleep 0.3
xdotool key alt+F4
wait_for_end
grep -qa '^Vetrix running=No' "$status_file" || fail "STATUS does not say Vetrix ended"
[ "$(stat -c %s "$work/c/out.bin" 2>/dev/null || echo 0)" -lt "$(stat -c %s "$work/c/big.txt")" ] ||
  fail "the job ran to its end before the window closed"
echo "  ended  when closed during a job ($(stat -c %s "$work/c/out.bin" 2>/dev/null || echo 0) of $(stat -c %s "$work/c/big.txt") bytes written)"
