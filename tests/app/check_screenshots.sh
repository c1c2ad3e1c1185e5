#!/bin/sh
# Every <image> of the metainfo lies below the homepage and is a PNG file at
# the same path in the source tree, of the size the metainfo gives.
#   check_screenshots.sh METAINFO HOMEPAGE SOURCE_DIR
set -eu
metainfo=$1
homepage=$2
source_dir=$3
images=$(sed -n 's|.*<image[^>]*>\(.*\)</image>.*|\1|p' "$metainfo")
[ -n "$images" ] || { echo "FAIL: no screenshot image in $metainfo"; exit 1; }
status=0
for url in $images; do
  case $url in
    "$homepage"*) path=${url#"$homepage"} ;;
    *) echo "FAIL: $url is not below $homepage"; status=1; continue ;;
  esac
  file="$source_dir/$path"
  if ! head -c 8 "$file" 2>/dev/null | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a"; then
    echo "FAIL: $file is missing or not a PNG"
    status=1
    continue
  fi
  # The PNG header's width and height against the attributes.
  size=$(od -An -tu1 -j16 -N8 "$file" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
  line=$(grep -F ">$url<" "$metainfo")
  declared=$(echo "$line" | sed -n 's|.*width="\([0-9]*\)" height="\([0-9]*\)".*|\1x\2|p')
  if [ "$size" != "$declared" ]; then
    echo "FAIL: $file is $size, the metainfo says ${declared:-nothing}"
    status=1
  fi
done
exit $status
