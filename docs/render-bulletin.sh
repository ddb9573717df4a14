#!/usr/bin/env bash
# Renders the disk usage bulletin as callers see it, for the README: a fresh
# sample board gets its bulletin 5, and ansilove turns BULLET5.ANS into
# docs/bulletin.png.  Needs ansilove (Debian: apt-get install ansilove).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build build --target gaugebar make_sample_board >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
board=$(build/tools/telegard-sample-board "$work")
(cd "$board" && "$OLDPWD/build/bin/gaugebar" 5)
ansilove -q -o docs/bulletin.png "$board/BULLETIN/BULLET5.ANS"
echo "docs/bulletin.png"
