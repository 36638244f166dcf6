# Sourced by the test scripts: starts an Xvfb (unless DISPLAY is set) and a
# persistent wineserver for the prefix of build folder $1, and stops exactly
# those at exit. Wine programs start through the build's wine-run, as the
# tests' do (it sets how their address space is laid out).
wine_session_pids=()
wine_session_prefix=
wine_session_build=
wine_session_stop() {
    # Wine's own services of our prefix end with its server (-k); killing
    # the server alone would leave them behind.
    if [ -n "$wine_session_prefix" ]; then
        WINEPREFIX="$wine_session_prefix" /usr/bin/wineserver -k 2>/dev/null || true
    fi
    for pid in "${wine_session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${wine_session_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap wine_session_stop EXIT

wine_session_start() {
    local build=$1
    wine_session_build=$build
    if [ -z "${DISPLAY:-}" ]; then
        local displayfile
        displayfile=$(mktemp)
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
        wine_session_pids+=($!)
        for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
        export DISPLAY=":$(cat "$displayfile")"
        rm -f "$displayfile"
    fi
    export WINEPREFIX="$build/wineprefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        "$build/wine-run" wineboot -i >/dev/null 2>&1 </dev/null || true
        /usr/bin/wineserver -w
    fi
    wine_session_server
    # A user of the desktop for the whole session, with no pipes: otherwise
    # the desktop's process ends between programs and the next program that
    # makes a window starts it with that program's output, which ctest then
    # waits on for as long as other programs keep the desktop open.
    if [ -f "$build/bin/desktop-holder.exe" ]; then
        "$build/wine-run" "$build/bin/desktop-holder.exe" </dev/null >/dev/null 2>&1 &
        wine_session_pids+=($!)
    fi
}

# The persistent wineserver of the prefix and Wine's services; arguments go
# to the wineserver (its output goes where the caller's stderr goes).
wine_session_server() {
    /usr/bin/wineserver -f -p "$@" &
    wine_session_pids+=($!)
    wine_session_prefix=$WINEPREFIX
    # Start Wine's own services now, with no pipes of ours: a service started
    # by a test program would inherit its output and hold ctest until the end.
    "$wine_session_build/wine-run" wineboot >/dev/null 2>&1 </dev/null || true
    # With no window manager on Xvfb, Wine waits 2 s whenever a managed
    # top-level window is hidden or destroyed; unmanaged windows do not.
    "$wine_session_build/wine-run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null || true
}
