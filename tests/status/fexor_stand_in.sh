#!/bin/sh
# A stand-in for the repair program "Fexor", started by the size check of
# STATUS: it repairs the STATUS databank by dropping its "Filler" entry,
# records itself as running, and a moment later as no longer running. It
# reaches STATUS only through kav ($KAV_TOOL), as any program would.
#
# It repairs before it registers: registering runs the size check, which on
# a databank still too big would start the repair program again.
set -e
[ -z "$FEXOR_STAND_IN" ] || exit 3  # started from within itself: never nest
export FEXOR_STAND_IN=1
kav="${KAV_TOOL:?KAV_TOOL names the kav tool}"
status=$("$kav" Query 'C:\FileLoc' STATUS)
"$kav" RemoveEntry "$status" Filler
"$kav" RegisterApplication Fexor
# kav registered its own program file; the repair program's path goes back.
"$kav" Set "$status" 'Fexor path' 'C:\Fexor\Fexor.EXE'
sleep 2
"$kav" UnregisterApplication Fexor
