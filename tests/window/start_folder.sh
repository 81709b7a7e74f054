#!/usr/bin/env bash
# The installed program started in a folder that is gone, or too deep to
# name, never writes into its installed data folder: a plan or recording
# named relative to that folder is refused with exit code 64 and one line;
# screenshots go to the user's state folder, and a line says so.
# Usage: start_folder.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"

# The program as installed: the data files beside its bin folder.
prefix="$work/prefix"
mkdir -p "$prefix/bin" "$prefix/share/wallview"
cp "$wallview" "$prefix/bin/wallview"
cp "$run_folder"/paldosya "$run_folder"/r[1-6] "$prefix/share/wallview"
installed() { (cd "$prefix/share/wallview" && ls -A | xargs); }
before=$(installed)

# A folder of 26 names of 200 characters: deeper than PATH_MAX.
deep="$work/deep"
mkdir "$deep"
name=$(printf 'd%.0s' $(seq 200))
(cd "$deep" && for _ in $(seq 26); do mkdir "$name" && cd "$name" || exit 1; done) || fail "could not make the deep folder"

# how it is started | option | its file
for start in gone deep; do
  for option in --plan --record; do
    file=$([ "$option" = --plan ] && echo room.plan || echo session.script)
    if [ "$start" = gone ]; then
      mkdir -p "$work/gone"
      (cd "$work/gone" && rmdir "$work/gone" && exec timeout 20 env -u DISPLAY "$prefix/bin/wallview" "$option" "$file") \
        2>"$work/stderr"
    else
      (cd "$deep" && for _ in $(seq 26); do cd "$name" || exit 99; done &&
        exec timeout 20 env -u DISPLAY "$prefix/bin/wallview" "$option" "$file") 2>"$work/stderr"
    fi
    rc=$?
    says="wallview: $option $file: the folder wallview was started in is gone or too deep to name; give the file as an absolute path"
    [ "$rc" -eq 64 ] || fail "$start, $option: exit code $rc, expected 64"
    [ "$(cat "$work/stderr")" = "$says" ] || fail "$start, $option: said: $(cat "$work/stderr")"
    [ "$(installed)" = "$before" ] || fail "$start, $option: written into the installed data: $(installed)"
  done
done

# A screenshot from a folder that is gone.
start_xvfb 1280x1024
mkdir -p "$work/gone"
(cd "$work/gone" && rmdir "$work/gone" && exec env SDL_AUDIODRIVER=dummy "$prefix/bin/wallview") 2>"$work/stderr" &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^wallview' | head -n 1)
[ -n "$window" ] || fail "no window titled wallview"
sleep 0.5
timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null
tap Print 0.2
for _ in $(seq 50); do grep -q '^wallview: screenshot ' "$work/stderr" && break; sleep 0.1; done
kill -TERM "$app"
wait_for_end 20
shots="$XDG_STATE_HOME/wallview"
grep -qxF "wallview: the folder wallview was started in is gone or too deep to name; screenshots go to $shots" \
  "$work/stderr" || fail "no line saying where the screenshots go"
grep -qxF "wallview: screenshot $shots/wallview-0001.png" "$work/stderr" || fail "the screenshot was not taken there"
[ -s "$shots/wallview-0001.png" ] || fail "no screenshot in $shots"
[ "$(installed)" = "$before" ] || fail "written into the installed data: $(installed)"
echo "PASS"
