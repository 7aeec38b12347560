#!/usr/bin/env bash
# The LV2 bundle checked with the LV2 ecosystem's own programs: lv2_validate reads its Turtle,
# lv2info lists it, lv2apply renders through it what lirandomere-host renders through the
# binary plug-in (bit for bit), and jalv runs it under a JACK server on its dummy driver. The
# stage starts and stops that server itself, by its process id, each step bounded in time.
set -uo pipefail
cd "$(dirname "$0")/../.."
bundle=$PWD/build/lirandomere.lv2
tool=build/lrm_lv2_tool
host=build/lirandomere-host
uri=urn:hollowmar:lirandomere
presets=urn:hollowmar:lirandomere:preset:
work=$(mktemp -d)
pids=()
failures=()

stop() { # pid: SIGTERM, then SIGKILL after two seconds
  local pid=$1
  kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}
cleanup() {
  exec 3>&- 2>/dev/null
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "lv2: $*" >&2; failures+=("$1"); }

# An LV2 path with the built bundle and the system's vocabularies only: a copy in ~/.lv2 must
# not stand in for the build.
mkdir "$work/path"
ln -s "$bundle" "$work/path/lirandomere.lv2"
export LV2_PATH="$work/path:/usr/lib/lv2"

echo "-- cmake --install puts the bundle under lib/lv2"
if cmake --install build --prefix "$work/prefix" >"$work/install.log" 2>&1; then
  for f in lirandomere.so manifest.ttl lirandomere.ttl presets.ttl; do
    cmp -s "$work/prefix/lib/lv2/lirandomere.lv2/$f" "$bundle/$f" || fail "installed $f"
  done
  LV2_PATH="$work/prefix/lib/lv2:/usr/lib/lv2" lv2info "$uri" >/dev/null 2>&1 ||
    fail "lv2info of the installed bundle"
else
  cat "$work/install.log"
  fail "install"
fi

echo "-- lv2_validate"
# It exits 0 even when it finds errors: the report decides.
lv2_validate "$bundle"/*.ttl >"$work/validate.txt" 2>&1
if ! grep -q '^Found 0 errors' "$work/validate.txt" || grep -q -i -E '^(error|warning)' "$work/validate.txt"; then
  cat "$work/validate.txt"
  fail "validate"
fi

echo "-- lv2info: ports, ranges, units, presets"
lv2info "$uri" >"$work/info.txt" 2>&1 || fail "lv2info exit"
# symbol minimum maximum default, as lv2info prints them
expected_ranges="pre_delay 0.000000 100.000000 19.999998
hpf 20.000000 10000.000000 20.000000
lpf 100.000000 20000.000000 20000.000000
room_size 1.000000 30.000000 12.418751
decay 0.025510 11.630020 2.328401
damping 0.000000 100.000000 50.000000
gate 0.000000 1.000000 0.000000
sensitivity 1.000000 100.000000 50.000000
threshold -100.000000 -6.020600 -26.020599
fade_out 0.000000 200.000000 20.000000
stereo_mix 0.000000 100.000000 0.000000
wet_dry 0.000000 100.000000 50.000000
enabled 0.000000 1.000000 1.000000"
ranges=$(awk '/Symbol:/ {s=$2} /Minimum:/ {mn=$2} /Maximum:/ {mx=$2}
              /Default:/ {print s, mn, mx, $2}' "$work/info.txt")
[ "$ranges" = "$expected_ranges" ] || { echo "$ranges"; fail "lv2info ranges"; }
[ "$(grep -c -E '^\s*Port [0-9]+:' "$work/info.txt")" = 17 ] || fail "lv2info port count"
grep -q 'Designation: *http://lv2plug.in/ns/lv2core#enabled' "$work/info.txt" || fail "bypass port"
grep -q 'Name: *Lirandomere' "$work/info.txt" || fail "lv2info name"
for name in "Standard" "Small Box" "Room" "Hall" "Plate" "On Stage" "Long and Warm" \
            "Early Reflections" "Cathedral" "Spoken Voice Warmth" "Gated drums"; do
  grep -q -x -E "\s*$name" "$work/info.txt" || fail "lv2info preset $name"
done
expected_units="pre_delay ms
hpf hz
lpf hz
room_size -
decay s
damping pc
gate -
sensitivity ms
threshold db
fade_out ms
stereo_mix pc
wet_dry pc"
units=$("$tool" units | sed 's|http://lv2plug.in/ns/extensions/units#||')
[ "$units" = "$expected_units" ] || { echo "$units"; fail "units"; }

echo "-- the release version, the licence and the port groups"
# The one project version, as --version prints it, is the bundle's: LV2 reads an even, non-zero
# minor version with an even micro version as a release.
version=$("$host" --version | awk '{print $2}')
IFS=. read -r _ minor micro <<<"$version"
ttl=$bundle/lirandomere.ttl
grep -q -x "    lv2:minorVersion $minor ;" "$ttl" && grep -q -x "    lv2:microVersion $micro ;" "$ttl" ||
  fail "the bundle's version is not $version"
[ "$minor" -gt 0 ] && [ $((minor % 2)) = 0 ] && [ $((micro % 2)) = 0 ] ||
  fail "$version is not a release version"
grep -q 'doap:license <http://opensource.org/licenses/mit>' "$ttl" && grep -q '^MIT License' LICENSE ||
  fail "licence"
for group in mainInput mainOutput; do
  grep -q "pg:$group <" "$ttl" || fail "pg:$group"
done

echo "-- lv2apply against lirandomere-host render"
"$tool" signal "$work/stereo.wav" stereo 44100 &&
  "$tool" signal "$work/stereo48.wav" stereo 48000 &&
  "$tool" signal "$work/mono.wav" mono 44100 &&
  "$tool" signal "$work/dual.wav" dual 44100 || fail "signals"
# name, lv2apply input, host input, then the host's options up to "--", then lv2apply's.
render_case() {
  local name=$1 lv2in=$2 hostin=$3
  shift 3
  local hostopts=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do hostopts+=("$1"); shift; done
  shift
  timeout 60 "$host" render "$work/$hostin" "$work/$name.host.wav" --tail 0 -q "${hostopts[@]}" ||
    { fail "$name host render"; return; }
  timeout 60 lv2apply -i "$work/$lv2in" -o "$work/$name.lv2.wav" "$@" "$uri" ||
    { fail "$name lv2apply"; return; }
  "$tool" same "$work/$name.lv2.wav" "$work/$name.host.wav" || fail "$name differs"
}
preset_controls() { # the preset's control values as lv2apply reads them from the bundle
  mapfile -t controls < <("$tool" preset-controls "${presets}$1" | tr ' ' '\n')
}
render_case defaults stereo.wav stereo.wav --block 512 --
preset_controls hall
render_case hall stereo.wav stereo.wav --program 3 --block 1 -- "${controls[@]}"
preset_controls cathedral
render_case cathedral stereo.wav stereo.wav --program 8 --block 64 -- "${controls[@]}"
preset_controls gated_drums
render_case gated stereo48.wav stereo48.wav --program 10 --block 4096 -- "${controls[@]}"
mapfile -t controls < <("$tool" controls 6 Decay=@0.75 'Room Size=@0.875' Wet/Dry=@0.25 HPF=@0.5 |
                        tr ' ' '\n')
render_case settings stereo.wav stereo.wav --program 6 --set Decay=@0.75 --set 'Room Size=@0.875' \
  --set Wet/Dry=@0.25 --set HPF=@0.5 --block 100 -- "${controls[@]}"
# lv2apply feeds a mono file to both inputs as two buffers: the binary plug-in hears the same
# samples on both of its inputs.
preset_controls room
render_case mono mono.wav dual.wav --program 2 --block 1000 -- "${controls[@]}"
# Bypassed from the start, the output is the input.
timeout 60 lv2apply -i "$work/stereo.wav" -o "$work/bypassed.wav" -c enabled 0 "$uri" &&
  "$tool" same "$work/bypassed.wav" "$work/stereo.wav" || fail "bypassed lv2apply"

echo "-- jalv under jackd (dummy driver, 48 kHz, 64-frame periods)"
server="lrm-lv2-$$"
export JACK_DEFAULT_SERVER=$server JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$server" -d dummy -r 48000 -p 64 >"$work/jackd.log" 2>&1 &
pids+=($!)
if timeout 15 jack_wait -w -t 10 >"$work/jack_wait.log" 2>&1; then
  mkfifo "$work/jalv.in"
  exec 3<>"$work/jalv.in"  # held open, so jalv reads no end of input until it is told to quit
  jalv -n lrm-lv2 -x "$uri" <"$work/jalv.in" >"$work/jalv.log" 2>&1 &
  jalv_pid=$!
  pids+=("$jalv_pid")
  for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q '^lrm-lv2:in_left$' && break; sleep 0.1; done
  # jalv finds a preset once it has listed them.
  echo "presets" >&3
  echo "preset ${presets}gated_drums" >&3
  jack_metro -n lrm-metro -b 240 -f 880 -A 0.5 -D 40 >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q '^lrm-metro:' && break; sleep 0.1; done
  click=$(jack_lsp 2>/dev/null | grep '^lrm-metro:' | head -n 1)
  { jack_connect "$click" lrm-lv2:in_left && jack_connect "$click" lrm-lv2:in_right; } \
    >"$work/connect.log" 2>&1 || fail "jack connections"
  timeout 15 jack_rec -f "$work/realtime.wav" -d 3 lrm-lv2:out_left lrm-lv2:out_right \
    >/dev/null 2>&1 || fail "jack_rec"
  "$tool" loud "$work/realtime.wav" 0.01 || fail "the real-time run gave no sound"
  # The preset's record reached the plug-in through jalv's worker while it ran: between the
  # clicks the gate of "Gated drums" closes, where "Standard" would still ring.
  "$tool" quiet "$work/realtime.wav" 100 0.001 || fail "jalv did not apply the preset"
  kill -INT "$jalv_pid"
  for _ in $(seq 50); do kill -0 "$jalv_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$jalv_pid" 2>/dev/null; then
    fail "jalv did not exit"
  else
    wait "$jalv_pid" || fail "jalv exit status $?"
  fi
  if grep -q -i -E 'xrun|error|fail' "$work/jalv.log"; then
    cat "$work/jalv.log"
    fail "jalv reported a problem"
  fi
else
  cat "$work/jackd.log"
  fail "jackd did not start"
fi

if [ ${#failures[@]} -gt 0 ]; then
  echo "lv2 stage failed: ${failures[*]}"
  exit 1
fi
echo "lv2 stage: all checks passed"
