#!/usr/bin/env bash
# The program as a user installs it: `cmake --install` of the build into a
# temporary prefix, which is then made read-only, and the installed programs
# started from there. The window's settings and the logs go to the user's
# folder (~/.local/state/vetrix, under a temporary home), nothing goes into
# the prefix, and a restart reads the settings back; the installed `kav
# --log` logs there too. The desktop entry, the icons and the manual pages
# lie where the desktop and man look for them.
#
#   install_e2e.sh CMAKE BUILD_DIR WM_CLOSE SCREENSHOT.png
#
# Root writes into any folder, read-only or not: run by root, the installed
# programs run as the user nobody. Exits 77 (skipped) only when there is no
# Xvfb to run on.
set -euo pipefail

cmake=$1
build=$2
wm_close=$3
screenshot=$4

source "$(dirname "$0")/x_session.sh"

for tool in desktop-file-validate man setpriv; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps installs it)"
done

# The installed program finds its folder from its own file, and the user's
# folder from the home.
unset KAV_PROGRAM_DIR XDG_STATE_HOME
prefix=$work/prefix
state=$HOME/.local/state/vetrix
windows_name() { printf 'Z:%s' "${1//\//\\}"; }  # a host path under drive Z:

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
  fail "the install failed: $(cat "$work/install.log")"
for file in bin/vetrix bin/kav bin/vetrix-cross share/applications/vetrix.desktop \
  share/icons/hicolor/32x32/apps/vetrix.png share/icons/hicolor/scalable/apps/vetrix.svg; do
  [ -s "$prefix/$file" ] || fail "the install put no $file in the prefix"
done
desktop-file-validate "$prefix/share/applications/vetrix.desktop" ||
  fail "the desktop entry is not valid"
grep -qxF "Exec=\"$prefix/bin/vetrix\"" "$prefix/share/applications/vetrix.desktop" ||
  fail "the desktop entry does not start the installed program"
for page in vetrix kav vetrix-cross; do
  found=$(man --manpath="$prefix/share/man" -w "$page" 2>/dev/null || true)
  [ "$found" = "$prefix/share/man/man1/$page.1" ] || fail "man does not find $page(1)"
done

chmod -R a-w "$prefix"
snapshot() { (cd "$prefix" && find . -printf '%p %s %T@\n' | sort); }
snapshot >"$work/prefix.before"

as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$work"
  chown -R 65534:65534 "$KAV_DRIVE_C" "$KAV_DRIVE_D" "$HOME" "$XDG_RUNTIME_DIR"
fi
kav() { "${as_user[@]}" "$prefix/bin/kav" "$@"; }
setting() { kav Query "$(kav Query 'C:\FileLoc' 'Vetrix settings')" "$1"; }
# start_vetrix starts $vetrix and keeps its process id: exec keeps it.
vetrix=$work/run-vetrix
printf '#!/bin/sh\nexec %s "%s"\n' "${as_user[*]}" "$prefix/bin/vetrix" >"$vetrix"
chmod +x "$vetrix"

start_x_server 617x282

# First start: the program folder cannot be written.
start_vetrix
for file in Database_IO.log ZOP_use.log STATUS.log Vetrix.cfg; do
  [ -s "$state/$file" ] || fail "no $file in $state"
done
fill 180 33 'C:\one.txt'     # File1
click 200 104                # xEverything
"$wm_close" "$win" || fail "could not send the close message"
wait_for_end
[ "$(kav Query 'C:\FileLoc' 'Vetrix settings')" = "$(windows_name "$state")\\Vetrix.cfg" ] ||
  fail "the settings databank is '$(kav Query 'C:\FileLoc' 'Vetrix settings')'"
[ "$(setting File1)" = 'C:\one.txt' ] || fail "File1 was stored as '$(setting File1)'"
registered=$(kav Query "$(kav Query 'C:\FileLoc' STATUS)" 'Vetrix path')
[ "$registered" = "$(windows_name "$prefix/bin")\\vetrix.EXE" ] ||
  fail "STATUS holds the program path '$registered'"

# The restart reads the settings back: the loading stores what it shows, so
# a setting it had not read would now be gone.
start_vetrix
import -window root "$screenshot"
"$wm_close" "$win" || fail "could not send the close message"
wait_for_end
[ "$(setting File1)" = 'C:\one.txt' ] || fail "after a restart File1 is '$(setting File1)'"
[ "$(setting Cross)" = Everything ] || fail "after a restart Cross is '$(setting Cross)'"
[ -s "$state/Database_IO.log.x" ] || fail "the restart did not rotate the databank log"

# The installed kav takes the same folder for its logs.
kav --log Query 'C:\FileLoc' STATUS >/dev/null || fail "kav --log failed"
grep -q 'Database C:\\FileLoc serial [0-9]* Query \[STATUS\]' "$state/Database_IO.log" ||
  fail "kav --log did not log into $state"

snapshot | diff "$work/prefix.before" - >&2 || fail "the prefix changed"
echo "PASS: installed into a read-only prefix; settings and logs in $state, read back on a restart"
