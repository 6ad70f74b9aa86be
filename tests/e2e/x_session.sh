# Shared by the end-to-end tests: temporary drives and home, a virtual X
# server, the program started on it and the helpers that drive it as a
# person would. Source it; it expects $vetrix to name the program.

for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null; then
    if [ "$tool" = Xvfb ]; then
      echo "SKIP: no Xvfb on this machine" >&2
      exit 77
    fi
    echo "FAIL: $tool is missing (scripts/deps installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
# Ends the test as failed, with the program's own output.
fail() {
  echo "FAIL: $1" >&2
  cat "$work/vetrix.log" >&2 2>/dev/null || true
  exit 1
}

cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  # The X server is waited for: one still going away when the next test's
  # server takes its display number removes that server's socket.
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Every drive, the program folder and the home are temporary: the test never
# touches a user's data.
export KAV_DRIVE_C=$work/c KAV_DRIVE_D=$work/d KAV_PROGRAM_DIR=$work/prog
export HOME=$work/home XDG_DATA_HOME=$work/xdg XDG_RUNTIME_DIR=$work/run
mkdir -p "$KAV_DRIVE_C" "$KAV_DRIVE_D" "$KAV_PROGRAM_DIR" "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY KAV TEMP TMP

start_x_server() {  # WIDTHxHEIGHT
  x_geometry=$1
  # A server that has written its display number normally answers at once;
  # on a loaded machine its socket has been seen gone (a server that was
  # ending took it along), so the display is asked, and a server that does
  # not answer is replaced. Without -noreset the server resets when its last
  # client leaves, and the display check is such a client.
  for attempt in 1 2 3; do
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${x_geometry}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    if [ ! -s "$work/display" ]; then
      echo "FAIL: Xvfb did not start" >&2
      cat "$work/xvfb.log" >&2
      exit 1
    fi
    export DISPLAY=:$(cat "$work/display")
    for _ in $(seq 50); do
      xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    echo "Xvfb on $DISPLAY does not answer (attempt $attempt)" >&2
    stop_x_server
  done
  echo "FAIL: no X server answered" >&2
  exit 1
}

stop_x_server() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}

# Starts the program and waits for its window ($win) with the caption that
# the start-up gives it. A server that answered the display check has still
# been seen to lose its socket a moment later; a program that could not
# reach the display gets a new server and a new start.
start_vetrix() {
  for attempt in 1 2 3; do
    "$vetrix" >>"$work/vetrix.log" 2>&1 &
    app_pid=$!
    win=""
    for _ in $(seq 100); do
      win=$(xdotool search --onlyvisible --name '^KAV True Vetrix Algorithm v100$' 2>/dev/null |
        head -1 || true)
      [ -n "$win" ] && break
      kill -0 "$app_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$win" ] && break
    if ! kill -0 "$app_pid" 2>/dev/null && grep -q 'could not connect to display' "$work/vetrix.log"; then
      wait "$app_pid" 2>/dev/null || true
      app_pid=""
      echo "the program could not reach $DISPLAY (attempt $attempt); a new X server" >&2
      cat "$work/xvfb.log" >&2
      stop_x_server
      start_x_server "$x_geometry"
      continue
    fi
    break
  done
  if [ -z "$win" ]; then
    echo "FAIL: the window did not appear" >&2
    cat "$work/vetrix.log" >&2
    exit 1
  fi
  # Mapped is not yet painted: let the window settle before it is typed into.
  sleep 1
  xdotool windowfocus --sync "$win" 2>/dev/null || true
}

# Waits until the program has ended; fails after 10 seconds.
wait_for_end() {
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid" || true; app_pid=""; return 0; }
    sleep 0.1
  done
  echo "FAIL: the program did not end" >&2
  exit 1
}

# Places in the window's client area, in pixels (twips / 15).
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.1; }
fill() {  # x y text: replaces a field's text by typing
  click "$1" "$2"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$3"
  sleep 0.2
}
