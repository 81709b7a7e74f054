#!/usr/bin/env bash
# Data files that fail are named on standard error in plain words, after the
# program's own messages (which stay as they are): the file, the folder it
# was looked for in, and the fix. Standard error here is a file, as it is
# for a program started from a desktop launcher, so the same words are also
# shown in a dialog, and every line also goes to the log in the state folder.
#  - No palette: "Runtime error 002 at ...", then a line naming paldosya,
#    the folder and wallview-assets; a dialog saying the palette is
#    missing, which holds the program until it is closed; exit code 2.
#  - A texture missing (r3) and one that is a folder (r5): the program goes
#    on, and when the walk-through starts a line names each, the window's
#    title names them, and a dialog does. The title says where the user is:
#    the editor, then the walk-through.
# Usage: missing_files.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"

start_xvfb 1280x1024
log="$XDG_STATE_HOME/wallview/wallview.log"

# No palette.
mkdir "$work/nopalette"
cp -r "$run_folder"/. "$work/nopalette"
rm "$work/nopalette/paldosya"
(cd "$work/nopalette" && exec "$wallview") 2>"$work/stderr" &
app=$!
close_dialog "wallview cannot start: the palette paldosya is missing" 20
wait_for_end 10
[ "$rc" -eq 2 ] || fail "no palette: exit code $rc, expected 2"
[ "$(grep -c "" "$work/stderr")" -eq 2 ] || fail "no palette: not two lines on standard error"
grep -qE '^Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.$' <(head -n 1 "$work/stderr") ||
  fail "no palette: the program's own line is not first"
line=$(sed -n 2p "$work/stderr")
for word in "paldosya" "$work/nopalette" "wallview-assets $work/nopalette"; do
  case "$line" in *"$word"*) ;; *) fail "no palette: '$line' does not say $word" ;; esac
done
echo "$line"
# The log: both lines, each after its time and the process id.
[ "$(grep -c "" "$log")" -eq 2 ] || fail "no palette: not two lines in the log"
stamp='^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z \[[0-9]+\] '
while IFS= read -r line; do
  grep -qxF "$line" <(sed -E "s/$stamp//" "$log") || fail "not in the log: $line"
done <"$work/stderr"
grep -cvE "$stamp" "$log" >/dev/null && fail "a log line without its time: $(cat "$log")"

# Two textures that fail.
mkdir "$work/partial"
cp -r "$run_folder"/. "$work/partial"
rm "$work/partial/r3" "$work/partial/r5"
mkdir "$work/partial/r5"
run_folder="$work/partial"
start_wallview
title=$(xdotool getwindowname "$window")
[ "$title" = "wallview: editor, click to draw walls, release Escape to walk" ] || fail "editor title: $title"
timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
sleep 0.3
tap Escape 0.2
note="the textures r3 and r5 failed, their walls are black"
close_dialog "wallview: $note" 20
# The box had the focus, so the program paused behind it; with no window
# manager to hand the focus back, the test does.
timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window after the dialog"
for _ in $(seq 50); do
  [ "$(xdotool getwindowname "$window")" = "wallview: walk-through, Escape ends; $note" ] && break
  sleep 0.1
done
title=$(xdotool getwindowname "$window")
[ "$title" = "wallview: walk-through, Escape ends; $note" ] || fail "walk-through title: $title"
grep -q "no file r3 in $work/run, so the walls that take it are black" "$work/stderr" ||
  fail "r3 is not named when the walk-through starts"
grep -q "r5 in $work/run cannot be read (a folder" "$work/stderr" ||
  fail "r5 is not named when the walk-through starts"
grep -q "no file r3 in $work/run, so the walls" "$log" || fail "r3 is not named in the log"
timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window again"
end_walk_through
wait_for_end 5
[ "$rc" -eq 0 ] || fail "textures: exit code $rc, expected 0"
[ "$(own_stderr | grep -c "")" -eq 2 ] || fail "textures: not two lines on standard error"
cat "$work/stderr"
echo "PASS"
