#!/usr/bin/env bash
# Times ffmpeg's filters that do the jobs of our noise gate, compressor, high and low pass and echo on 10 minutes
# of 48 kHz stereo, beside the matching effect benchmarks (10 s in memory each), in one run.
# Usage: bench/effects-vs-ffmpeg.sh BUILD_DIR
set -euo pipefail
build="${1:-build/default}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=600" \
  -f lavfi -i "anoisesrc=color=pink:sample_rate=48000:duration=600:amplitude=0.1" \
  -filter_complex "[0][1]amix=inputs=2,aformat=channel_layouts=stereo" -c:a pcm_f32le "$dir/ten.wav"
for filter in "anull" "afftdn" "acompressor" "highpass=f=80:poles=2,highpass=f=80:poles=2" \
  "lowpass=f=12000:poles=2,lowpass=f=12000:poles=2" "aecho=0.8:0.9:250:0.3"; do
  start=$(date +%s.%N)
  ffmpeg -v error -nostats -threads 1 -filter_threads 1 -i "$dir/ten.wav" -af "$filter" -f null -
  end=$(date +%s.%N)
  echo "ffmpeg $filter: $(echo "$end - $start" | bc) s for 600 s ($(echo "600 / ($end - $start)" | bc) x real time)"
done
"$build/vellumrig-audio-dsp/vellumrig_audio_dsp_bench" \
  --benchmark_filter='BM_Effect/(denoise|compressor|scientific_filter|delay)$' --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true
