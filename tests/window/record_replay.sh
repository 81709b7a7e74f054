#!/usr/bin/env bash
# What the window keeps of a session. A bad plan is refused before the window
# opens, and left as it is. A first session draws a few walls with --plan:
# when it ends, the plan is in that file and in the user's state folder, and
# a line says where and how to go on. A second session goes on
# from that plan with --record for over a minute: drawing (the editor shows
# the plan's walls as if just drawn), walking, turning, sidestepping, every
# view key, both brightness keys and the outlines, with PrintScreen now and
# then. Its screenshots take the first free numbers and leave the files that
# were there alone; the recording, replayed by wallview-replay in a folder
# with the same data files, writes byte-identical screenshots and the same
# plan.
# Usage: record_replay.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"
replay="$(dirname "$wallview")/wallview-replay"
[ -x "$replay" ] || fail "no wallview-replay beside $wallview"

keep="$work/keep"
state="$XDG_STATE_HOME"
mkdir -p "$keep"
plan="$keep/room.plan"
recording="$keep/session.script"

start_xvfb 1280x1024

# ---- A bad plan.
printf '# wallview plan 1\n120 60 200\n' >"$keep/bad.plan"
(cd "$keep" && timeout 20 "$wallview" --plan bad.plan) 2>"$work/stderr"
rc=$?
[ "$rc" -eq 65 ] || fail "a bad plan: exit code $rc, expected 65"
[ "$(cat "$work/stderr")" = "wallview: $keep/bad.plan: line 2: expected a wall as four numbers 'x1 y1 x2 y2'" ] ||
  fail "a bad plan: not the one line naming the file and the line"
[ "$(cat "$keep/bad.plan")" = $'# wallview plan 1\n120 60 200' ] || fail "the bad plan was changed"
# Only the log, of the line above, is in the state folder: no plan kept.
[ "$(ls -A "$state/wallview")" = "wallview.log" ] || fail "a bad plan: the state folder holds $(ls -A "$state/wallview")"
grep -q "line 2: expected a wall" "$state/wallview/wallview.log" || fail "a bad plan: not in the log"

# ---- A plan drawn and kept.
start_wallview -- --plan "$plan"
drive 60 <<'PY'
import xdrive


def test(session):
    editor = xdrive.Editor(session)
    editor.wait_editor()
    editor.draw(xdrive.ROOM[:4])
    editor.wait_picture("three walls")
    editor.end()
    session.window.wait_for(xdrive.in_walk_through(session), "the walk-through")
    session.window.tap("Escape", 0.3)


xdrive.run(test)
PY
wait_for_end 20
[ "$rc" -eq 0 ] || fail "first session: exit code $rc, expected 0"
expected_plan=$'# wallview plan 1\n# x1 y1 x2 y2: a wall\'s two endpoints, one wall a line\n120 60 200 60\n200 60 200 140\n200 140 120 140'
[ "$(cat "$plan")" = "$expected_plan" ] || fail "the plan file holds: $(cat "$plan")"
cmp -s "$plan" "$state/wallview/last.plan" || fail "last.plan is not the plan: $(cat "$state/wallview/last.plan")"
kept=$(ls "$state/wallview/plans")
[ "$(echo "$kept" | wc -l)" -eq 1 ] || fail "kept plans: $kept"
cmp -s "$plan" "$state/wallview/plans/$kept" || fail "the kept plan is not the plan"
grep -qxF "wallview: the plan is kept in $plan (and a copy in $state/wallview/plans/$kept); go on drawing it with: wallview --plan $plan" "$work/stderr" ||
  fail "no line saying where the plan is kept"

# ---- Going on from it, recorded.
start_wallview -- --plan "$plan" --record "$recording"
# Files of the user's where the screenshots go.
echo mine >"$work/run/wallview-0001.png"
echo "mine too" >"$work/run/wallview-0003.png"
drive 200 <<'PY'
import time

import xdrive

PRINT = "Print"


def hold(window, key, seconds):
    window.tap(key, seconds)
    time.sleep(0.1)


def test(session):
    started = time.monotonic()
    window = session.window
    editor = xdrive.Editor(session)
    # The plan's walls, as if drawn by hand, the anchor at the last end.
    editor.walls = [((120, 60), (200, 60)), ((200, 60), (200, 140)), ((200, 140), (120, 140))]
    editor.anchor = (120, 140)
    editor.wait_editor()
    editor.point(120, 100)
    editor.point(110, 150)
    window.tap(PRINT, 0.1)
    editor.click(120, 60)
    editor.click(160, 100, hold=0)
    editor.point(140, 120)
    window.tap(PRINT, 0.1)
    time.sleep(0.2)
    editor.end()
    window.wait_for(xdrive.in_walk_through(session), "the walk-through")

    hold(window, "Left", 1.0)
    hold(window, "Up", 2.5)
    window.tap(PRINT, 0.1)
    hold(window, "Right", 2.0)
    hold(window, "Down", 1.5)
    hold(window, "e", 1.0)
    hold(window, "r", 1.5)
    window.tap(PRINT, 0.1)
    for key in ["q", "w", "w", "t", "y", "y"]:
        hold(window, key, 0.8)
    window.tap(PRINT, 0.1)
    hold(window, "Alt_L", 1.0)
    window.tap(PRINT, 0.1)
    hold(window, "Control_L", 2.0)
    window.key("space", True)
    time.sleep(0.5)
    window.tap(PRINT, 0.1)
    time.sleep(0.5)
    window.key("space", False)
    # Walking into a wall (its beep), turning while walking.
    window.key("Up", True)
    hold(window, "Left", 1.5)
    time.sleep(3.0)
    window.key("Up", False)
    window.tap(PRINT, 0.1)
    # On to over a minute, turning now and then.
    while time.monotonic() - started < 62:
        hold(window, "Right", 0.7)
        time.sleep(0.8)
    window.tap(PRINT, 0.1)
    time.sleep(0.3)
    window.tap("Escape", 0.3)


xdrive.run(test)
PY
wait_for_end 20
[ "$rc" -eq 0 ] || fail "recorded session: exit code $rc, expected 0"
[ "$(cat "$work/run/wallview-0001.png")" = mine ] || fail "wallview-0001.png was written over"
[ "$(cat "$work/run/wallview-0003.png")" = "mine too" ] || fail "wallview-0003.png was written over"
shots=$(cd "$work/run" && ls wallview-*.png | grep -v -e '^wallview-0001.png$' -e '^wallview-0003.png$')
[ "$(echo $shots)" = "wallview-0002.png wallview-0004.png wallview-0005.png wallview-0006.png wallview-0007.png wallview-0008.png wallview-0009.png wallview-0010.png wallview-0011.png" ] ||
  fail "screenshots written: $(echo $shots)"
for shot in $shots; do
  grep -qxF "wallview: screenshot $shot" "$work/stderr" || fail "no line naming $shot"
done
grep -qxF "wallview: the session is recorded in $recording; replay it with: wallview-replay $recording or watch it with: wallview --play $recording" "$work/stderr" ||
  fail "no line saying where the session is recorded"
last=$(grep -E '^at [0-9]+ ' "$recording" | tail -n 1)
[ "$last" = "$(grep -E '^at [0-9]+ press esc$' "$recording" | tail -n 1)" ] || fail "the recording ends with: $last"
ms=${last#at }
ms=${ms%% *}
[ "$ms" -ge 60000 ] || fail "the recording is $ms ms long"
grep -q '^wall 200 140 120 140$' "$recording" || fail "the recording does not start from the plan's walls"

# ---- The recording replayed.
mkdir "$work/replay"
cp "$run_folder"/paldosya "$run_folder"/r[1-6] "$work/replay"
(cd "$work/replay" && "$replay" --plan replayed.plan "$recording") 2>"$work/replay.stderr"
replay_rc=$?
[ "$replay_rc" -eq 0 ] || fail "the replay ended with $replay_rc: $(cat "$work/replay.stderr")"
for shot in $shots; do
  cmp -s "$work/run/$shot" "$work/replay/$shot" || fail "$shot differs in the replay"
done
[ "$(cd "$work/replay" && ls wallview-*.png | xargs)" = "$(echo $shots)" ] || fail "the replay wrote other screenshots"
cmp -s "$plan" "$work/replay/replayed.plan" || fail "the replay's plan differs: $(diff "$plan" "$work/replay/replayed.plan")"
echo "PASS"
