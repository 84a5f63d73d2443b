#!/bin/sh
# Regenerates the three fonts of the screens (osd/resources/font13.cpp,
# font14.cpp, font19.cpp) and their licence file from Libre Franklin Medium,
# taken from the npm package @fontsource/libre-franklin. Needs cmake, npm
# and libfreetype-dev; novti-fontgen is built by the main project with
# -DNOVTI_TOOLS=ON, in a temporary folder.
# Usage: tools/fontgen/generate.sh [PREVIEWDIR]
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
package=@fontsource/libre-franklin@5.3.0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && npm pack --silent "$package" >/dev/null && tar xzf ./*.tgz)
cmake -S "$root" -B "$tmp/build" -DNOVTI_TOOLS=ON -DNOVTI_TESTS=OFF >/dev/null
cmake --build "$tmp/build" --target novti-fontgen -j8 >/dev/null
preview=""
[ -n "$1" ] && mkdir -p "$1" && preview="--preview $1"
# shellcheck disable=SC2086
"$tmp/build/tools/fontgen/novti-fontgen" "$tmp/package/files/libre-franklin-latin-500-normal.woff" \
  "$root/osd/resources" --from "npm $package" $preview
cp "$tmp/package/LICENSE" "$root/osd/resources/LICENSE-LibreFranklin.txt"
