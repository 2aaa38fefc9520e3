#!/usr/bin/env bash
# Runs one whole surface build on a site folder written by make-hill-site
# (site.kml, heights.txt), as a user would through the program, and prints the
# exit status, the wall time and the peak memory. The outputs go to
# SITE/out_TAG (the launch's JSON lines in launch.log).
#
#   scripts/try-site.sh SITE KIND [TAG]
#   KIND: adaptive | fixed | fixedmesh | contours
set -u
cd "$(dirname "$0")/.."
cli=${CLI:-build/tools/ridgecraft-cli}
dir=$1; kind=$2; tag=${3:-$kind}
case $kind in
  adaptive)  ans=(--answer 3405 --answer V1 --answer no --answer 1 --answer no --answer yes --answer '<default>') ;;
  fixed)     ans=(--answer 3405 --answer V1 --answer no --answer 1 --answer yes --answer '<default>') ;;
  fixedmesh) ans=(--answer 3405 --answer V1 --answer yes --answer 1 --answer yes --answer '2,0.7') ;;
  contours)  ans=(--answer 3405 --answer V1 --answer no --answer 1 --answer no --answer no) ;;
  *) echo "unknown kind $kind" >&2; exit 2 ;;
esac
out="$dir/out_$tag"
rm -rf "$out"; mkdir -p "$out"; cp "$dir/site.kml" "$out/site.kml"
/usr/bin/time -f "%e s (%U user) %M KB" "$cli" launch "$out/site.kml" --rows 1 --mode contour --elevation "$dir/heights.txt" \
  --timemask 2026-01-01-000000 "${ans[@]}" >"$out/launch.log" 2>"$out/time.txt"
status=$?
echo "$dir $kind: exit $status, $(tail -n 1 "$out/time.txt"), $(grep -c '"type":"error"' "$out/launch.log") error items"
