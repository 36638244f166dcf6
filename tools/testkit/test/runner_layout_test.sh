#!/usr/bin/env bash
# "runner_layout_test.sh BUILD": a program that the runner starts, and a
# program that it starts in turn, run with the kernel's address
# randomization off (see wine-run), so Wine's loader always finds the
# addresses it needs free.
set -u
build=$1
work=$(mktemp -d)
trap 'pkill -KILL -f "$(basename "$work")" 2>/dev/null; rm -rf "$work"' EXIT
cp "$build/bin/job_helper.exe" "$work/layout_probe.exe"
"$build/wine-test-run" "$work/layout_probe.exe" "$work/pid" >/dev/null 2>&1 &
disown
for _ in $(seq 300); do [ -s "$work/pid" ] && break; sleep 0.1; done
[ -s "$work/pid" ] || { echo "the probe did not start its child"; exit 1; }

status=0 seen=0
for pid in $(pgrep -f "$(basename "$work")"); do
    # Only the Wine processes (the runner's own shell matches too).
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$(readlink -f /usr/lib/wine/wine64)" ] || continue
    seen=$((seen + 1))
    personality=$(cat "/proc/$pid/personality")
    if (( (0x$personality & 0x0040000) == 0 )); then
        echo "$(tr '\0' ' ' <"/proc/$pid/cmdline") runs with address randomization (personality $personality)"
        status=1
    fi
done
[ "$seen" = 2 ] || { echo "expected the probe and its child, found $seen Wine processes"; status=1; }
[ "$status" = 0 ] && echo "both processes run with address randomization off"
exit "$status"
