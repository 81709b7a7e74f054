#!/usr/bin/env bash
# wallview --continue. With nothing kept yet it says so in one line, starts an
# empty editor, and an empty session keeps nothing. With a kept plan, the
# editor starts from last.plan: its picture (a PrintScreen) is byte for byte
# the replay's from that plan given with --plan, and the result is kept as a
# new plan beside the old one, which is left as it was; the closing line
# names the new plan and the command that continues it.
# Usage: continue.sh WALLVIEW RUN_FOLDER
source "$(dirname "$0")/session.bash"
replay="$(dirname "$wallview")/wallview-replay"
[ -x "$replay" ] || fail "no wallview-replay beside $wallview"
start_xvfb 1280x1024
kept="$XDG_STATE_HOME/wallview"

# ---- Nothing kept yet.
start_wallview -- --continue
sleep 1
end_walk_through
wait_for_end 20
[ "$(head -n 1 "$work/stderr")" = "wallview: no plan is kept yet; starting an empty editor" ] ||
  fail "nothing kept: not the line that says so"
grep -qxF "wallview: no walls were drawn: nothing new is kept, the kept plans are as they were" "$work/stderr" ||
  fail "an empty session: no line saying nothing was kept"
[ -e "$kept/last.plan" ] && fail "an empty session kept a plan"

# ---- A kept plan continued.
mkdir -p "$kept/plans"
printf '# wallview plan 1\n120 60 200 60\n200 60 200 140\n200 140 120 140\n' >"$kept/plans/2026-12-31T10-00-00Z-001.plan"
cp "$kept/plans/2026-12-31T10-00-00Z-001.plan" "$kept/last.plan"
cp "$kept/last.plan" "$work/plan.before"
start_wallview -- --continue --record "$work/session.script"
sleep 1.5
tap Print 0.1
sleep 0.5
end_walk_through
wait_for_end 20
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
grep -q '^wallview: no plan' "$work/stderr" && fail "said there was no plan"
cmp -s "$work/plan.before" "$kept/plans/2026-12-31T10-00-00Z-001.plan" || fail "the plan continued was changed"
new=$(ls "$kept/plans" | grep -vxF 2026-12-31T10-00-00Z-001.plan)
[ "$(echo "$new" | wc -w)" -eq 1 ] || fail "kept plans: $(ls "$kept/plans")"
cmp -s "$kept/plans/$new" "$kept/last.plan" || fail "last.plan is not the new plan"
grep -qxF "wallview: the plan is kept in $kept/plans/$new; go on drawing it with: wallview --continue" "$work/stderr" ||
  fail "no closing line naming the new plan"

# The editor's picture is the replay's from the plan given with --plan.
mkdir "$work/replay"
cp "$run_folder"/paldosya "$run_folder"/r[1-6] "$work/replay"
grep -v '^wall ' "$work/session.script" >"$work/replay/session.script"
(cd "$work/replay" && "$replay" --plan "$work/plan.before" session.script) 2>"$work/replay.stderr" ||
  fail "the replay: $(cat "$work/replay.stderr")"
[ -s "$work/run/wallview-0001.png" ] || fail "no screenshot"
cmp -s "$work/run/wallview-0001.png" "$work/replay/wallview-0001.png" ||
  fail "the editor's picture is not the replay's from the plan"
echo "PASS"
