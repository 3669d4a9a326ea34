#!/usr/bin/env bash
# Runs a test program on the current X display under a window manager of its
# own (openbox), which frames, places and activates windows as a desktop does.
# Without openbox the test is skipped (exit 77) with a message; under CI
# (CI=true), where the set-up installs it, it fails.
for tool in openbox xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        if [ "${CI:-}" = "true" ]; then
            echo "FAILED: missing tool: $tool (CI=true: the set-up must install it)"
            exit 1
        fi
        echo "SKIPPED: missing tool: $tool (bash scripts/install-deps.sh test installs it)"
        exit 77
    fi
done
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
# The manager announces itself on the root window once it runs.
running=no
for _ in $(seq 300); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        running=yes
        break
    fi
    sleep 0.1
done
if [ "$running" = yes ]; then
    "$@"
    status=$?
else
    echo "openbox did not start on $DISPLAY within 30 seconds"
    status=1
fi
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit "$status"
