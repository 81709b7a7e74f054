#!/usr/bin/env bash
# The program ends within a second of Escape, Ctrl+C or the window closed,
# whatever the sound device does: SDL's disk audio driver writing into a
# FIFO that no one reads (opening it never returns), and a sound server
# that takes the connection and never answers (the sound library waits for
# it half a minute).
# Usage: stuck_sound.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"

start_xvfb 1280x1024
mkfifo "$work/fifo"
# A sound server that takes connections and says nothing.
python3 - "$work/server" <<'PY' &
import socket
import sys
import time

server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
server.listen(8)
held = []
while True:
    connection, _ = server.accept()
    held.append(connection)
PY
server=$!
trap 'kill $server 2>/dev/null; cleanup' EXIT
for _ in $(seq 50); do [ -S "$work/server" ] && break; sleep 0.1; done

while IFS='|' read -r device ending expected; do
  [ -n "$device" ] || continue
  case "$device" in
    fifo) start_wallview SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/fifo" ;;
    server) start_wallview SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="unix:$work/server" ;;
  esac
  # Long enough for the sound device to be looked for and to hang.
  sleep 1.5
  kill -0 "$app" 2>/dev/null || fail "$device: the program ended by itself"
  if [ "$ending" = escape ]; then
    timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
    tap Escape 0.2
    sleep 1
  fi
  start=$(date +%s%N)
  case "$ending" in
    escape) timeout 10 xdotool keydown Escape ;;
    interrupt) kill -INT "$app" ;;
    close) drive 20 <<<'import xdrive; xdrive.run(lambda session: session.window.close())' ;;
  esac
  wait_for_end 10
  took=$((($(date +%s%N) - start) / 1000000))
  timeout 10 xdotool keyup Escape 2>/dev/null
  echo "$device, $ending: ended in $took ms with exit code $rc"
  [ "$rc" -eq "$expected" ] || fail "$device, $ending: exit code $rc, expected $expected"
  [ "$took" -lt 1000 ] || fail "$device, $ending: $took ms to end"
done <<'CASES'
fifo|interrupt|255
fifo|escape|0
server|close|255
server|escape|0
CASES
echo "PASS"
