#!/usr/bin/env bash
# scripts/web refuses a bad --host, --port, --native or --core with one line
# and exit code 64, before it installs or builds anything.
# Usage: web_options.sh SOURCE_DIR
set -u
top=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
mkdir "$work/bin"
for tool in cmake emcmake apt-get sudo dpkg-query python3; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/ran"\n' "$tool" "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
while IFS='|' read -r arguments expected; do
  rm -f "$work/ran"
  # shellcheck disable=SC2086
  PATH="$work/bin:$PATH" bash "$top/scripts/web" $arguments >/dev/null 2>"$work/err"
  rc=$?
  if [ "$rc" -ne 64 ] || [ -s "$work/ran" ] || [ "$(grep -c "" "$work/err")" -ne 1 ] ||
    ! grep -qF -- "$expected" "$work/err"; then
    echo "FAIL: scripts/web $arguments: exit code $rc, '$(cat "$work/err")' (expected '$expected')"
    failed=1
  fi
done <<'CASES'
--host|--host needs a value
--port|--port needs a value
--port abc|--port takes a number from 1 to 65535, not 'abc'
--port 0|not '0'
--port 65536|not '65536'
--port=123456789012345678901|not '123456789012345678901'
--host=|--host takes a host name or an IP address, not ''
--host a;b|not 'a;b'
--host -x|not '-x'
--bogus|usage: scripts/web
bench --native|--native needs a value
bench --native /nonexistent/wallview-bench|'/nonexistent/wallview-bench' is not a program
bench --native /|'/' is not a program
bench --native /bin/true --core 1x|--core takes a processor number, not '1x'
bench --core 3|--core pins the native bench: give it with --native
CASES
[ "$failed" -eq 0 ] && echo "PASS"
exit "$failed"
