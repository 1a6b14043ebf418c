#!/usr/bin/env bash
# Installs the Windows installer silently under Wine into a Wine prefix of
# its own, checks what it installed (both programs under Program Files, the
# Start-menu shortcut, the entry in Add/Remove Programs), starts the
# installed programs, then uninstalls silently and checks that nothing of it
# is left.
#   check_windows_installer.sh INSTALLER.exe VERSION
set -euo pipefail
installer=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/x11-session.sh"
under_xvfb "$0" "$@"
export WINEQT_QPA_PLATFORM=windows
export WINEPREFIX=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
wine_run() { "$here/../tools/wine-run.sh" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

wine_run wineboot --init >/dev/null 2>&1 || true
program_files="$WINEPREFIX/drive_c/Program Files/QuarnelAdjuster"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/QuarnelAdjuster.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QuarnelAdjuster'

environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
machine_path() { wine_run reg query "$environment" /v Path 2>/dev/null | tr -d '\r' | sed -n 's/^ *Path *REG_[A-Z_]* *//p'; }
path_before=$(machine_path)
[ -n "$path_before" ] || fail "no machine PATH to start from"

wine_run "$installer" /S
wineserver -w
for file in quarnelAdjuster.exe quarnel-adjust.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt \
            Uninstall.exe; do
    [ -f "$program_files/$file" ] || fail "Program Files lacks $file"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
python3 -c 'import sys; sys.exit(0 if "--no-line-messages".encode("utf-16-le") in open(sys.argv[1], "rb").read() else 1)' \
    "$shortcut" || fail "the Start-menu shortcut does not turn the per-line messages off"
path_after=$(machine_path)
[ "$path_after" = "$path_before;C:\Program Files\QuarnelAdjuster" ] \
    || fail "the machine's PATH is not the earlier one and the program's folder: $path_after"
send_to() { find "$WINEPREFIX/drive_c/users" -path '*/SendTo/QuarnelAdjuster.lnk' 2>/dev/null; }
[ -n "$(send_to)" ] || fail "no entry in Explorer's Send to menu"
entry=$(wine_run reg query "$key" 2>/dev/null | tr -d '\r') || fail "no Add/Remove Programs entry"
grep -q "DisplayName.*QuarnelAdjuster" <<<"$entry" || fail "entry without its name: $entry"
grep -q "DisplayVersion.*$version" <<<"$entry" || fail "entry without the version: $entry"
grep -q 'UninstallString.*Uninstall.exe' <<<"$entry" || fail "entry without an uninstaller: $entry"

# The installed programs start: the batch command answers, the window shows.
out=$(wine_run "C:\\Program Files\\QuarnelAdjuster\\quarnel-adjust.exe" --version | tr -d '\r')
[ "$out" = "quarnel-adjust $version" ] || fail "the installed quarnel-adjust says: $out"
wine_run "C:\\Program Files\\QuarnelAdjuster\\quarnelAdjuster.exe" 2>/dev/null & pid=$!
window=$(wait_for_window QuarnelAdjuster)
[ -n "$window" ] || fail "the installed quarnelAdjuster.exe showed no window"
# Uninstalled while the window runs: nothing goes, and the status says so
# (run in place, _?=, so that its own status is the one seen; through
# cmd's start /wait, as Wine's launcher does not hand a window program's
# status back).
status=0
wine_run cmd /c 'start /wait "" "C:\Program Files\QuarnelAdjuster\Uninstall.exe" /S "_?=C:\Program Files\QuarnelAdjuster"' \
    > /dev/null 2>&1 || status=$?
[ "$status" = 1 ] || fail "an uninstall while the window runs ended with status $status"
[ -f "$program_files/quarnelAdjuster.exe" ] && [ -f "$shortcut" ] \
    || fail "an uninstall while the window runs removed some of it"
kill $pid; wineserver -k; wait $pid 2>/dev/null || true

wine_run "C:\\Program Files\\QuarnelAdjuster\\Uninstall.exe" /S
wineserver -w
# The uninstaller runs from a copy of itself; give it the time it takes.
for _ in $(seq 50); do
    [ -e "$program_files" ] || break
    sleep 0.2
done
[ ! -e "$program_files" ] || fail "the uninstaller left: $(ls -A "$program_files")"
[ ! -e "$shortcut" ] || fail "the uninstaller left the shortcut"
[ -z "$(send_to)" ] || fail "the uninstaller left the Send to entry"
[ "$(machine_path)" = "$path_before" ] || fail "the uninstaller left the PATH as: $(machine_path)"
! wine_run reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left the Add/Remove Programs entry"
echo "installed, started and uninstalled as expected"
