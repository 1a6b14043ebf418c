#!/usr/bin/env bash
# Installs the build into a scratch root and checks what a desktop and a
# package manager see: the menu entry and the metadata validate, the icons
# are there at every size, the manual page is there, and the Debian package
# carries the same files and depends on the Qt libraries.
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
for file in bin/quarnelAdjuster bin/quarnel-adjust share/man/man1/quarnel-adjust.1 \
            share/applications/$id.desktop share/metainfo/$id.metainfo.xml; do
    [ -f "$root/$file" ] || fail "not installed: $file"
done
for size in 16 24 32 48 256; do
    png=$root/share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$png" ] || fail "no ${size}px icon"
    kind=$(file "$png")
    [[ $kind == *"PNG image data, $size x $size, 8-bit/color RGBA"* ]] || fail "$kind"
done

desktop-file-validate "$root/share/applications/$id.desktop"
grep -qx "Exec=quarnelAdjuster" "$root/share/applications/$id.desktop" || fail "Exec line"
grep -qx "Name=QuarnelAdjuster" "$root/share/applications/$id.desktop" || fail "Name line"
grep -qx "Icon=$id" "$root/share/applications/$id.desktop" || fail "Icon line"
appstreamcli validate --no-net --pedantic "$root/share/metainfo/$id.metainfo.xml"

(cd "$build" && cpack -G DEB -B "$work/package" > "$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/package/*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for file in ./usr/bin/quarnelAdjuster ./usr/bin/quarnel-adjust ./usr/share/man/man1/quarnel-adjust.1 \
            ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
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
echo "installed files, desktop entry, metadata and package as expected ($(basename "$deb"))"
