#!/usr/bin/env bash
# Writes the decoder's seed corpus (corpus/fileinfo): a few frames of each MPEG form it reads,
# kept small so the fuzzer mutates them quickly.
set -euo pipefail
out="${1:-$(dirname "${BASH_SOURCE[0]}")/corpus/fileinfo}"
mkdir -p "$out"
ff=(ffmpeg -nostdin -loglevel error -y -bitexact)
video=(-f lavfi -i testsrc=size=32x32:rate=25:duration=0.12)
ntsc=(-f lavfi -i testsrc=size=32x32:rate=30000/1001:duration=0.1)
audio=(-f lavfi -i sine=frequency=440:sample_rate=32000:duration=0.1)
"${ff[@]}" "${video[@]}" -c:v mpeg1video -b:v 100k -f mpeg1video "$out/video.m1v"
"${ff[@]}" "${ntsc[@]}" "${audio[@]}" -c:v mpeg2video -b:v 100k -c:a mp2 -b:a 64k -f vob "$out/program.mpg"
"${ff[@]}" "${video[@]}" "${audio[@]}" -c:v mpeg1video -b:v 100k -c:a mp2 -b:a 64k -f mpeg "$out/system.mpg"
"${ff[@]}" "${ntsc[@]}" -c:v mpeg2video -b:v 100k -f mpegts "$out/transport.ts"
"${ff[@]}" "${audio[@]}" -c:a mp2 -b:a 64k -f mp2 "$out/audio.mp2"
