#!/usr/bin/env bash
# tests/system/atspi/atspi.sh <demo executable>
#
# The demo host through the accessibility bus that screen readers use: runs
# atspi_client.py (pyatspi, Debian's python3-pyatspi) against the demo in
# a session of its own (a11y-session.sh). Exit 77 (skipped) when Debian's
# Python or pyatspi is missing, or when a11y-session.sh lacks a tool.
set -uo pipefail

DEMO=${1:?usage: atspi.sh <demo executable>}
HERE=$(dirname "$(readlink -f "$0")")
# pyatspi is a Debian package: it is found by Debian's own Python only,
# which need not be the python3 first on PATH.
PYTHON=/usr/bin/python3

if [ ! -x "$PYTHON" ] || ! "$PYTHON" -c 'import pyatspi' 2>/dev/null; then
    echo "atspi: $PYTHON with pyatspi is missing (apt-get install python3-pyatspi at-spi2-core); skipping"
    exit 77
fi
exec "$HERE/a11y-session.sh" "$PYTHON" "$HERE/atspi_client.py" "$DEMO"
