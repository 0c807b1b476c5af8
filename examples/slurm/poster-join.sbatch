#!/bin/sh
# Joins parts/poster-0.png ... parts/poster-(PARTS-1).png into POSTER (poster.png), byte for
# byte the file that one render of the whole poster writes. The join checks every part first
# and refuses parts of different renders, a missing part or a damaged one.
#SBATCH --job-name=ostrilo-join
#SBATCH --output=poster-join.log
set -eu

: "${OSTRILO:=ostrilo-cli}" "${PARTS:=8}" "${POSTER:=poster.png}"

set --
k=0
while [ "$k" -lt "$PARTS" ]; do
  set -- "$@" "parts/poster-$k.png"
  k=$((k + 1))
done
exec "$OSTRILO" --join "$@" --output "$POSTER" --quiet
