#!/bin/sh
# A chunk of a zoom film: task K of this job array renders the CHUNK frames from K*CHUNK on
# (the last task stops at the film's last frame) into frames/zoom-NNNNN.png, through
# ostrilo-cli's --film with --range. submit-film queues the array and, after it, the encoding.
#
# The array must count ceil(FRAMES / CHUNK) tasks; an --array given to sbatch overrides the one
# below. The film and the program are taken from the environment, which sbatch passes on:
#
#   FRAMES=1000 CHUNK=25 sbatch --array=0-39 film.sbatch
#
# A task stopped by Slurm gets SIGTERM: the frame being rendered is removed, the frames already
# finished stay, and the program ends by that signal. Run the chunk again alone, e.g.
# FRAMES=1000 CHUNK=25 sbatch --array=17 film.sbatch.
#
#SBATCH --job-name=ostrilo-film
#SBATCH --array=0-24
#SBATCH --cpus-per-task=4
#SBATCH --output=frames/film-%a.log
set -eu

: "${OSTRILO:=ostrilo-cli}"
# The square the film zooms into, as for --render.
: "${X:=-0.748}" "${Y:=0.095}" "${SIDE:=0.006}"
: "${LIMIT:=5000}" "${SIZE:=1920x1080}" "${FRAMES:=500}" "${CHUNK:=20}"

# Frames are counted from 0, and a range A-B holds both ends.
first=$((SLURM_ARRAY_TASK_ID * CHUNK))
last=$((first + CHUNK - 1))
[ "$last" -lt "$FRAMES" ] || last=$((FRAMES - 1))
if [ "$first" -gt "$last" ]; then
  echo "task $SLURM_ARRAY_TASK_ID starts past the film's $FRAMES frames" >&2
  exit 2
fi

# exec: the task is the program itself, so Slurm's signals reach it directly and the task's
# exit status is the program's own.
exec "$OSTRILO" --film "$X" "$Y" "$SIDE" --frames "$FRAMES" --range "$first-$last" \
  --limit "$LIMIT" --size "$SIZE" --threads "${SLURM_CPUS_PER_TASK:-1}" --quiet \
  --output "frames/zoom-%05d.png"
