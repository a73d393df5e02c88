#!/bin/sh
# Runs a short Octave session of both MEX functions under valgrind memcheck
# and fails when any memory error or definite leak remains once Octave's own
# start-up reports are suppressed.
#   run_memcheck.sh OCTAVE MEX_FOLDER SOURCE_FOLDER LOG_FILE
set -u
if [ $# -ne 4 ]; then
  echo "usage: $0 OCTAVE MEX_FOLDER SOURCE_FOLDER LOG_FILE" >&2
  exit 2
fi
octave=$1
mex_folder=$2
source_folder=$3
log_file=$4
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v valgrind >/dev/null 2>&1; then
  echo "valgrind is not installed" >&2
  exit 2
fi

# The exit code 97 marks memcheck's findings apart from a failed session.
# Debug information is kept for files that Octave unloads (clear), so that
# a report from a MEX file still names its functions.
valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --error-exitcode=97 --keep-debuginfo=yes \
  --num-callers=40 --suppressions="$here/octave.supp" --log-file="$log_file" \
  "$octave" --no-gui --norc --no-history --quiet --no-window-system \
  --eval "addpath('$here'); memcheck_session('$mex_folder', '$source_folder');"
status=$?

grep -E '^==[0-9]+== (ERROR SUMMARY|   definitely lost)' "$log_file"
ours=$(grep -v 'Command:' "$log_file" | grep -cE 'Zandrel|tollvex|tractus')
if [ "$status" -eq 97 ]; then
  echo "memcheck found errors or definite leaks ($ours report lines name our files); see $log_file" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "the Octave session failed with status $status; see $log_file" >&2
  exit 1
fi
echo "memcheck clean"
