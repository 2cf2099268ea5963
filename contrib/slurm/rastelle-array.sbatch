#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# One slice of an archive per task of a Slurm job array:
#   sbatch --array=1-N rastelle-array.sbatch ARCHIVE OUTPUT [OPTION]...
# Task K converts the K-th of N slices into OUTPUT (N: $RASTELLE_SHARDS, else the array's last
# task), skipping pages already there (so the same command resumes), and adds one line per
# document to OUTPUT/reports/shard-K-of-N.jsonl.
#SBATCH --job-name=rastelle
#SBATCH --cpus-per-task=1
#SBATCH --output=rastelle-%A_%a.log
set -eu
if [ $# -lt 2 ]; then
  echo "usage: sbatch --array=1-N $0 ARCHIVE OUTPUT [OPTION]..." >&2
  exit 2
fi
archive=$1
output=$2
shift 2
k=${SLURM_ARRAY_TASK_ID:?submit with sbatch --array=1-N}
# The number of slices: the array's last task, unless told (when only some tasks run again).
n=${RASTELLE_SHARDS:-${SLURM_ARRAY_TASK_MAX:?submit with sbatch --array=1-N}}
mkdir -p "$output/reports"
exec "${RASTELLE:-rastelle-studio}" --convert --shard "$k/$n" --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --existing skip --report "$output/reports/shard-$k-of-$n.jsonl" --output "$output" "$@" "$archive"
