#!/bin/sh
# Encodes frames/zoom-00000.png ... into FILM (zoom.mp4) with ffmpeg, FPS frames a second.
# H.264 in yuv420p, which every player shows, needs even widths and heights.
#SBATCH --job-name=ostrilo-encode
#SBATCH --cpus-per-task=4
#SBATCH --output=film-encode.log
set -eu

: "${FILM:=zoom.mp4}" "${FPS:=25}"
exec ffmpeg -nostdin -loglevel warning -y -framerate "$FPS" -i frames/zoom-%05d.png \
  -c:v libx264 -pix_fmt yuv420p -crf 18 "$FILM"
