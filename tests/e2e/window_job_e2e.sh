#!/usr/bin/env bash
# Starts vetrix on a virtual X server, types two source paths, a destination
# and the split code, picks "Cross everything possible", clicks "Go", waits
# for the destination and compares it byte for byte with what vetrix-cross
# makes of the same inputs. Keeps a screenshot of the finished job.
#
#   window_job_e2e.sh VETRIX VETRIX_CROSS SCREENSHOT.png
#
# Exits 77 (skipped) only when there is no Xvfb to run on.
set -euo pipefail

vetrix=$1
cross=$2
screenshot=$3

source "$(dirname "$0")/x_session.sh"

# Two text files of CR LF lines of pseudo-random words; split at LF (10), so
# lines of equal length pair up.
make_text() {  # seed lines
  awk -v seed="$1" -v lines="$2" 'BEGIN {
    split("gene cross split code file byte segment pair link random every word", w, " ");
    s = seed;
    for (i = 0; i < lines; i++) {
      n = 1 + i % 5; line = "";
      for (j = 0; j < n; j++) { s = (s * 1103515245 + 12345) % 2147483648; line = line w[1 + int(s / 65536) % 12] " "; }
      printf "%s%d\r\n", line, i % 7;
    }
  }'
}
make_text 7 3000 >"$KAV_DRIVE_C/one.txt"
make_text 11 2500 >"$KAV_DRIVE_D/two.txt"
# An existing destination longer than the result keeps its tail.
head -c 400000 /dev/zero | tr '\0' '#' >"$KAV_DRIVE_C/out.bin"
cp "$KAV_DRIVE_C/out.bin" "$work/expected.bin"
"$cross" "$KAV_DRIVE_C/one.txt" "$KAV_DRIVE_D/two.txt" "$work/expected.bin" \
  --split 10 --mode everything --seed 1 2>/dev/null

start_x_server 617x282
start_vetrix

fill 180 33 'C:\one.txt'     # File1
fill 180 49 'D:\two.txt'     # File2
fill 460 41 'C:\out.bin'     # Destination
fill 152 105 '10'            # SplitCode: "1" becomes " 1", then " 10"
click 200 104                # xEverything
click 560 104                # xGo

expected_size=$(stat -c %s "$work/expected.bin")
done_=""
for _ in $(seq 600); do
  if cmp -s "$KAV_DRIVE_C/out.bin" "$work/expected.bin"; then
    done_=yes
    break
  fi
  sleep 0.1
done
sleep 1  # let the last pass paint
import -window root "$screenshot"

if [ -z "$done_" ]; then
  echo "FAIL: the destination never matched vetrix-cross's result" >&2
  echo "sizes: got $(stat -c %s "$KAV_DRIVE_C/out.bin"), want $expected_size" >&2
  cmp "$KAV_DRIVE_C/out.bin" "$work/expected.bin" >&2 || true
  cat "$work/vetrix.log" >&2
  exit 1
fi
one_size=$(stat -c %s "$KAV_DRIVE_C/one.txt")
if cmp -s "$KAV_DRIVE_C/one.txt" <(head -c "$one_size" "$KAV_DRIVE_C/out.bin"); then
  echo "FAIL: nothing was crossed" >&2
  exit 1
fi
if ! kill -0 "$app_pid" 2>/dev/null; then
  echo "FAIL: the program ended on its own" >&2
  exit 1
fi
echo "PASS: destination matches vetrix-cross ($expected_size bytes); screenshot $screenshot"
