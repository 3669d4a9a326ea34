#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own (the xcb platform).
# Without Xvfb the test is skipped (exit 77) with a message; under CI
# (CI=true), where the set-up installs it, it fails.
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
    if [ "${CI:-}" = "true" ]; then
        echo "FAILED: missing tool: Xvfb (CI=true: the set-up must install it)"
        exit 1
    fi
    echo "SKIPPED: missing tool: Xvfb (bash scripts/install-deps.sh test installs it)"
    exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env QT_QPA_PLATFORM=xcb "$@"
