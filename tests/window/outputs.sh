#!/usr/bin/env bash
# The files a session writes are checked before anything runs and are never
# lost in silence. Two outputs that would write one file (the plan, the
# recording, a data file the program reads) and a recording target that
# cannot be written (a device that fails, a folder that is not there) are
# refused with exit code 64 and one line, before a window opens, leaving
# every file as it was. A plan or recording that cannot be written at the
# end (a full disk) ends the program with exit code 73 after every other
# file has been written.
# Usage: outputs.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"

keep="$work/keep"
mkdir -p "$keep/sub" "$work/run"
cp -r "$run_folder"/. "$work/run"
echo "mine" >"$keep/F"

# what | options | the line said
refusals=(
  "plan and recording|--plan $keep/F --record $keep/F|wallview: --plan and --record both write $keep/F"
  "the same file by another path|--plan $keep/sub/../F --record $keep/F|wallview: --plan and --record both write $keep/F"
  "a relative and an absolute path|--plan F --record $keep/F|wallview: --plan and --record both write $keep/F"
  "a texture as the plan|--plan r1|wallview: --plan and the data file both write $work/run/r1"
  "the palette as the recording|--record ./paldosya|wallview: --record and the data file both write $work/run/paldosya"
  "a device that fails|--record /dev/full|wallview: --record: cannot write /dev/full: No space left on device"
  "a folder that is not there|--record $keep/none/s.script|wallview: --record: cannot write $keep/none/s.script: No such file or directory"
)
for case in "${refusals[@]}"; do
  IFS='|' read -r what options says <<<"$case"
  folder="$work/run"
  [[ $options == "--plan F "* ]] && folder="$keep"
  # shellcheck disable=SC2086 # the options are words
  (cd "$folder" && timeout 20 env -u DISPLAY "$wallview" $options) 2>"$work/stderr"
  rc=$?
  [ "$rc" -eq 64 ] || fail "$what: exit code $rc, expected 64"
  [ "$(cat "$work/stderr")" = "$says" ] || fail "$what: said '$(cat "$work/stderr")', expected '$says'"
  [ "$(cat "$keep/F")" = mine ] || fail "$what: F was changed"
  cmp -s "$work/run/r1" "$run_folder/r1" && cmp -s "$work/run/paldosya" "$run_folder/paldosya" ||
    fail "$what: a data file was changed"
  [ -e "$keep/none" ] && fail "$what: a folder was made"
  [ "$(ls -A "$keep")" = "$(printf 'F\nsub')" ] || fail "$what: files were left: $(ls -A "$keep")"
done

# ---- Full disks at the end of a session.
full="$work/full"
mkdir "$full"
if ! mount -t tmpfs -o size=16k tmpfs "$full" 2>/dev/null; then
  echo "PASS (the refusals; no tmpfs could be mounted for the full disk)"
  exit 0
fi
trap 'umount "$full" 2>/dev/null; cleanup' EXIT
dd if=/dev/zero of="$full/fill" bs=4k count=4 2>/dev/null

start_xvfb 1280x1024
# A session ended by a kill with one output on the full disk: exit code 73,
# its line, the other output written, nothing left on the disk.
# Usage: full_disk WHAT PLAN RECORDING FULL_ONE
full_disk() {
  start_wallview -- --plan "$2" --record "$3"
  sleep 0.5
  kill -TERM "$app"
  wait_for_end 20
  [ "$rc" -eq 73 ] || fail "$1 on a full disk: exit code $rc, expected 73"
  grep -qxF "wallview: cannot write $4: No space left on device" "$work/stderr" || fail "$1 on a full disk: no line naming it"
  [ "$(ls -A "$full")" = fill ] || fail "$1 on a full disk left: $(ls -A "$full")"
}
full_disk "a recording" "$keep/room.plan" "$full/s.script" "$full/s.script"
[ -e "$keep/room.plan" ] || fail "a recording on a full disk: the plan was not written"
full_disk "a plan" "$full/room.plan" "$keep/s.script" "$full/room.plan"
grep -q '^at [0-9]* break$' "$keep/s.script" || fail "a plan on a full disk: the recording was not written whole"
echo "PASS"
