#!/usr/bin/env bash
# Sets up a Debian or Ubuntu machine for QuarnelAdjuster, builds it, and then
#   run:  starts the program;
#   test: runs the whole test suite headless.
# Installs only the packages that are missing, as root or through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in
    run|test) ;;
    *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

build_packages=(cmake make g++ qtbase5-dev qtbase5-dev-tools)
# The tests also compile the Windows resources, check the desktop files and
# the Debian package, and start the real program on a virtual X server.
test_packages=(binutils-mingw-w64-x86-64 cpp xvfb xauth x11-utils xdotool
               desktop-file-utils appstream help2man dpkg-dev file python3)

wanted=("${build_packages[@]}")
[ "$mode" = test ] && wanted+=("${test_packages[@]}")

bash tools/install-missing.sh "${wanted[@]}"

# Warnings fail the build in CI, where the compiler is known.
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUARNEL_WARNINGS_AS_ERRORS=$werror
cmake --build build --parallel "$(nproc)"

if [ "$mode" = run ]; then
    exec build/src/app/quarnelAdjuster
fi
cd build
exec ctest --output-on-failure --parallel "$(nproc)"
