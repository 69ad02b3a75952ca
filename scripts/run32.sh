#!/usr/bin/env bash
# run32.sh COMMAND [ARGS...]: runs COMMAND where 32-bit x86 programs, and so
# Debian's 32-bit Wine, can start. Where the kernel runs them, COMMAND runs
# as it is. Elsewhere it runs in a private user and mount namespace whose own
# binfmt_misc hands every i386 ELF program to qemu's user-mode emulator;
# nothing outside the namespace changes (Linux 6.7 or later).
#
# QB_RUN32=native|emulated|auto (default auto) picks the road; `emulated`
# lets a machine that runs 32-bit programs test the other road too.
# Exit code: COMMAND's, or 2 when no road is open.
set -u

road=${QB_RUN32:-auto}
wine32=${QB_WINE_DIR:-/usr/lib/wine}/wine

die() {
    echo "run32: $*" >&2
    exit 2
}

[ $# -ge 1 ] || die "usage: run32.sh COMMAND [ARGS...]"
case $road in
auto) "$wine32" --version >/dev/null 2>&1 && road=native || road=emulated ;;
native | emulated) ;;
*) die "QB_RUN32 must be native, emulated or auto, not '$road'" ;;
esac

if [ "$road" = native ]; then
    exec "$@"
fi

qemu=
for candidate in qemu-i386-static qemu-i386; do
    qemu=$(command -v "$candidate") && break
done
[ -n "$qemu" ] || die "no qemu-i386 to run 32-bit programs (Debian package qemu-user)"
command -v unshare >/dev/null || die "unshare is missing (Debian package util-linux)"
unshare --user --map-root-user true 2>/dev/null ||
    die "cannot make a user namespace here (unprivileged user namespaces disabled?)"

# qemu 7.2 ignores MAP_FIXED_NOREPLACE, and Wine's address-space reservation
# then crawls for minutes; a fixed guest space just under 2 GiB avoids it
# (0x80000000 would cover Wine's shared user data page).
export QEMU_RESERVED_VA=0x7fff0000
export QB_RUN32_QEMU=$qemu
# The i386 ELF header pattern: class 32-bit, little-endian, executable or
# shared object, machine 3. F: qemu is opened now, so it is found inside any
# later mount or root.
exec unshare --user --map-root-user --mount --propagation private bash -c '
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null ||
        { echo "run32: no private binfmt_misc here (needs Linux 6.7 or later)" >&2; exit 2; }
    magic="\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00"
    mask="\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff"
    echo ":qb-i386:M::$magic:$mask:$QB_RUN32_QEMU:F" >/proc/sys/fs/binfmt_misc/register ||
        { echo "run32: could not register qemu for i386 programs" >&2; exit 2; }
    exec "$@"' run32 "$@"
