#!/usr/bin/env bash
# Builds a static Qt 5 for 64-bit Windows (mingw-w64) from Debian's own Qt
# source package, once: the result goes to a cache directory outside the
# checkout, named after the Qt version and the configure options, and is
# reused whenever it is there and complete.
#   tools/windows-qt.sh    prints the Qt prefix as its last line
# QUARNEL_CACHE_DIR sets the cache directory (default ~/.cache/quarneladjuster).
set -euo pipefail

cache=${QUARNEL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quarneladjuster}
step() { echo "[windows-qt] $*" >&2; }
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# The version of Debian's Qt source package, empty if apt knows none. awk
# reads to the end: a reader that stops early could kill apt-cache with
# SIGPIPE and fail the pipe.
qt_source_version() {
    apt-cache showsrc qtbase-opensource-src | awk '/^Version:/ && v == "" { v = $2 } END { print v }'
}

# Debian ships Qt's source, but only to an apt that knows its deb-src
# entries: derive them from the machine's own Debian entries.
ensure_source_entries() {
    if [ -n "$(qt_source_version 2>/dev/null)" ]; then
        return
    fi
    step "adding deb-src entries derived from this machine's apt sources"
    . /etc/os-release
    local list=/etc/apt/sources.list.d/quarneladjuster-deb-src.sources
    {
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -e "$file" ] || continue
            # Whole stanzas for this release, with deb turned into deb-src.
            awk -v RS= -v ORS='\n\n' -v codename="$VERSION_CODENAME" \
                '/(^|\n)Types:[^\n]*deb/ && $0 ~ ("Suites:[^\\n]*" codename) {
                     sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$file"
        done
        if [ -f /etc/apt/sources.list ]; then
            awk -v codename="$VERSION_CODENAME" '$1 == "deb" && $0 ~ codename {
                $1 = ""; print "Types: deb-src\nURIs: " $2 "\nSuites: " $3 "\nComponents:" substr($0, index($0, $4) - 1) "\n" }' \
                /etc/apt/sources.list
        fi
    } | "${as_root[@]}" tee "$list" >/dev/null
    "${as_root[@]}" apt-get update -qq
}

ensure_source_entries
version=$(qt_source_version)
[ -n "$version" ] || { step "apt knows no qtbase-opensource-src source package"; exit 1; }

options=(
    -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32-
    -static -static-runtime -release -opensource -confirm-license
    -nomake examples -nomake tests
    -no-opengl -no-dbus -no-icu -no-feature-tabletevent
    -qt-zlib -qt-libpng -qt-freetype -qt-harfbuzz -qt-pcre
    -no-feature-sql -no-feature-network -no-feature-printer
    -no-feature-concurrent -no-feature-xml
)
key=$(printf '%s\n' "$version" "${options[@]}" | sha256sum | cut -c1-12)
prefix=$cache/qt-${version%%+*}-win64-$key

# What the programs' notices say of this Qt: the source it was built from,
# its options, and the license of each bundled library that ends up in a
# statically linked program, from the source's own attribution files.
collect_notices() {
    local source=$1 notices=$prefix/notices
    rm -rf "$notices"
    mkdir -p "$notices"
    {
        echo "Debian source package: qtbase-opensource-src $version"
        echo "Configure options: ${options[*]}"
    } > "$notices/qt-source.txt"
    python3 - "$source/src/3rdparty" "$notices/qt-bundled.txt" <<'PY'
import json, os, sys
root, out = sys.argv[1], sys.argv[2]
# The bundled libraries that the configure options above build into
# QtCore, QtGui and the Windows platform plugin.
bundled = ["zlib", "libpng", "freetype", "harfbuzz-ng", "pcre2",
           "double-conversion", "md4c", "tinycbor"]
with open(out, "w", encoding="utf-8") as notice:
    for name in bundled:
        folder = os.path.join(root, name)
        with open(os.path.join(folder, "qt_attribution.json"), encoding="utf-8") as f:
            entries = json.loads(f.read(), strict=False)
        entry = entries[0] if isinstance(entries, list) else entries
        license_files = [part.strip() for part in entry["LicenseFile"].split(",")]
        notice.write("-" * 78 + "\n")
        notice.write(f"{entry['Name']} {entry.get('Version', '')}".rstrip() + "\n")
        notice.write(f"License: {entry['License']} ({entry.get('LicenseId', '')})\n")
        notice.write("Copyright: " + " ".join(entry.get("Copyright", "").split()) + "\n\n")
        for license_file in license_files:
            with open(os.path.join(folder, license_file), encoding="utf-8", errors="replace") as f:
                notice.write(f.read().rstrip() + "\n\n")
PY
    touch "$notices/.complete"
}

# The Qt source, unpacked in the current directory; prints its folder.
unpack_source() {
    apt-get source --download-only -qq qtbase-opensource-src 2>/dev/null
    tar xf qtbase-opensource-src_*.orig.tar.*
    echo "$PWD/$(ls -d qtbase-everywhere-src-*)"
}

work=$cache/work-$key
if [ -f "$prefix/.complete" ]; then
    if [ ! -f "$prefix/notices/.complete" ]; then
        step "collecting the notices of the cached Qt"
        rm -rf "$work" && mkdir -p "$work" && cd "$work"
        collect_notices "$(unpack_source)"
        cd / && rm -rf "$work"
    fi
    step "using the cached Qt in $prefix"
    echo "$prefix"
    exit 0
fi

rm -rf "$work" "$prefix"
mkdir -p "$work"
cd "$work"

step "1/4 downloading qtbase-opensource-src $version"
source_dir=$(unpack_source)
cd "$source_dir"

step "2/4 configuring (about 2 minutes)"
./configure "${options[@]}" -prefix "$prefix" > "$work/configure.log" 2>&1 \
    || { tail -40 "$work/configure.log" >&2; exit 1; }

step "3/4 building (about 20 minutes on 2 cores)"
make -j"$(nproc)" > "$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; exit 1; }

step "4/4 installing into $prefix"
make install > "$work/install.log" 2>&1 || { tail -40 "$work/install.log" >&2; exit 1; }
collect_notices "$source_dir"
touch "$prefix/.complete"
cd / && rm -rf "$work"
step "done"
echo "$prefix"
