#!/usr/bin/env bash
# The Debian packages, built as Debian builds them (dpkg-buildpackage, no test suites: they have
# stages of their own) from a copy of the tree, since the build writes its packages beside the
# tree it builds. lintian and hardening-check judge them; unpacked into a scratch root (dpkg -x)
# they must hold the layout, run from there, show the bundle to lv2ls and carry the manual page.
set -uo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=()
fail() { echo "deb: $*" >&2; failures+=("$1"); }
jobs=${JOBS:-$(nproc)}

echo "-- dpkg-buildpackage"
mkdir "$work/src"
# What git tracks or would (a tree without git: all but the build folders).
if git rev-parse --git-dir >/dev/null 2>&1; then
  git ls-files -z -c -o --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$work/src"
else
  tar --exclude='./build*' --exclude='./obj-*' --exclude=./.git -cf - . | tar -xf - -C "$work/src"
fi
if ! (cd "$work/src" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" \
        dpkg-buildpackage -us -uc -b -Pnocheck) >"$work/build.log" 2>&1; then
  tail -40 "$work/build.log"
  echo "deb: the package build failed" >&2
  exit 1
fi
changes=$(ls "$work"/*.changes)
version=$(cd "$work/src" && dpkg-parsechangelog -S Version)
multiarch=$(dpkg-architecture -q DEB_HOST_MULTIARCH)
root=$work/root
for deb in "$work"/*.deb; do dpkg -x "$deb" "$root"; done

echo "-- lintian"
# -I shows the informational tags too; only errors and warnings fail.
lintian -I --fail-on error,warning "$changes" || fail lintian

echo "-- hardening-check"
# Control-flow protection: a program carries its mark only when every object it links does,
# the C library's start files included; where they carry none (Debian 12), no program can, so
# that check is skipped there. Fortify: a file whose calls to fortifiable functions the
# compiler can all check at build time shows unprotected ones only, which hardening-check's
# manual names a false alarm; for such files (no fortified call at all) that check is skipped.
skip=()
readelf -n "/usr/lib/$multiarch/crt1.o" 2>/dev/null | grep -q 'x86 feature: IBT' || {
  skip+=(--nocfprotection)
  echo "control-flow protection not checked: /usr/lib/$multiarch/crt1.o carries no mark"
}
while IFS= read -r -d '' f; do
  file -b "$f" | grep -q '^ELF' || continue
  if hardening-check "$f" 2>&1 | grep -q 'Fortify Source functions: no, only unprotected'; then
    echo "${f#"$root"}: fortify not checked (no fortified call, only unprotected ones)"
    hardening-check --quiet "${skip[@]}" --nofortify "$f" || fail "hardening $f"
  else
    hardening-check --quiet "${skip[@]}" "$f" || fail "hardening $f"
  fi
done < <(find "$root" -path "$root/usr/lib/debug" -prune -o -type f -print0)

echo "-- layout"
private=usr/lib/$multiarch/lirandomere
bundle=usr/lib/lv2/lirandomere.lv2
for f in usr/bin/lirandomere-host "$private/lirandomere.so" "$private/libplatform.so" \
         "$bundle/lirandomere.so" "$bundle/manifest.ttl" "$bundle/lirandomere.ttl" \
         "$bundle/presets.ttl" "$bundle/lirandomere_ui.so" "$bundle/lirandomere_ui.ttl" \
         usr/share/man/man1/lirandomere-host.1.gz \
         usr/share/doc/lirandomere-host/copyright usr/share/doc/lirandomere-lv2/copyright; do
  [ -f "$root/$f" ] || fail "missing /$f"
done
# The LV2 package holds the bundle and its documents only, so a DAW user needs nothing else.
lv2deb=$(ls "$work"/lirandomere-lv2_*.deb)
dpkg -c "$lv2deb" | awk '{print $6}' | grep -v -E '^\./usr/(lib/lv2/(lirandomere\.lv2/.*)?|share/doc/.*|lib/|share/|)$|^\./$' &&
  fail "lirandomere-lv2 holds more than the bundle"
dpkg -I "$lv2deb" | grep -q 'Depends:.*lirandomere-host' && fail "lirandomere-lv2 depends on the host"
# The panel draws with its own copy of the platform layer, which opens the same font files as
# the host's editor: the LV2 package needs every font package the host package names.
hostdeb=$(ls "$work"/lirandomere-host_*.deb)
for field in Depends Recommends; do
  for font in $(dpkg-deb -f "$hostdeb" "$field" | tr ',' '\n' | awk '$1 ~ /^fonts-|^xfonts-/ {print $1}'); do
    dpkg-deb -f "$lv2deb" "$field" | tr ',' '\n' | awk '{print $1}' | grep -q -x "$font" ||
      fail "lirandomere-lv2 does not name $font in $field, which the panel's fonts come from"
  done
done

echo "-- the bundle's modules"
# Each exports its one entry point and nothing else; the panel carries its platform layer
# inside, so it needs no library from the host package.
for module in lirandomere.so:lv2_descriptor lirandomere_ui.so:lv2ui_descriptor; do
  file=$root/$bundle/${module%%:*}
  exported=$(nm -D --defined-only "$file" 2>&1 | awk '{print $NF}' | sort | tr '\n' ' ')
  [ "$exported" = "${module#*:} " ] || fail "${module%%:*} exports '$exported', not only ${module#*:}"
  readelf -d "$file" | grep -E 'NEEDED.*libplatform|R(UN)?PATH' && fail "${module%%:*} needs the private folder"
done

echo "-- the unpacked host program"
host=$root/usr/bin/lirandomere-host
printed=$(env -u LD_LIBRARY_PATH "$host" --version 2>&1)
[ "$printed" = "lirandomere-host $version" ] || fail "--version says '$printed', the package $version"
env -u LD_LIBRARY_PATH "$host" programs >"$work/programs.txt" 2>&1 &&
  grep -q '^31  ' "$work/programs.txt" || { cat "$work/programs.txt"; fail "programs from $private"; }

echo "-- lv2ls and lv2info"
LV2_PATH=$root/usr/lib/lv2 lv2ls | grep -q -x 'urn:hollowmar:lirandomere' || fail lv2ls
# The Turtle as a host reads it: the plug-in with its presets and the panel, an X11 UI whose
# binary is the module in the unpacked bundle.
LV2_PATH=$root/usr/lib/lv2 lv2info urn:hollowmar:lirandomere >"$work/lv2info.txt" 2>&1 || fail lv2info
grep -q 'Class: *http://lv2plug.in/ns/extensions/ui#X11UI' "$work/lv2info.txt" &&
  grep -q "Binary: *file://$root/$bundle/lirandomere_ui.so\$" "$work/lv2info.txt" &&
  grep -q 'urn:hollowmar:lirandomere:ui' "$work/lv2info.txt" ||
  { cat "$work/lv2info.txt"; fail "lv2info shows no panel in the bundle"; }
presets=$(awk '/Presets:/ {p = 1; next} p && /^\t +[^ ]/ {n++; next} {p = 0} END {print n + 0}' \
          "$work/lv2info.txt")
declared=$(grep -c 'a pset:Preset' "$root/$bundle/manifest.ttl")
[ "$presets" -eq "$declared" ] && [ "$presets" -gt 0 ] ||
  fail "lv2info shows $presets presets, the manifest declares $declared"

echo "-- the manual page"
page=$root/usr/share/man/man1/lirandomere-host.1.gz
warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >"$work/page.txt") || fail "man"
[ -z "$warnings" ] || { echo "$warnings"; fail "man warns"; }
for command in $("$host" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF {print $1}'); do
  grep -q "^   $command\$" "$work/page.txt" || fail "the page has no command $command"
done

[ ${#failures[@]} -eq 0 ] || { echo "deb: failed: ${failures[*]}" >&2; exit 1; }
echo "deb: packages $version built, clean and working"
