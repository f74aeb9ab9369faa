#!/bin/sh
# Every model file of Debian's assimp-testmodels (all its folders, not only those the suite
# runs), imported and drawn headless by the viewer as the import tests do it, then tabulated
# by format. A run by hand, beside the suite: some folders hold files that assimp places
# beyond any framing, so not every picture is expected to show the model.
# Usage: import_every_model.sh BIN_DIR WORK_DIR [JOBS]   (BIN_DIR: the build's bin/)
set -u
[ $# -ge 2 ] || { echo "usage: $0 BIN_DIR WORK_DIR [JOBS]" >&2; exit 2; }
bin=$1 work=$2 jobs=${3:-8}
models=/usr/share/assimp/models
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" || exit 1
# Pictures, texts and the files models name beside them are no models of their own.
(cd "$models" && find . -type f ! -path "./ReferenceImages/*" ! -path "./SourceFiles/*" | sed 's|^\./||' |
    grep -viE '\.(png|jpe?g|tga|bmp|dds|txt|md|tiff?|gif|psd|hdr|pcx|ppm|pgm|rgb|sgi|bin|mtl|skin|shader|material|xml|json|html?|py|cfg|ini|csv|pdf)$|LICENSE|README|/Makefile$' |
    awk '{ print NR "\t" $0 }') >"$work/models"
# Each line: the number of the model's work folder, and its file under the models' folder.
export bin models here work
xargs -P "$jobs" -L 1 sh -c 'exec "$here/import_model.sh" "$bin/quorvex-view" "$bin/quorvex-import-probe" \
    "$bin/quorvex-check-picture" "${1%%/*}" "$models/$1" "$work/$0" "$work/results.tsv" >/dev/null 2>&1' \
    <"$work/models"
"$here/import_table.sh" "$work/results.tsv"
