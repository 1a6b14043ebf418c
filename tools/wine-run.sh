#!/usr/bin/env bash
# Runs a Windows program under Wine, headless, as the Windows tests need:
# Wine passes WINEQT_* on as QT_* (it drops QT_* itself), Qt Test must write
# to standard error instead of the debugger, and the offscreen platform
# finds its fonts in Wine's own font folder.
#   tools/wine-run.sh PROGRAM.exe [ARGUMENT...]
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
export WINEQT_QPA_PLATFORM=${WINEQT_QPA_PLATFORM:-${QT_QPA_PLATFORM:-offscreen}}
export WINEQT_FORCE_STDERR_LOGGING=1
export WINEQT_QPA_FONTDIR=${WINEQT_QPA_FONTDIR:-Z:/usr/share/wine/fonts}
exec wine "$@"
