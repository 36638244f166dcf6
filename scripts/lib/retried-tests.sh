# Sourced by the test scripts. retried_tests LASTTEST_LOG prints, one a
# line, the ctest entries that ran more than once in that run (ctest's
# --repeat until-pass), each with how its last attempt ended, or "none".
retried_tests() {
    local log=$1
    if [ ! -f "$log" ]; then echo "none (no ctest log at $log)"; return; fi
    awk '
        /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); runs[name]++; order[name] = NR; next }
        /^Test Passed\./ { if (name != "") last[name] = "passed"; next }
        /^Test Failed\./ || /^Test Timeout/ { if (name != "") last[name] = "failed"; next }
        END {
            n = 0
            for (t in runs) if (runs[t] > 1) { n++; line[n] = t }
            if (n == 0) { print "none"; exit }
            for (i = 1; i <= n; i++) {
                t = line[i]
                print t " (" runs[t] " attempts, " (last[t] == "passed" ? "passed on the last" : "failed every time") ")"
            }
        }' "$log" | sort
}
