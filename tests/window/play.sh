#!/usr/bin/env bash
# wallview --play: a script the replay refuses is refused the same way before
# a window opens. A script that draws a room, walks into a wall (a beep) and
# turns is played in a window titled "playing FILE" while the person clicks,
# moves the mouse and presses keys over it (none of which may reach the
# program) and takes screenshots: the script's own shots are the replay's,
# byte for byte, each PrintScreen picture is the replay's at the time it was
# taken, and the window ends with the replay's exit code. Ctrl+C or closing
# the window ends a playback as a user break (exit 255).
# Usage: play.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"
replay="$(dirname "$wallview")/wallview-replay"
[ -x "$replay" ] || fail "no wallview-replay beside $wallview"
start_xvfb 1280x1024

# ---- Refused as the replay refuses it, with no window.
mkdir -p "$work/scripts"
printf 'at 0 mouse 1 2\nat 10 jump\n' >"$work/scripts/bad.script"
for script in "$work/scripts/bad.script" "$work/scripts/none.script" "$work/scripts"; do
  (cd "$work/scripts" && "$replay" "$script") 2>"$work/replay.stderr"
  expected_rc=$?
  (cd "$work/scripts" && timeout 20 "$wallview" --play "$script") 2>"$work/stderr"
  rc=$?
  [ "$rc" -eq "$expected_rc" ] || fail "$script: exit code $rc, the replay's $expected_rc"
  [ "$(cat "$work/stderr")" = "$(sed 's/^wallview-replay: /wallview: /' "$work/replay.stderr")" ] ||
    fail "$script: not the replay's line: $(cat "$work/replay.stderr")"
done

# ---- A session played.
script="$work/scripts/room.script"
cp "$here/room_walk.script" "$script"
start_wallview -- --play "$script"
title=$(xdotool getwindowname "$window")
[ "$title" = "wallview: playing $script" ] || fail "the window is titled '$title'"
# The person's input, which must not reach the program: clicks and mouse
# moves over the editor, Escape, the arrow keys; and screenshots.
sleep 1
xdotool mousemove --window "$window" 300 300 click 1 mousemove --window "$window" 500 400 click 3
tap Print 0.1
xdotool key --window "$window" Escape
sleep 1.5
xdotool mousemove --window "$window" 600 300 click 1
tap Print 0.1
sleep 3
tap Down 1.0
tap Print 0.1
wait_for_end 30

mkdir "$work/replay"
cp "$run_folder"/paldosya "$run_folder"/r[1-6] "$work/replay"
# The replay of the same script, with a shot where each PrintScreen was.
python3 - "$script" "$work/stderr" >"$work/replay/checked.script" <<'PY'
import re, sys
lines = open(sys.argv[1]).read().splitlines()
taken = re.findall(r"^wallview: screenshot (\S+) \(at (\d+) ms\)$", open(sys.argv[2]).read(), re.M)
if len(taken) != 3:
    sys.exit("screenshots said: %r" % taken)
for name, ms in taken:
    at = next((i for i, line in enumerate(lines) if line.startswith("at ") and int(line.split()[1]) > int(ms)), len(lines))
    lines.insert(at, "at %s shot %s" % (ms, name.rsplit("/", 1)[-1]))
print("\n".join(lines))
PY
[ $? -eq 0 ] || fail "the screenshots of the playback"
(cd "$work/replay" && "$replay" checked.script) 2>"$work/replay.stderr"
replay_rc=$?
[ "$rc" -eq "$replay_rc" ] || fail "exit code $rc, the replay's $replay_rc"
for shot in editor.png wall.png turned.png wall.json wall.frame wall.dac; do
  [ -s "$work/run/$shot" ] || fail "the playback wrote no $shot"
  cmp -s "$work/run/$shot" "$work/replay/$shot" || fail "$shot differs from the replay's"
done
for shot in $(grep -oE '^wallview: screenshot \S+' "$work/stderr" | cut -d' ' -f3); do
  name=$(basename "$shot")
  cmp -s "$work/run/$name" "$work/replay/$name" || fail "the PrintScreen picture $name is not the replay's at that time"
done

# ---- Ctrl+C, and closing the window, end a playback as a user break.
start_wallview -- --play "$script"
sleep 1
kill -INT "$app"
wait_for_end 10
[ "$rc" -eq 255 ] || fail "Ctrl+C: exit code $rc, expected 255"
start_wallview -- --play "$script"
sleep 1
drive 20 <<'PY'
import xdrive

xdrive.run(lambda session: session.window.close())
PY
wait_for_end 10
[ "$rc" -eq 255 ] || fail "closing the window: exit code $rc, expected 255"
echo "PASS"
