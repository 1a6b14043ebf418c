#!/usr/bin/env bash
# Sets up a Debian or Ubuntu machine for QuarnelAdjuster, builds it, and then
#   run:     starts the program;
#   test:    runs the whole test suite headless;
#   fuzz:    builds with clang under AddressSanitizer and UndefinedBehavior-
#            Sanitizer, runs the whole test suite there, runs the run's tests
#            under ThreadSanitizer, then runs each fuzzer for
#            QUARNEL_FUZZ_SECONDS (60) seconds;
#   windows: cross-builds the Windows program, runs its tests under Wine and
#            makes its packages.
# QUARNEL_QT_MAJOR=6 builds run, test and fuzz against Qt 6 instead of Qt 5,
# in build-qt6 (and build-fuzz-qt6).
# Installs only the packages that are missing, as root or through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in
    run|test|fuzz|windows) ;;
    *) echo "usage: $0 run|test|fuzz|windows" >&2; exit 2 ;;
esac

if [ "$mode" = windows ]; then
    exec bash tools/windows-build.sh
fi

qt_major=${QUARNEL_QT_MAJOR:-5}
case "$qt_major" in
    # The private headers let the tests turn the toolkit's accessibility on
    # through its platform interface, as a screen reader would.
    5) qt_packages=(qtbase5-dev qtbase5-dev-tools qtbase5-private-dev); suffix= ;;
    6) qt_packages=(qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-qpa-plugins); suffix=-qt6 ;;
    *) echo "QUARNEL_QT_MAJOR must be 5 or 6" >&2; exit 2 ;;
esac
build_packages=(cmake make g++ "${qt_packages[@]}")
# The tests also compile the Windows resources, check the desktop files and
# the Debian package with lintian and hardening-check, start the real program
# on a virtual X server, trace the batch command's calls to the system, and
# mount an exFAT stick as technicians carry one.
test_packages=(binutils-mingw-w64-x86-64 cpp xvfb xauth x11-utils xdotool lintian devscripts
               desktop-file-utils appstream help2man dpkg-dev file python3
               strace exfat-fuse exfatprogs)
fuzz_packages=(clang libclang-rt-14-dev)

wanted=("${build_packages[@]}")
[ "$mode" = run ] || wanted+=("${test_packages[@]}")
[ "$mode" = fuzz ] && wanted+=("${fuzz_packages[@]}")

bash tools/install-missing.sh "${wanted[@]}"

# Warnings fail the build in CI, where the compiler is known.
werror=OFF
[ -n "${CI:-}" ] && werror=ON

if [ "$mode" = fuzz ]; then
    build=build-fuzz$suffix
    CC=clang CXX=clang++ cmake -S . -B $build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUARNEL_QT_MAJOR=$qt_major -DQUARNEL_BUILD_FUZZERS=ON -DQUARNEL_WARNINGS_AS_ERRORS=$werror
    cmake --build $build --parallel "$(nproc)"
    # The package check builds a .deb, which says nothing new here.
    (cd $build && ctest --output-on-failure --parallel "$(nproc)" -E '^installation$')
    # The run's own threads, the window's and the batch command's, under
    # ThreadSanitizer.
    CC=clang CXX=clang++ cmake -S . -B build-tsan$suffix -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUARNEL_QT_MAJOR=$qt_major -DQUARNEL_SANITIZE_THREADS=ON -DQUARNEL_WARNINGS_AS_ERRORS=$werror
    cmake --build build-tsan$suffix --parallel "$(nproc)" --target tst_adjustmentrun tst_unixfiles \
        tst_batchcommand tst_mainwindow tst_workerthreads quarnel-adjust
    (cd build-tsan$suffix && ctest --output-on-failure -R '^tst_(adjustmentrun|unixfiles|batchcommand|mainwindow|workerthreads)$')
    exec bash fuzz/run_fuzzers.sh $build "${QUARNEL_FUZZ_SECONDS:-60}"
fi

build=build$suffix
cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release -DQUARNEL_QT_MAJOR=$qt_major \
      -DQUARNEL_WARNINGS_AS_ERRORS=$werror
cmake --build $build --parallel "$(nproc)"

if [ "$mode" = run ]; then
    exec $build/src/app/quarnelAdjuster
fi
cd $build
exec ctest --output-on-failure --parallel "$(nproc)"
