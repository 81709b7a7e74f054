#!/usr/bin/env bash
# `cmake --install` into a fresh prefix puts the programs, the default data
# files, the manual page (naming every option), the desktop entry and the
# icon under it; the installed wallview, started in an empty folder, reads
# the installed data files and runs as ever, while a folder holding data
# files of its own wins (a palette missing there is named there).
# The uninstall target then removes it all.
# Usage: install.sh WALLVIEW RUN_FOLDER (and $WALLVIEW_BUILD_DIR, the build)
source "$(dirname "$0")/session.bash"

build=${WALLVIEW_BUILD_DIR:-$(dirname "$wallview")}
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install: $(cat "$work/install.log")"
for file in bin/wallview bin/wallview-replay bin/wallview-assets share/wallview/paldosya share/wallview/r1 \
  share/wallview/r6 share/man/man1/wallview.1.gz share/man/man1/wallview-replay.1.gz share/man/man1/wallview-assets.1.gz \
  share/applications/wallview.desktop share/metainfo/org.wallview.wallview.metainfo.xml \
  share/icons/hicolor/16x16/apps/wallview.png share/icons/hicolor/64x64/apps/wallview.png \
  share/icons/hicolor/256x256/apps/wallview.png; do
  [ -s "$prefix/$file" ] || fail "not installed: $file"
done
for file in paldosya r1 r2 r3 r4 r5 r6; do
  cmp -s "$prefix/share/wallview/$file" "$run_folder/$file" || fail "installed $file differs from the default"
done
grep -qx "Exec=wallview" "$prefix/share/applications/wallview.desktop" &&
  grep -qx "Exec=wallview --continue" "$prefix/share/applications/wallview.desktop" &&
  grep -qx "Name=Continue the last plan" "$prefix/share/applications/wallview.desktop" &&
  grep -qx "Icon=wallview" "$prefix/share/applications/wallview.desktop" || fail "desktop entry"
python3 - "$prefix/share/icons/hicolor/64x64/apps/wallview.png" <<'PY' || fail "the icon is not a 64 x 64 PNG"
import struct, sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if data[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", data[16:24]) == (64, 64) else 1)
PY
# Every option of --help in the manual page, and every exit code.
for option in $("$prefix/bin/wallview" --help | grep -o -- '^  --[a-z]*'); do
  grep -q -- "^\.[A-Z]*  *${option//-/\\\\-}" <(zcat "$prefix/share/man/man1/wallview.1.gz") ||
    fail "the manual page does not describe $option"
done
for code in 0 1 64 65 66 203 255 "2, 3, 4, 5, 100"; do
  grep -qx "\.B $code" <(zcat "$prefix/share/man/man1/wallview.1.gz") || fail "the manual page does not give exit code $code"
done

start_xvfb 1280x1024
# From an empty folder: the installed data files.
mkdir "$work/empty"
wallview="$prefix/bin/wallview"
run_folder="$work/empty"
palette_folder="$prefix/share/wallview"
start_wallview
drive 60 <<'PY'
import xdrive


def test(session):
    editor = xdrive.Editor(session)
    editor.wait_editor()
    editor.point(100, 100)
    editor.drag_anchor(200, 60)
    editor.click(200, 140)
    editor.end()
    # The walls in the installed textures (the first wall takes r2).
    shot = session.window.wait_for(xdrive.in_walk_through(session), "the walk-through")
    colours = session.colours
    xdrive.check(xdrive.wall_rows(shot, 160, colours) > 20, "no textured wall ahead", shot)
    session.window.tap("Escape", 0.5)


xdrive.run(test)
PY
wait_for_end 20
[ "$rc" -eq 0 ] || fail "installed, from an empty folder: exit code $rc, expected 0"
[ -n "$(own_stderr)" ] && fail "installed, from an empty folder: output on standard error"
[ -z "$(ls -A "$work/run")" ] || fail "the program wrote into the folder it was started in"

# A folder with a data file of its own (r1, no palette) wins.
mkdir "$work/own"
cp "$prefix/share/wallview/r1" "$work/own/"
(cd "$work/own" && exec timeout 20 "$wallview") 2>"$work/stderr" &
app=$!
close_dialog "wallview cannot start: the palette paldosya is missing" 20
wait "$app"
rc=$?
app=""
[ "$rc" -eq 2 ] || fail "a folder of its own: exit code $rc, expected 2"
grep -q "no file paldosya in $work/own;" "$work/stderr" || fail "a folder of its own: the palette is not named there"

# The uninstall target takes away every file the install put there, and the
# data folder; the folders others share (bin, share/man/man1) stay.
cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 || fail "uninstall: $(cat "$work/uninstall.log")"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "left after uninstall: $left"
[ -e "$prefix/share/wallview" ] && fail "the data folder is left after uninstall"
[ -d "$prefix/bin" ] || fail "uninstall removed the bin folder"
echo "PASS"
