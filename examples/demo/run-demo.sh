#!/usr/bin/env bash
# demo/run-demo.sh <build-dir> [demo options...]
# Starts the demo host from a build folder, with the options given. Without
# a display it runs the demo off screen for a few seconds with some load and
# saves a screenshot; options given then come after these, and the last
# value given for an option counts.
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: demo/run-demo.sh <build-dir> [demo options...]" >&2
    exit 2
fi
BUILD=$1; shift
DEMO=$BUILD/examples/demo/zucpuinfo-demo
if [ ! -x "$DEMO" ]; then
    echo "run-demo: $DEMO is missing; build first (./run demo, or cmake --build $BUILD)" >&2
    exit 1
fi

# The help needs no window, and comes alone.
for arg in "$@"; do
    case $arg in -h|--help) exec "$DEMO" "$@" ;; esac
done

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    printf '\n==> Starting the demo (close its window or press Ctrl+Q to quit)\n'
    exec "$DEMO" "$@"
fi

SHOT=$(cd "$BUILD" && pwd)/demo/zucpuinfo-demo.png
printf '\n==> No display here (neither DISPLAY nor WAYLAND_DISPLAY is set):\n'
printf '    running the demo off screen for 5 seconds with 2 busy threads\n'
rm -f "$SHOT"
status=0
QT_QPA_PLATFORM=offscreen "$DEMO" --load 2 --quit-after 5 --screenshot "$SHOT" "$@" || status=$?
if [ "$status" -ne 0 ]; then
    echo "run-demo: the demo ended with exit code $status" >&2
    exit "$status"
fi
if [ -f "$SHOT" ]; then
    printf '\n==> Screenshot of the demo window: %s\n' "$SHOT"
else
    echo "run-demo: the demo saved no screenshot (a --screenshot of your own goes where you said)"
fi
