#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: one whole
# "Get Patent" request through Kelvora's window. A stand-in of the patent
# service on 127.0.0.1 serves the bundled sample patent (samples/patent/),
# Kelvora downloads its pages, Folvane joins them, and the delivered PDF is
# checked. Without a display the window runs on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."

# Only what building and running the programs needs; the tests' tools are
# left to scripts/test.sh.
bash scripts/install-deps.sh
# The two programs, the stand-in service and the driver of the window.
bash scripts/build.sh folvane kelvora kelvora_service_standin kelvora_demo_driver

demo=$PWD/build/demo
rm -rf "$demo"
mkdir -p "$demo/config" "$demo/temp" "$demo/output" "$demo/runtime"
chmod 700 "$demo/runtime"

standin_pid=
stop_standin() {
    if [ -n "$standin_pid" ]; then
        kill "$standin_pid" 2>/dev/null || true
        wait "$standin_pid" 2>/dev/null || true
    fi
}
trap stop_standin EXIT

build/tests/frontend/kelvora_service_standin samples/patent >"$demo/service-url" &
standin_pid=$!
for _ in $(seq 100); do
    [ -s "$demo/service-url" ] && break
    kill -0 "$standin_pid" 2>/dev/null || break  # it ended without one
    sleep 0.1
done

export KELVORA_SERVICE_URL
KELVORA_SERVICE_URL=$(head -n 1 "$demo/service-url")
# Without the stand-in's address Kelvora would ask the real service.
if [ -z "$KELVORA_SERVICE_URL" ]; then
    echo "demo: the stand-in service gave no address (it ended, or wrote none within 10 seconds); stopped" >&2
    exit 1
fi
export XDG_CONFIG_HOME=$demo/config XDG_RUNTIME_DIR=$demo/runtime no_proxy=127.0.0.1,localhost
if [ -z "${DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
fi

echo "stand-in service serving samples/patent/ at $KELVORA_SERVICE_URL"
build/tests/frontend/kelvora_demo_driver EP 1234567 "$PWD/build/assembler" "$demo/temp" "$demo/output"

result=$demo/output/EP1234567.pdf
echo
echo "delivered: $result, $(qpdf --show-npages "$result") pages"
echo "pages in order: $(pdftotext "$result" - | grep -o 'page [0-9]* of [0-9]*' | paste -sd ',' | sed 's/,/, /g')"
qpdf --check "$result" | tail -n 2
