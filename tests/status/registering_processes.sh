#!/usr/bin/env bash
# Several programs registering different applications into one STATUS
# databank at once (2, 4 and 8 of them, each through its own kav): every
# application's keys are there at the end.
#   registering_processes.sh KAV
set -euo pipefail
kav=$1
apps=12
for writers in 2 4 8; do
  root=$(mktemp -d)
  mkdir -p "$root/c/Prog" "$root/c/Tmp"
  printf 'Temporary path=C:\\Tmp\r\nSTATUS=C:\\Tmp\\STATUS\r\n' > "$root/c/FileLoc"
  export KAV_DRIVE_C="$root/c" KAV_PROGRAM_DIR="$root/c/Prog"
  pids=()
  for w in $(seq 1 "$writers"); do
    for a in $(seq 1 "$apps"); do
      printf 'RegisterApplication\tApp %s-%s\n' "$w" "$a"
      printf 'RegisterInfo\tApp %s-%s\tOwner\twriter %s\n' "$w" "$a" "$w"
    done | "$kav" - > "$root/out.$w" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  for w in $(seq 1 "$writers"); do
    if [ -s "$root/out.$w" ]; then echo "writer $w:"; cat "$root/out.$w"; exit 1; fi
    for a in $(seq 1 "$apps"); do
      facts=$("$kav" status "App $w-$a")
      for fact in 'running	Yes' 'last login date	' 'last login time	' 'path	' \
                  "Owner	writer $w"; do
        if ! grep -q "^$fact" <<< "$facts"; then
          echo "$writers writers: App $w-$a lacks '$fact'"; cat "$root/c/Tmp/STATUS"; exit 1
        fi
      done
    done
  done
  echo "$writers writers: every key of $((writers * apps)) applications is there"
  rm -rf "$root"
done
