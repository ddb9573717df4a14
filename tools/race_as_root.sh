#!/usr/bin/env bash
# Races root's runs over a board another account owns, by hand: the
# account (tgboard, as .ci/run makes it) keeps swapping its board directory
# with a link to a board of root's, while root runs both programs from the
# board directory's path, as from root's crontab, for SECONDS seconds.
# Afterwards root's board must be byte for byte as it was and nothing in
# the account's board may belong to root.
#   Usage: tools/race_as_root.sh BUILD_DIRECTORY [SECONDS]
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-600}
[ "$(id -u)" = 0 ] || { echo "run it as root" >&2; exit 1; }
account=tgboard
work=$(mktemp -d /tmp/race-XXXXXX)
chmod 755 "$work"
trap 'kill "$swapper" 2>/dev/null || true; rm -rf "$work"' EXIT
"$build/tools/telegard-sample-board" "$work" 300 >/dev/null
mkdir -m 700 "$work/ROOTONLY"
mkdir -p "$work/ROOTONLY/C"
cp -a "$work/C/TG" "$work/ROOTONLY/C/TG"
chown -R "$account:" "$work/C"
before=$(cd "$work/ROOTONLY" && find . -type f -exec sha256sum {} + | sort)

# The account's swapper: the board goes aside and a link to root's board
# takes its name, then the board comes back, again and again.
setpriv --reuid="$account" --regid="$(id -g "$account")" --clear-groups \
  bash -c 'cd "$1/C" && while :; do
      mv TG TG.real 2>/dev/null && ln -s "$1/ROOTONLY/C/TG" TG &&
        rm -f TG && mv TG.real TG
    done' swapper "$work" &
swapper=$!

declare -A statuses
runs=0
end=$((SECONDS + seconds))
while [ $SECONDS -lt $end ]; do
  for program in "vacater 160" "gaugebar 5"; do
    status=0
    # As a shell's cd leaves it: in the folder the path leads to now, with
    # $PWD the path. (A shell whose cd finds the path gone half way falls
    # back to following the link and sets $PWD to where it led: then no
    # trace is left of how the run got there; see the README.)
    env -C "$work/C/TG" PWD="$work/C/TG" $build/bin/$program \
      >/dev/null 2>&1 || status=$?
    statuses["$program $status"]=$((${statuses["$program $status"]:-0} + 1))
    runs=$((runs + 1))
  done
done
kill "$swapper"; wait "$swapper" 2>/dev/null || true
sleep 0.2
if [ -L "$work/C/TG" ]; then rm "$work/C/TG"; fi
if [ -d "$work/C/TG.real" ]; then mv "$work/C/TG.real" "$work/C/TG"; fi

after=$(cd "$work/ROOTONLY" && find . -type f -exec sha256sum {} + | sort)
rootOwned=$(find "$work/C" -user root | wc -l)
echo "$runs runs in $seconds s"
for key in "${!statuses[@]}"; do echo "  $key: ${statuses[$key]}"; done | sort
echo "root's board unchanged: $([ "$before" = "$after" ] && echo yes || echo NO)"
[ "$before" = "$after" ] || diff <(echo "$before") <(echo "$after") || true
echo "entries of root's in the account's board: $rootOwned"
[ "$before" = "$after" ] && [ "$rootOwned" = 0 ]
