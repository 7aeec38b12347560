#!/usr/bin/env bash
# Installs the Debian packages in scripts/packages.txt that are missing; quiet when all are present.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$here/packages.txt")
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}" >&2
# A fresh machine often runs an installer of its own at boot: wait for its lock (up to ten
# minutes) instead of failing at once, and show apt's own progress meanwhile.
lock=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${lock[@]}" update
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock[@]}" install -y --no-install-recommends "${missing[@]}"
