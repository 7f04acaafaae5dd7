#!/usr/bin/env bash
# Times `ffmpeg -af ebur128` on 10 minutes of 48 kHz stereo beside the meter's benchmark, in one run.
# Usage: bench/loudness-vs-ffmpeg.sh BUILD_DIR
set -euo pipefail
build="${1:-build/default}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=600" \
  -f lavfi -i "anoisesrc=color=pink:sample_rate=48000:duration=600:amplitude=0.1:seed=1" \
  -filter_complex "[0][1]amix=inputs=2,aformat=channel_layouts=stereo" -c:a pcm_f32le "$dir/ten.wav"
start=$(date +%s.%N)
ffmpeg -v error -nostats -i "$dir/ten.wav" -af ebur128=peak=true -f null -
end=$(date +%s.%N)
echo "ffmpeg ebur128 (true peak on): $(echo "$end - $start" | bc) s"
"$build/vellumrig-audio-dsp/vellumrig_audio_dsp_bench" --benchmark_filter=LoudnessMeter --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true
