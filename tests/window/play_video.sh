#!/usr/bin/env bash
# wallview --play SCRIPT --video FILE: the window writes the video of the
# played session that wallview-replay --video writes of the same script, frame
# for frame and sample for sample (both lossless), and ends with the
# replay's exit code. --video without --play is refused before a window
# opens, and so is a video that would be written over a file the script
# writes; a video that cannot be written ends the run with 73, and a display
# lost while playing with 1, each with no file left.
# Usage: play_video.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"
replay="$(dirname "$wallview")/wallview-replay"
[ -x "$replay" ] || fail "no wallview-replay beside $wallview"
command -v ffmpeg >/dev/null || fail "no ffmpeg to decode the videos with (scripts/install-deps)"
start_xvfb 1280x1024

mkdir -p "$work/scripts"
script="$work/scripts/room.script"
# A room drawn, a walk into its wall (a beep), a turn, with shots and a dump.
cp "$here/room_walk.script" "$script"

# ---- Refused before a window opens.
mkdir -p "$work/refused"
cp "$run_folder"/paldosya "$run_folder"/r[1-6] "$work/refused"
refuse() {
  local expected="$1" pattern="$2"
  shift 2
  (cd "$work/refused" && timeout 20 "$wallview" "$@") 2>"$work/stderr"
  rc=$?
  [ "$rc" -eq "$expected" ] || fail "$*: exit code $rc, expected $expected"
  grep -q -- "$pattern" "$work/stderr" || fail "$*: no line saying $pattern"
  [ -z "$(ls -A "$work/refused" | grep -v -e '^paldosya$' -e '^r[1-6]$')" ] ||
    fail "$*: files left: $(ls -A "$work/refused")"
}
refuse 64 "option --video needs --play" --video v.mkv
refuse 64 "bad value 'v.avi' for --video" --play "$script" --video v.avi
refuse 64 "cannot both be given" --play "$script" --video editor.mkv --record editor.script
printf 'at 0 shot same.mkv\nat 100 press esc\n' >"$work/scripts/clash.script"
refuse 64 "same.mkv" --play "$work/scripts/clash.script" --video same.mkv
refuse 73 "gone/v.mkv" --play "$script" --video gone/v.mkv

# ---- The playback's video is the replay's.
start_wallview -- --play "$script" --video played.mkv --video-size 640x480
wait_for_end 40
[ -s "$work/run/played.mkv" ] || fail "no video written (exit code $rc)"
mkdir "$work/replay"
cp "$run_folder"/paldosya "$run_folder"/r[1-6] "$work/replay"
(cd "$work/replay" && "$replay" --video replayed.mkv --video-size 640x480 "$script") 2>"$work/replay.stderr"
replay_rc=$?
[ "$rc" -eq "$replay_rc" ] || fail "exit code $rc, the replay's $replay_rc: $(cat "$work/replay.stderr")"
for shot in editor.png turned.png wall.frame; do
  cmp -s "$work/run/$shot" "$work/replay/$shot" || fail "the script's $shot differs from the replay's"
done
# (Some 11 s of pictures at 70 a second; FLAC's frames are long.)
for stream in v:700 a:20; do
  least=${stream#*:}
  stream=${stream%:*}
  for video in "$work/run/played.mkv" "$work/replay/replayed.mkv"; do
    ffmpeg -v error -i "$video" -map "0:$stream" -f framemd5 - | grep -v '^#' >"$video.$stream.md5" ||
      fail "ffmpeg cannot decode $video"
  done
  frames=$(wc -l <"$work/replay/replayed.mkv.$stream.md5")
  [ "$frames" -ge "$least" ] || fail "the replay's video has only $frames $stream frames"
  # Pictures that change, not one still.
  [ "$stream" = a ] || [ "$(cut -d, -f6 "$work/replay/replayed.mkv.v.md5" | sort -u | wc -l)" -gt 20 ] ||
    fail "the replay's video hardly changes"
  cmp -s "$work/run/played.mkv.$stream.md5" "$work/replay/replayed.mkv.$stream.md5" ||
    fail "the playback's $stream frames are not the replay's: $(diff "$work/run/played.mkv.$stream.md5" \
      "$work/replay/replayed.mkv.$stream.md5" | head -n 4)"
done

# ---- A display lost while playing leaves no video (nor its temporary file).
start_wallview -- --play "$script" --video lost.mkv
sleep 1.5
kill -KILL "$xvfb"
wait "$xvfb" 2>/dev/null
xvfb=""
wait_for_end 20
[ "$rc" -eq 1 ] || fail "the display lost: exit code $rc, expected 1"
[ -z "$(ls -A "$work/run" | grep 'lost\.mkv')" ] || fail "the display lost: video files left: $(ls -A "$work/run")"
echo "PASS"
