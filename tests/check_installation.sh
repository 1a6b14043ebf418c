#!/usr/bin/env bash
# Installs the build into a scratch root and checks what a desktop and a
# package manager see: the menu entry and the metadata validate, the icons
# are there at every size, the manual pages, license and notices are there,
# the programs are hardened, and the Debian package carries the same files,
# depends on the Qt libraries and passes lintian without a warning.
#   check_installation.sh BUILD_DIR APP_ID [QT_MAJOR]
set -euo pipefail
build=$1
id=$2
qt_major=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$work/root cmake --install "$build" --prefix /usr > /dev/null
root=$work/root/usr
docs=(share/doc/quarneladjuster/copyright share/doc/quarneladjuster/changelog.gz
      share/doc/quarneladjuster/THIRD-PARTY-NOTICES.txt)
for file in bin/quarnelAdjuster bin/quarnel-adjust share/man/man1/quarnel-adjust.1.gz \
            share/man/man1/quarnelAdjuster.1.gz share/applications/$id.desktop \
            share/metainfo/$id.metainfo.xml "${docs[@]}"; do
    [ -f "$root/$file" ] || fail "not installed: $file"
done
for size in 16 24 32 48 256; do
    png=$root/share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$png" ] || fail "no ${size}px icon"
    kind=$(file "$png")
    [[ $kind == *"PNG image data, $size x $size, 8-bit/color RGBA"* ]] || fail "$kind"
done

# The license, and the Qt the programs link with its license.
notices=$root/share/doc/quarneladjuster/THIRD-PARTY-NOTICES.txt
grep -q "^License: Expat" "$root/share/doc/quarneladjuster/copyright" || fail "copyright: no Expat (MIT) license"
grep -q "Permission is hereby granted, free of charge" "$notices" || fail "notices: no MIT license text"
grep -q "^Qt $qt_major\.[0-9]*\.[0-9]* (Qt Base" "$notices" || fail "notices: no Qt $qt_major with its version"
grep -q "GNU LESSER GENERAL PUBLIC LICENSE" "$notices" || fail "notices: no LGPL 3.0 text"
grep -q "<project_license>MIT</project_license>" "$root/share/metainfo/$id.metainfo.xml" || fail "metainfo license"

# Hardened as a distribution builds: position-independent, stack protector,
# read-only relocations and immediate binding, as hardening-check finds them.
# Two checks of its are left to the compile flags below: it finds Fortify only
# where a checked libc call was emitted, and the compiler emits none where it
# can prove a copy safe or cannot know the target's size, which holds for
# every copy here; and it finds control-flow protection only when every
# object linked carries the mark, which needs the C library's start-up files
# to carry it too: a probe shows whether this system's do.
probe_cflags=(-O2 -fcf-protection)
printf 'int main(void) { return 0; }\n' > "$work/probe.c"
cc "${probe_cflags[@]}" "$work/probe.c" -o "$work/probe"
skip=(--nofortify)
probe=$(hardening-check "$work/probe") || true
[[ $probe == *"Control flow integrity: yes"* ]] || skip+=(--nocfprotection)
for program in quarnelAdjuster quarnel-adjust; do
    hardening-check "${skip[@]}" "$root/bin/$program" > "$work/hardening.txt" \
        || { cat "$work/hardening.txt"; fail "$program is not hardened"; }
done
if grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt"; then
    python3 - "$build/compile_commands.json" <<'PY' || fail "compile flags"
import json, sys
wanted = ["-fstack-protector-strong", "-D_FORTIFY_SOURCE=2", "-fstack-clash-protection",
          "-fcf-protection"]
for entry in json.load(open(sys.argv[1])):
    if "/src/" in entry["file"]:
        missing = [flag for flag in wanted if flag not in entry["command"].split()]
        if missing:
            sys.exit(f"{entry['file']} is compiled without {' '.join(missing)}")
PY
fi

desktop-file-validate "$root/share/applications/$id.desktop"
grep -qx "Exec=quarnelAdjuster --no-line-messages %F" "$root/share/applications/$id.desktop" || fail "Exec line"
grep -qx "Name=QuarnelAdjuster" "$root/share/applications/$id.desktop" || fail "Name line"
grep -qx "Icon=$id" "$root/share/applications/$id.desktop" || fail "Icon line"
appstreamcli validate --no-net --pedantic "$root/share/metainfo/$id.metainfo.xml"

(cd "$build" && cpack -G DEB -B "$work/package" > "$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/package/*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for file in ./usr/bin/quarnelAdjuster ./usr/bin/quarnel-adjust ./usr/share/man/man1/quarnel-adjust.1.gz \
            ./usr/share/man/man1/quarnelAdjuster.1.gz ./usr/share/doc/quarneladjuster/copyright \
            ./usr/share/doc/quarneladjuster/changelog.gz ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
            ./usr/share/icons/hicolor/256x256/apps/$id.png ./usr/share/icons/hicolor/16x16/apps/$id.png; do
    grep -qx "$file" <<<"$contents" || fail "the package lacks $file; it holds: $contents"
done
depends=$(dpkg-deb -f "$deb" Depends)
# The Qt the program was built with: 5 (libqt5core5a ...) or 6 (libqt6core6 ...).
case "$qt_major" in
    5) qt_libraries=(libqt5widgets5 libqt5gui5 libqt5core5a) ;;
    *) qt_libraries=(libqt6widgets6 libqt6gui6 libqt6core6) ;;
esac
for library in "${qt_libraries[@]}" libc6; do
    grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
done
# Debian's own checker, warnings included.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1 | tee "$work/lintian.txt" >&2 \
    || fail "lintian: $(cat "$work/lintian.txt")"
echo "installed files, desktop entry, metadata and package as expected ($(basename "$deb"))"
