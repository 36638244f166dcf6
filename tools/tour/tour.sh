# Sourced by scripts/run and scripts/test once their Wine session runs
# (scripts/lib/wine-session.sh): tour_walk BUILD DIST OUT walks a player's
# road through the installed folder DIST with BUILD's tour.exe and the
# default scenario, prints each step as it goes, saves the pictures the
# tour asks for into OUT (taken from the X screen, where the windows of
# every process show as a player sees them) and lists them at the end.
# Its status is the tour's: non-zero when a step did not come.
tour_walk() {
    local build dist out root
    build=$(realpath -m "$1") dist=$(realpath -m "$2") out=$(realpath -m "$3")
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    rm -rf "$out"
    mkdir -p "$out"
    local pictures=() line name x y w h status=0 from_tour to_tour
    # The tour plays no sound: with no sound card, a program's first look for
    # audio devices can hold its window for many seconds.
    coproc TOUR {
        cd "$dist" && WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winealsa.drv,winepulse.drv,wineoss.drv=" \
            exec "$build/wine-run" "$build/bin/tour.exe" "$dist" "$root/resources/scenario/default.ini" \
            2>&1 >/dev/null
    }
    local tour_pid=$TOUR_PID
    # Our own copies of its pipes: bash closes the coprocess's when it ends,
    # maybe before its last lines are read.
    exec {from_tour}<&"${TOUR[0]}" {to_tour}>&"${TOUR[1]}"
    while IFS= read -r line <&"$from_tour"; do
        line=${line%$'\r'}
        case $line in
            "picture "*)
                read -r _ name x y w h <<<"$line"
                if import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/$name.png"; then
                    pictures+=("$out/$name.png")
                else
                    echo "  (the picture $name could not be taken)"
                fi
                echo saved >&"$to_tour" 2>/dev/null || true
                ;;
            *) echo "$line" ;;
        esac
    done
    exec {from_tour}<&- {to_tour}>&-
    wait "$tour_pid" || status=$?
    if [ "${#pictures[@]}" -gt 0 ]; then
        echo "Pictures of the tour:"
        printf '  %s\n' "${pictures[@]}"
    fi
    return "$status"
}
