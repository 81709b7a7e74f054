#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` gives wallview_VERSION_ARCH.deb with the
# three programs, the data files, a manual page for each program (its
# options, files and exit codes), the desktop entry, the icon in every size
# of the icon theme, and AppStream metadata; the metadata and the desktop
# entry pass their validators with nothing to say. apt-get installs the
# package with what it depends on; the installed wallview, started in an
# empty folder, reads the installed data files and runs; apt-get removes it
# and leaves nothing of it behind.
#
# It installs into the machine itself, so it runs only as root (CI runs it on
# a throwaway machine) and only where no wallview package is installed
# already; it removes the package at its end, whatever happened.
# Usage: package.sh WALLVIEW RUN_FOLDER (and $WALLVIEW_BUILD_DIR, the build)
source "$(dirname "$0")/session.bash"

build=${WALLVIEW_BUILD_DIR:-$(dirname "$wallview")}
for tool in cpack dpkg-deb apt-get appstreamcli desktop-file-validate; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done
[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing a package needs root"; exit 0; }
if dpkg-query -W -f='${Status}' wallview 2>/dev/null | grep -q "ok installed"; then
  echo "SKIP: a wallview package is installed already, and is left alone"
  exit 0
fi
installed=0
remove_package() {
  [ "$installed" -eq 1 ] || return 0
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 remove --purge -y -qq wallview \
    >"$work/remove.log" 2>&1
  local code=$?
  installed=0
  return $code
}
trap 'remove_package; cleanup' EXIT

# ---- The package and what it holds.
(cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$work/package/wallview_${version}_$(dpkg --print-architecture).deb"
[ -s "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/package")"
dpkg-deb -x "$deb" "$work/tree" || fail "cannot unpack the package"
root="$work/tree/usr"
for file in bin/wallview bin/wallview-replay bin/wallview-assets share/wallview/paldosya \
  share/wallview/r1 share/wallview/r2 share/wallview/r3 share/wallview/r4 share/wallview/r5 share/wallview/r6 \
  share/man/man1/wallview.1.gz share/man/man1/wallview-replay.1.gz share/man/man1/wallview-assets.1.gz \
  share/applications/wallview.desktop share/metainfo/org.wallview.wallview.metainfo.xml; do
  [ -s "$root/$file" ] || fail "not in the package: /usr/$file"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$root/share/icons/hicolor/${size}x${size}/apps/wallview.png"
  python3 - "$icon" "$size" <<'PY' || fail "the icon is not a $size x $size PNG"
import struct, sys
data = open(sys.argv[1], "rb").read()
size = int(sys.argv[2])
sys.exit(0 if data[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", data[16:24]) == (size, size) else 1)
PY
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2-2.0-0 libpng16-16 libstdc++6 libc6; do
  case "$depends" in *"$library"*) ;; *) fail "the package does not depend on $library: $depends" ;; esac
done

# Each program's manual page: every option of its --help, its files and
# its exit codes.
for program in wallview wallview-replay wallview-assets; do
  zcat "$root/share/man/man1/$program.1.gz" >"$work/$program.1" || fail "the manual page of $program is not gzip"
  page="$work/$program.1"
  for option in $("$root/bin/$program" --help | grep -o -- '^  --[a-z-]*'); do
    grep -q -- "^\.[A-Z]*  *${option//-/\\\\-}" "$page" || fail "the manual page of $program does not describe $option"
  done
  for section in OPTIONS FILES "EXIT STATUS"; do
    grep -qx "\.SH $section" "$page" || fail "the manual page of $program has no $section"
  done
  MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.log" >/dev/null
  [ -s "$work/man.log" ] && fail "the manual page of $program: $(cat "$work/man.log")"
done
"$root/bin/wallview-assets" --version | grep -qx "wallview-assets $version" || fail "wallview-assets --version"

# The validators say nothing: no warning, no hint.
appstreamcli validate --pedantic --no-net "$root/share/metainfo/org.wallview.wallview.metainfo.xml" \
  >"$work/appstream.log" 2>&1 || fail "appstreamcli validate: $(cat "$work/appstream.log")"
grep -q "^[EWIP]:" "$work/appstream.log" && fail "appstreamcli validate: $(cat "$work/appstream.log")"
grep -q "<release version=\"$version\"" "$root/share/metainfo/org.wallview.wallview.metainfo.xml" ||
  fail "the AppStream metadata does not name release $version"
out=$(desktop-file-validate "$root/share/applications/wallview.desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"

# ---- Installed with apt-get.
installed=1
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq "$deb" >"$work/install.log" 2>&1 ||
  fail "apt-get install: $(cat "$work/install.log")"
[ -x /usr/bin/wallview ] && [ -s /usr/share/wallview/paldosya ] || fail "not installed under /usr"
man -w wallview-replay >/dev/null 2>&1 || fail "man does not find wallview-replay"

# Started from an empty folder, as a desktop launcher starts it.
start_xvfb 1280x1024
mkdir "$work/empty"
wallview=/usr/bin/wallview
run_folder="$work/empty"
start_wallview
[ "$(xdotool getwindowname "$window")" = "wallview: editor, click to draw walls, release Escape to walk" ] ||
  fail "the installed wallview: not in the editor"
timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
sleep 0.3
tap Escape 0.2
for _ in $(seq 100); do
  case "$(xdotool getwindowname "$window")" in "wallview: walk-through"*) break ;; esac
  sleep 0.1
done
[ "$(xdotool getwindowname "$window")" = "wallview: walk-through, Escape ends" ] ||
  fail "the installed wallview: not in the walk-through with every texture: $(xdotool getwindowname "$window")"
end_walk_through
wait_for_end 10
[ "$rc" -eq 0 ] || fail "the installed wallview: exit code $rc, expected 0"
[ -n "$(own_stderr)" ] && fail "the installed wallview: output on standard error"

# ---- Removed, and nothing of it left.
remove_package || fail "apt-get remove: $(cat "$work/remove.log")"
dpkg-query -W -f='${Status}' wallview 2>/dev/null | grep -q "ok installed" && fail "still installed"
for file in /usr/bin/wallview /usr/bin/wallview-replay /usr/bin/wallview-assets /usr/share/wallview \
  /usr/share/man/man1/wallview.1.gz /usr/share/applications/wallview.desktop \
  /usr/share/metainfo/org.wallview.wallview.metainfo.xml /usr/share/icons/hicolor/64x64/apps/wallview.png; do
  [ -e "$file" ] && fail "left after removal: $file"
done
echo "PASS: $(basename "$deb") ($depends)"
