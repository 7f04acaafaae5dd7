# Helpers of the export benchmarks that time commands in alternating rounds (bench/scaled-compare,
# bench/script-video-compare), sourced after ../shared/bench/lib.sh.
#   note KEY CMD...   runs CMD once (it pins itself), keeps its wall and processor time under KEY and prints them
#                     with the export's stage line when it printed one, and the machine's load
#   report KEY SPAN   the times kept under KEY, their medians and the real-time factor of SPAN seconds of media
#   ratio NAME A B    the ratio of the medians of keys A and B, in wall and in processor time

# The encoder settings of the export's default 1080p H.264 (libx264 veryfast, profile high, 12 Mbit/s, 2 s key frames
# at 30 fps; AAC 192 kbit/s 48 kHz stereo), for the peers.
VENC=(-c:v libx264 -preset veryfast -profile:v high -b:v 12M -g 60 -pix_fmt yuv420p)
AENC=(-c:a aac -b:a 192k -ar 48000 -ac 2)

# seconds CMD...: "wall cpu", the wall time and the processor time (user and system, every thread and child) of one
# run. On a loaded machine the processor time is the steadier of the two.
seconds() {
  local t0 t1 cpu
  t0=$(date +%s%N)
  # `times` in the subshell: its own processor time, then its children's (user, system), as 1m2.345s.
  cpu=$( ("$@" >"${STAGE_LOG:-/dev/null}" 2>&1; times) | tail -1 | sed 's/m/ /g; s/s//g' |
    awk '{printf "%.3f", $1 * 60 + $2 + $3 * 60 + $4}')
  t1=$(date +%s%N)
  awk -v a="$t0" -v b="$t1" -v c="$cpu" 'BEGIN{printf "%.3f %s", (b-a)/1e9, c}'
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

declare -A ROUND_WALL ROUND_CPU ROUND_STAGE
note() {
  local k=$1 got log="$OUT/rounds-stage.log"
  shift
  got=$(STAGE_LOG="$log" seconds "$@")
  ROUND_WALL[$k]+="${got% *} "
  ROUND_CPU[$k]+="${got#* } "
  printf '%-16s wall %s s, processor %s s, load %s' "$k" "${got% *}" "${got#* }" "$(load)"
  if grep -q '^export:' "$log"; then
    ROUND_STAGE[$k]=$(grep '^export:' "$log" | tail -1)
    printf ' · %s' "${ROUND_STAGE[$k]}"
  fi
  printf '\n'
}
# shellcheck disable=SC2086
wall_median() { median ${ROUND_WALL[$1]}; }
# shellcheck disable=SC2086
cpu_median() { median ${ROUND_CPU[$1]}; }
report() {
  local w
  w=$(wall_median "$1")
  printf '%-16s wall %s s (median %s, %sx real time) · processor %s s (median %s)\n' "$1" "${ROUND_WALL[$1]}" \
    "$w" "$(rtf "$2" "$w")" "${ROUND_CPU[$1]}" "$(cpu_median "$1")"
}
ratio() {
  awk -v a="$(wall_median "$2")" -v b="$(wall_median "$3")" -v c="$(cpu_median "$2")" -v d="$(cpu_median "$3")" \
    -v n="$1" 'BEGIN{printf "%s: %.3fx wall, %.3fx processor\n", n, a/b, c/d}'
}
