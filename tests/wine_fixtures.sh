#!/usr/bin/env bash
# Prepares (up) and removes (down) what the Windows tests cannot make under
# Wine themselves, in DIR:
#   full-disk/        a 256 KiB tmpfs, with full-disk/mounted telling that it
#                     is there (only root may mount; otherwise the test skips);
#   unreadable.txt    a link to /proc/self/mem, which opens but fails to read:
#                     Wine does not enforce the byte-range locks with which a
#                     Windows program would make a file unreadable.
#   wine_fixtures.sh up|down DIR
set -uo pipefail
dir=$2
case "$1" in
    up)
        mkdir -p "$dir/full-disk"
        mountpoint -q "$dir/full-disk" \
            || mount -t tmpfs -o size=256k tmpfs "$dir/full-disk" 2>/dev/null || true
        mountpoint -q "$dir/full-disk" && touch "$dir/full-disk/mounted"
        ln -sfn /proc/self/mem "$dir/unreadable.txt"
        exit 0 ;;
    down)
        mountpoint -q "$dir/full-disk" && umount "$dir/full-disk"
        rm -f "$dir/unreadable.txt" "$dir/unreadable_adjusted.txt"
        exit 0 ;;
esac
exit 2
