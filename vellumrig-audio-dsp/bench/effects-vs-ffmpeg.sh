#!/usr/bin/env bash
# Times ffmpeg's filters beside our effects doing the same jobs (noise, compressor, high and low pass, echo, pitch) on
# the same 10 minutes of 48 kHz stereo in a WAV file. Both sides are whole commands timed from start to end: each
# reads the file from disk in blocks, runs the one filter on one thread and drops the result, so the reading is
# counted alike. The "anull" line is ffmpeg's reading alone. Then the in-memory effect benchmarks (10 s each).
# Usage: bench/effects-vs-ffmpeg.sh BUILD_DIR [REPEATS]
set -euo pipefail
build="${1:-build/default}"
repeats="${2:-3}"
run="$build/vellumrig-audio-dsp/vellumrig_audio_dsp_file_run"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=600" \
  -f lavfi -i "anoisesrc=color=pink:sample_rate=48000:duration=600:amplitude=0.1:seed=1" \
  -filter_complex "[0][1]amix=inputs=2,aformat=channel_layouts=stereo" -c:a pcm_f32le "$dir/ten.wav"
cat "$dir/ten.wav" > /dev/null  # both sides read it from the page cache

seconds() {  # the wall time of a command, in seconds
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

ffmpeg_run() { ffmpeg -v error -nostats -threads 1 -filter_threads 1 -i "$dir/ten.wav" -af "$1" -f null -; }

jobs=(
  "noise|afftdn|denoise"
  "compressor|acompressor|compressor threshold=-18 ratio=2 attack=20 release=250 knee=9 makeup=0"
  "high pass|highpass=f=80:poles=2,highpass=f=80:poles=2|scientific_filter type=1 mode=1 order=4 cutoff=80"
  "low pass|lowpass=f=12000:poles=2,lowpass=f=12000:poles=2|scientific_filter type=1 mode=0 order=4 cutoff=12000"
  "echo|aecho=0.8:0.9:250:0.3|delay time=250 feedback=0 mix=30"
)
# Pitch up an octave, when this ffmpeg has the rubberband filter.
if ffmpeg -hide_banner -filters 2>/dev/null | grep -q " rubberband "; then
  jobs+=("pitch|rubberband=pitch=2|pitch_shifter semitones=12")
fi
echo "reading alone (ffmpeg anull): $(for _ in $(seq "$repeats"); do seconds ffmpeg_run anull; done | tr '\n' ' ')s"
echo "| job | ffmpeg (s) | ours (s) |"
echo "|---|---|---|"
for job in "${jobs[@]}"; do
  IFS='|' read -r name filter ours <<< "$job"
  theirs_t=""
  ours_t=""
  for _ in $(seq "$repeats"); do
    theirs_t+="$(seconds ffmpeg_run "$filter") "
    # shellcheck disable=SC2086
    ours_t+="$(seconds "$run" "$dir/ten.wav" $ours) "
  done
  echo "| $name | $theirs_t| $ours_t|"
done
"$build/vellumrig-audio-dsp/vellumrig_audio_dsp_bench" \
  --benchmark_filter='BM_Effect/(denoise|compressor|scientific_filter|delay|limiter|pitch_shifter)$' \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
