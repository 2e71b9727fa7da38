#!/usr/bin/env bash
# Tries the README's two commands as a new user would: on a minimal Debian
# bookworm (debootstrap --variant=minbase, nothing but the base system), in a
# clone of this tree's committed HEAD, as root in a chroot, runs
# `bash scripts/demo.sh` and then `bash scripts/test.sh`. Fails where either
# fails, and where a test was skipped (a test skips when a program or file it
# needs is missing, which is what this check looks for). Needs root, git and
# the network; installs debootstrap where it is missing. Takes a while (the
# packages, two builds and two runs of the suite) and is no part of the test
# suite.
#   scripts/fresh-debian-check.sh [empty or new directory for the system]
# Without a directory the system goes into a temporary one, removed at the
# end; a given directory is kept. The whole output is in LOG, its last lines
# are printed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [[ $(id -u) -ne 0 ]]; then
  echo "fresh-debian-check.sh needs root (debootstrap, mount and chroot)." >&2
  exit 1
fi
if (($# > 0)); then
  system="$(realpath -m "$1")"
  keep=1
  if [[ -e $system && -n $(ls -A "$system") ]]; then
    echo "$system is not empty." >&2
    exit 1
  fi
else
  system="$(mktemp -d /var/tmp/quilvane-fresh-debian.XXXXXX)"
  keep=0
fi
mkdir -p "$system"
log="$system.log"

unmount() {
  for point in dev proc sys; do
    if mountpoint -q "$system/$point"; then umount -R "$system/$point"; fi
  done
}
finish() {
  unmount
  # Removed only once nothing is mounted beneath it.
  if ((!keep)) && ! findmnt -rn -o TARGET | grep -qF "$system/"; then rm -rf "$system"; fi
}
trap finish EXIT
trap "exit 130" INT TERM

if ! command -v debootstrap >/dev/null; then
  env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
fi
commit="$(git -C "$root" rev-parse HEAD)"
echo "== Minimal Debian bookworm in $system (log: $log)"
debootstrap --variant=minbase bookworm "$system" >"$log" 2>&1
cp /etc/resolv.conf "$system/etc/resolv.conf"

echo "== Clone of $commit in /root/quilvane"
git -c advice.detachedHead=false clone --quiet "$root" "$system/root/quilvane"
git -C "$system/root/quilvane" -c advice.detachedHead=false checkout --quiet --detach "$commit"

mount -t proc proc "$system/proc"
mount -t sysfs sysfs "$system/sys"
mount --rbind /dev "$system/dev"
mount --make-rslave "$system/dev"

echo "== bash scripts/demo.sh && bash scripts/test.sh (as root in the chroot)"
status=0
chroot "$system" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  /bin/bash -c 'cd /root/quilvane && bash scripts/demo.sh && bash scripts/test.sh' >>"$log" 2>&1 || status=$?
tail -n 25 "$log"
if ((status != 0)); then
  echo "== Failed with status $status"
  exit "$status"
fi
if grep -q "The following tests did not run" "$log"; then
  echo "== Tests were skipped: something they need is not installed"
  exit 1
fi
echo "== Both commands passed on a minimal Debian, no test skipped"
