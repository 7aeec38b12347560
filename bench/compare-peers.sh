#!/usr/bin/env bash
# Ours against the reverbs of Debian's LV2 packages and sox's reverb, side by side in one run,
# on the same 60 s of stereo white noise (peak 0.5) at 44.1 kHz, default settings for every
# plug-in and our program "Standard". Every plug-in runs in one small host
# (lrm-peer-host: lilv, blocks of each size in BLOCKS, the options, buffer-size, URID and worker features
# the peers ask for); ours runs through its LV2 bundle and through its binary interface.
#   instructions: callgrind, counted inside the processing call only, per stereo frame
#   time: CPU time of the loop of processing calls per frame (one clock read before it and
#         one after: the clock is a system call, which read around each call would swamp
#         block 32), ROUNDS alternating rounds (every other round in reverse order), the
#         median; the ratio to ours is taken in each round, then the median of those ratios
# sox is counted as a whole command (reverb minus a plain copy of the same file), as
# bench/compare-sox.sh does, because it has no processing call of its own to time.
# Installs the peers' packages when they are missing (apt-get: run as root, after apt-get
# update); a package or plug-in that is not there is named in the table and skipped.
# Usage: bench/compare-peers.sh       ROUNDS (default 5), COUNT_SECONDS (seconds counted under
#                                     callgrind, default 60), SECONDS_OF_NOISE (default 60),
#                                     BLOCKS (block sizes, a column each; default "32 64 512")
set -euo pipefail
source "$(dirname "$0")/common.sh"
rounds=${ROUNDS:-5}
count_seconds=${COUNT_SECONDS:-60}
seconds=${SECONDS_OF_NOISE:-60}
read -r -a blocks <<<"${BLOCKS:-32 64 512}"
rate=44100
peer_packages=(dragonfly-reverb-lv2 calf-plugins mda-lv2 invada-studio-plugins-lv2 zam-plugins)

for tool in sox valgrind lv2ls; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done
missing=()
for p in "${peer_packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if ((${#missing[@]})); then
  echo "== installing ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >&2 ||
    echo "could not install ${missing[*]}: those peers are skipped" >&2
fi

bench_make lirandomere lirandomere_lv2 lrm_lv2_turtle_files lrm-peer-host
host=$bench_build/lrm-peer-host
module=$bench_build/lirandomere.so
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Our bundle beside the system's, and nothing else of the build folder.
mkdir -p "$work/lv2"
[ -d "$bench_build/lirandomere.lv2" ] && ln -s "$bench_build/lirandomere.lv2" "$work/lv2/"
export LV2_PATH=$work/lv2:${LV2_PATH:-$HOME/.lv2:/usr/local/lib/lv2:/usr/lib/x86_64-linux-gnu/lv2:/usr/lib/lv2}
noise=$work/noise.f32
sox -q -n -r "$rate" -c 2 -b 32 -e floating-point -t raw "$noise" synth "$seconds" whitenoise vol 0.5
raw_in=(-t raw -r "$rate" -c 2 -b 32 -e floating-point "$noise")

# key|what the table calls it|package|how the host runs it
cases=(
  "ours_lv2|Lirandomere \"Standard\", LV2 bundle|ours|lv2 urn:hollowmar:lirandomere"
  "ours_module|Lirandomere \"Standard\", binary interface|ours|module $module"
  "mda_ambience|MDA Ambience|mda-lv2|lv2 http://drobilla.net/plugins/mda/Ambience"
  "dragonfly_early|Dragonfly Early Reflections|dragonfly-reverb-lv2|lv2 urn:dragonfly:early"
  "dragonfly_plate|Dragonfly Plate Reverb|dragonfly-reverb-lv2|lv2 urn:dragonfly:plate"
  "dragonfly_room|Dragonfly Room Reverb|dragonfly-reverb-lv2|lv2 urn:dragonfly:room"
  "dragonfly_hall|Dragonfly Hall Reverb|dragonfly-reverb-lv2|lv2 https://github.com/michaelwillis/dragonfly-reverb"
  "calf_reverb|Calf Reverb|calf-plugins|lv2 http://calf.sourceforge.net/plugins/Reverb"
  "invada_er|Invada Early Reflection Reverb (sum L+R in)|invada-studio-plugins-lv2|lv2 http://invadarecords.com/plugins/lv2/erreverb/sum"
  "zamverb|ZamVerb|zam-plugins|lv2 urn:zamaudio:ZamVerb"
)
declare -A label package run
keys=()
installed=$(lv2ls 2>/dev/null || true)
skipped=()
for c in "${cases[@]}"; do
  IFS='|' read -r key name pkg how <<<"$c"
  label[$key]=$name
  package[$key]=$pkg
  run[$key]=$how
  uri=${how#lv2 }
  if [ "${how%% *}" = lv2 ] && ! grep -qxF "$uri" <<<"$installed"; then
    skipped+=("$name ($pkg): not installed")
    continue
  fi
  keys+=("$key")
done
# Ratios are to ours through the same LV2 host when the bundle is there.
ref=ours_lv2
[[ " ${keys[*]} " == *" ours_lv2 "* ]] || ref=ours_module

# field NAME LINE: the value of NAME=... in the host's report.
field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2"; }

echo "== instructions (callgrind, first $count_seconds s)" >&2
declare -A ir_per_frame
for block in "${blocks[@]}"; do
  for key in "${keys[@]}"; do
    # shellcheck disable=SC2086  # run[] holds the host's words
    report=$(valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$work/cg.$key" \
      "$host" --block="$block" ${run[$key]} "$noise" "$count_seconds" 2>"$work/err") || {
      cat "$work/err" >&2; echo "failed under callgrind: ${label[$key]}, block $block" >&2; exit 1; }
    ir=$(awk '/^summary:/ { print $2 }' "$work/cg.$key")
    ir_per_frame[$key.$block]=$(awk -v ir="$ir" -v n="$(field frames "$report")" 'BEGIN { printf "%.1f", ir / n }')
    echo "   ${label[$key]}, block $block: ${ir_per_frame[$key.$block]}" >&2
  done
done

# CPU seconds (user + system) of one whole command.
cpu() {
  local TIMEFORMAT='%3U %3S' t
  { t=$( { time eval "$1" >/dev/null 2>"$work/err"; } 2>&1 ); } || {
    cat "$work/err" >&2; echo "failed: $1" >&2; return 1; }
  awk '{ print $1 + $2 }' <<<"$t"
}
sox_effect="sox -q ${raw_in[*]} \"$work/out.wav\" reverb"
sox_copy="sox -q ${raw_in[*]} \"$work/out.wav\""

echo "== CPU time, $rounds rounds" >&2
order=("${keys[@]}" sox)
for ((r = 0; r < rounds; ++r)); do
  list=("${order[@]}")
  if ((r % 2)); then list=(); for ((i = ${#order[@]} - 1; i >= 0; --i)); do list+=("${order[i]}"); done; fi
  declare -A ns=()
  for key in "${list[@]}"; do
    if [ "$key" = sox ]; then
      effect=$(cpu "$sox_effect")
      copy=$(cpu "$sox_copy")
      ns[sox]=$(awk -v e="$effect" -v c="$copy" -v n="$((seconds * rate))" 'BEGIN { printf "%.3f", (e - c) * 1e9 / n }')
      continue
    fi
    for block in "${blocks[@]}"; do
      # shellcheck disable=SC2086
      report=$("$host" --block="$block" ${run[$key]} "$noise")
      ns[$key.$block]=$(awk -v s="$(field cpu_seconds "$report")" -v n="$(field frames "$report")" 'BEGIN { printf "%.3f", s * 1e9 / n }')
    done
  done
  # sox has no block size: its one figure stands against ours at each.
  for block in "${blocks[@]}"; do ns[sox.$block]=${ns[sox]}; done
  for key in "${order[@]}"; do
    for block in "${blocks[@]}"; do
      echo "${ns[$key.$block]}" >>"$work/ns.$key.$block"
      awk -v a="${ns[$key.$block]}" -v b="${ns[$ref.$block]}" 'BEGIN { printf "%.3f\n", (b > 0 ? a / b : 0) }' >>"$work/ratio.$key.$block"
    done
  done
done

last=${blocks[${#blocks[@]} - 1]}
# cells KIND: one column per block size, e.g. "| 32 | 64 | 512 "
cells() { local b out=""; for b in "${blocks[@]}"; do out+="| $1 $b "; done; printf '%s' "$out"; }
rule() { local b out=""; for b in "${blocks[@]}"; do out+="|---:"; done; printf '%s' "$out"; }
echo "Side by side, $(date -u +%Y-%m-%d), $(nproc) cores, load average $(cut -d ' ' -f 1 /proc/loadavg) at the end."
echo "$seconds s stereo noise, 44.1 kHz, blocks of ${blocks[*]} frames; instructions over the first $count_seconds s"
echo "inside the processing call; ns per frame: median CPU time of $rounds alternating rounds; x ours: median"
echo "over the rounds of the ratio to ${label[$ref]} at the same block size in the same round."
echo
echo "(instr. N: instructions per stereo frame at block N; ns N: ns per frame; x ours N: the ratio.)"
echo
echo "| reverb | package $(cells "instr.")$(cells "ns")$(cells "x ours")|"
echo "|---|---$(rule)$(rule)$(rule)|"
{
  for key in "${keys[@]}"; do
    line="${ir_per_frame[$key.$last]}|${label[$key]}|${package[$key]}"
    for block in "${blocks[@]}"; do line+="|${ir_per_frame[$key.$block]}"; done
    for block in "${blocks[@]}"; do line+="|$(median <"$work/ns.$key.$block")"; done
    for block in "${blocks[@]}"; do line+="|$(median <"$work/ratio.$key.$block")"; done
    echo "$line"
  done
} | sort -t '|' -k1,1g | awk -F '|' -v n="${#blocks[@]}" '{
  row = "| " $2 " | " $3
  for (i = 0; i < n; i++) row = row " | " $(4 + i)
  for (i = 0; i < n; i++) row = row sprintf(" | %.1f", $(4 + n + i))
  for (i = 0; i < n; i++) row = row sprintf(" | %.2f", $(4 + 2 * n + i))
  print row " |"
}'
row="| sox reverb (whole command, net of a plain copy) | sox"
for block in "${blocks[@]}"; do row+=" | -"; done
for block in "${blocks[@]}"; do row+=$(printf ' | %.1f' "$(median <"$work/ns.sox.$block")"); done
for block in "${blocks[@]}"; do row+=$(printf ' | %.2f' "$(median <"$work/ratio.sox.$block")"); done
echo "$row |"
for s in "${skipped[@]}"; do echo; echo "Skipped: $s"; done
