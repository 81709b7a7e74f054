#!/usr/bin/env bash
# A lost display is a user break for what the program keeps. The X server is
# killed under a session that draws walls with --plan and --record, once in
# the editor and once in the walk-through: the program ends with exit code 1
# and the line saying the display was lost, and on disk are the plan as
# drawn so far and the recording up to that moment, each whole, the
# recording replaying to the same plan.
# Usage: lost_display_keeps.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"
replay="$(dirname "$wallview")/wallview-replay"
[ -x "$replay" ] || fail "no wallview-replay beside $wallview"
keep="$work/keep"
mkdir -p "$keep"
expected_plan=$'# wallview plan 1\n# x1 y1 x2 y2: a wall\'s two endpoints, one wall a line\n120 60 200 60\n200 60 200 140'

for phase in editor walk-through; do
  rm -f "$keep"/*
  start_xvfb 1280x1024
  start_wallview -- --plan "$keep/room.plan" --record "$keep/s.script"
  WALLVIEW_PHASE=$phase drive 60 <<'PY'
import os

import xdrive


def test(session):
    editor = xdrive.Editor(session)
    editor.wait_editor()
    editor.draw(xdrive.ROOM[:3])
    editor.wait_picture("two walls")
    if os.environ["WALLVIEW_PHASE"] == "walk-through":
        editor.end()
        session.window.wait_for(xdrive.in_walk_through(session), "the walk-through")


xdrive.run(test)
PY
  kill -KILL "$xvfb"
  wait "$xvfb" 2>/dev/null
  xvfb=""
  wait_for_end 20
  [ "$rc" -eq 1 ] || fail "$phase: exit code $rc, expected 1"
  [ "$(head -n 1 "$work/stderr")" = "wallview: the connection to the display was lost; ending" ] ||
    fail "$phase: the first line is not the lost display's"
  [ "$(cat "$keep/room.plan")" = "$expected_plan" ] || fail "$phase: the plan holds: $(cat "$keep/room.plan")"
  grep -q '^at [0-9]* break$' "$keep/s.script" || fail "$phase: the recording does not end with the break"
  [ "$(ls -A "$keep")" = "$(printf 'room.plan\ns.script')" ] || fail "$phase: files beside them: $(ls -A "$keep")"
  grep -qxF "wallview: the session is recorded in $keep/s.script; replay it with: wallview-replay $keep/s.script or watch it with: wallview --play $keep/s.script" \
    "$work/stderr" || fail "$phase: no line saying where the session is recorded"
  # The recording replays to the same plan.
  mkdir -p "$work/replay"
  cp "$run_folder"/paldosya "$run_folder"/r[1-6] "$work/replay"
  rm -f "$work/replay/replayed.plan"
  (cd "$work/replay" && "$replay" --plan replayed.plan "$keep/s.script") 2>"$work/replay.stderr"
  replay_rc=$?
  [ "$replay_rc" -eq 255 ] || fail "$phase: the replay ended with $replay_rc: $(cat "$work/replay.stderr")"
  cmp -s "$keep/room.plan" "$work/replay/replayed.plan" || fail "$phase: the replay's plan differs"
  echo "$phase: kept"
done
echo "PASS"
