#!/usr/bin/env bash
# "runner_layout_test.sh BUILD WINE": a program that the runner starts, and a
# program that it starts in turn, run with the kernel's address
# randomization off (see wine-run), so Wine's loader always finds the
# addresses it needs free.
set -u
build=$1
wine=$(readlink -f "$2")
work=$(mktemp -d)
trap 'pkill -KILL -f "$(basename "$work")" 2>/dev/null; rm -rf "$work"' EXIT
cp "$build/bin/job_helper.exe" "$work/layout_probe.exe"
"$build/wine-test-run" "$work/layout_probe.exe" "$work/pid" >/dev/null 2>&1 &
disown
for _ in $(seq 300); do [ -s "$work/pid" ] && break; sleep 0.1; done
[ -s "$work/pid" ] || { echo "the probe did not start its child"; exit 1; }

# The Wine processes of the probe (the runner's own shell matches too).
probes() {
    local pid
    for pid in $(pgrep -f "$(basename "$work")"); do
        [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$wine" ] && echo "$pid"
    done
}
pids=()
for _ in $(seq 100); do
    mapfile -t pids < <(probes)
    [ "${#pids[@]}" -ge 2 ] && break
    sleep 0.1
done
[ "${#pids[@]}" = 2 ] || { echo "expected the probe and its child, found ${#pids[@]} Wine processes"; exit 1; }

status=0
for pid in "${pids[@]}"; do
    personality=$(cat "/proc/$pid/personality")
    if (( (0x$personality & 0x0040000) == 0 )); then
        echo "$(tr '\0' ' ' <"/proc/$pid/cmdline") runs with address randomization (personality $personality)"
        status=1
    fi
done
[ "$status" = 0 ] && echo "both processes run with address randomization off"
exit "$status"
