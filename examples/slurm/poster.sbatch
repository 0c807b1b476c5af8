#!/bin/sh
# One band of a poster: task K of this job array renders part K of PARTS into
# parts/poster-K.png. submit-poster queues the array and, after it, the join.
#
# The array must count PARTS tasks, 0 to PARTS-1; an --array given to sbatch overrides the one
# below. The view, the picture and the program are taken from the environment, which sbatch
# passes on to the tasks, so that one file serves every poster:
#
#   PARTS=16 SIZE=16000x12000 sbatch --array=0-15 poster.sbatch
#
# A task stopped by Slurm (scancel, a time limit, a node taken back) gets SIGTERM: the program
# removes its unfinished file and ends by that signal, so the task shows as cancelled or failed
# and the join, which waits for every task to succeed, does not run. Run the part again alone
# with the same settings, then the join after it:
#
#   part=$(sbatch --parsable --array=5 poster.sbatch)
#   sbatch --dependency=afterok:"$part" poster-join.sbatch
#
#SBATCH --job-name=ostrilo-poster
#SBATCH --array=0-7
#SBATCH --cpus-per-task=4
#SBATCH --output=parts/poster-%a.log
set -eu

: "${OSTRILO:=ostrilo-cli}"
: "${X:=-0.748}" "${Y:=0.095}" "${SIDE:=0.006}"
: "${LIMIT:=5000}" "${SIZE:=8000x6000}" "${PARTS:=8}"

if [ "$SLURM_ARRAY_TASK_ID" -ge "$PARTS" ]; then
  echo "task $SLURM_ARRAY_TASK_ID of an array larger than PARTS=$PARTS" >&2
  exit 2
fi

# exec: the task is the program itself, so Slurm's signals reach it directly and the task's
# exit status is the program's own.
exec "$OSTRILO" --render "$X" "$Y" "$SIDE" --limit "$LIMIT" --size "$SIZE" \
  --part "$SLURM_ARRAY_TASK_ID/$PARTS" --threads "${SLURM_CPUS_PER_TASK:-1}" --quiet \
  --output "parts/poster-$SLURM_ARRAY_TASK_ID.png"
