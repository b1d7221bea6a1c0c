#!/bin/sh
# list_finding.sh LUMBO FILE: lists FILE in both styles under a name of each
# PC64 kind; fails unless every run ends with status 0, 2 or 3.
lumbo=$1
finding=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
for name in x.p00 x.s00 x.u00 x.r00 x.d00 x; do
  cp "$finding" "$dir/$name" || exit 1
  for style in "" -d; do
    (cd "$dir" && "$lumbo" $style "$name" > /dev/null 2>&1)
    status=$?
    case $status in
      0|2|3) ;;
      *) echo "$name ${style:-(full)}: status $status"; exit 1 ;;
    esac
  done
done
