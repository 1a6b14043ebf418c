#!/usr/bin/env bash
# The Windows program, built on this Linux machine (tools/bootstrap.sh windows):
# installs what is missing, builds Qt for Windows once into a cache outside
# the checkout (tools/windows-qt.sh), cross-builds the project with
# toolchain/mingw-w64.cmake into build-windows, runs the Windows test suite
# under Wine headless, and leaves the packages in build-windows:
#   quarneladjuster-<version>-win64.zip   portable: unzip and run
#   quarneladjuster-<version>-win64.exe   the installer
set -euo pipefail
cd "$(dirname "$0")/.."
step() { echo "[windows] $*"; }

step "installing what is missing"
bash tools/install-missing.sh cmake make perl python3 xz-utils \
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    wine wine64 fonts-wine nsis icoutils \
    xvfb xauth xdotool x11-utils imagemagick

step "Qt for Windows"
qt=$(bash tools/windows-qt.sh | tail -n1)

step "building the Windows programs, tests and packages"
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$PWD/toolchain/mingw-w64.cmake" \
      -DCMAKE_PREFIX_PATH="$qt" -DCMAKE_BUILD_TYPE=Release -DQUARNEL_WARNINGS_AS_ERRORS=$werror
cmake --build build-windows --parallel "$(nproc)"

step "running the Windows tests under Wine"
tools/wine-run.sh wineboot --init > /dev/null 2>&1 || true # a Wine prefix made once
(cd build-windows && ctest --output-on-failure --parallel "$(nproc)")

step "packages:"
ls -l build-windows/quarneladjuster-*-win64.zip build-windows/quarneladjuster-*-win64.exe
