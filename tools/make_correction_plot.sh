#!/usr/bin/env bash
# Redraws docs/correction.png from the program's own correction function.
#   tools/make_correction_plot.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target correction_plot > /dev/null
QT_QPA_PLATFORM=offscreen "$build/resources/correction_plot" docs/correction.png
echo "wrote docs/correction.png"
