#!/usr/bin/env bash
# Started with standard input, output and error closed, the program opens
# them on /dev/null first: the display connection cannot take descriptor 2,
# and the error stop of a missing palette ends the program at once with its
# exit code instead of writing into the connection and waiting on it. Its
# standard error is not a terminal, so the palette's dialog shows first.
# Usage: closed_descriptors.sh WALLVIEW RUN_FOLDER
source "$(dirname "${BASH_SOURCE[0]}")/session.bash" "$1" "$2"
start_xvfb 1280x1024

mkdir "$work/run"
cp -r "$run_folder"/. "$work/run"
rm "$work/run/paldosya"
for closed in "2>&-" "0<&- 1>&- 2>&-"; do
  (cd "$work/run" && exec timeout 20 sh -c "exec \"\$0\" $closed" "$wallview") &
  app=$!
  close_dialog "wallview cannot start: the palette paldosya is missing" 20
  wait "$app"
  rc=$?
  app=""
  [ "$rc" -eq 2 ] || fail "with $closed: exit code $rc, expected 2 (124: still running after 20 s)"
done
echo "PASS"
