# A minimal Debian of this machine's own release, as a new user's machine starts: made once by
# debootstrap from this machine's mirror and kept in the folder $MINIMAL_WORK, then copied
# afresh for each use. Sourced by the checks that install on it; needs root.
#   minimal_root ROOT: a fresh copy at ROOT, with /dev and /proc mounted and name resolution.
#   minimal_root_gone ROOT: unmounts and removes it (for the caller's trap).
#   in_root ROOT CMD...: runs CMD there with a clean environment.

minimal_root() {
    local root=$1 suite mirror="" base
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    [ -n "$suite" ] || { echo "FAIL: /etc/os-release names no release"; return 1; }
    base=$MINIMAL_WORK/base-$suite
    mkdir -p "$MINIMAL_WORK"
    if [ ! -f "$base/.done" ]; then
        # This machine's own Debian mirror, from either form of its apt sources.
        if [ -f /etc/apt/sources.list.d/debian.sources ]; then
            mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources | { grep -v security || true; } | head -n1)
        fi
        if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
            mirror=$(awk '$1 == "deb" && $0 !~ /security/ { print $2; exit }' /etc/apt/sources.list)
        fi
        [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
        rm -rf "$base"
        debootstrap --variant=minbase "$suite" "$base" "$mirror" >"$MINIMAL_WORK/debootstrap.log" 2>&1 ||
            { tail -n 5 "$MINIMAL_WORK/debootstrap.log"; echo "FAIL: debootstrap $suite"; return 1; }
        touch "$base/.done"
    fi
    rm -rf "$root"
    cp -a "$base" "$root"
    mount --bind /dev "$root/dev"
    mount -t proc proc "$root/proc"
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    MINIMAL_SUITE=$suite
}

minimal_root_gone() {
    local root=$1 m
    for m in proc dev; do umount -l "$root/$m" 2>/dev/null || true; done
    mountpoint -q "$root/dev" || mountpoint -q "$root/proc" || rm -rf "$root"
}

in_root() {
    local root=$1; shift
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"
}
