#!/bin/sh
# The table of what became of the models the import tests ran on, from their results file:
# per format, the files, those assimp reads with triangles, the pictures drawn of them, and
# every other outcome with its reason ("triangles": assimp reads the file with triangles that
# have finite corners and an area).
# Usage: import_table.sh RESULTS
set -u
[ -r "$1" ] || { echo "usage: $0 RESULTS (written by ctest -L import)" >&2; exit 2; }
awk -F '\t' '
{
    format[$1] = 1; files[$1]++
    if ($3 ~ /^(textured )?triangles( [0-9]+)?$/) { geometry[$1]++; allGeometry++; if ($4 == "picture") { pictures[$1]++; allPictures++ } }
    if ($4 != "picture") { sub(".*/models/", "", $2); sub("^refused: ", "", $4); others[$1] = others[$1] sprintf("    %s (assimp: %s): %s\n", $2, $3, $4) }
    all++
}
END {
    printf "%-8s %6s %10s %9s\n", "format", "files", "triangles", "pictures"
    n = split("OBJ glTF2 FBX Collada PLY STL 3DS", order, " ")
    for (i = 1; i <= n; i++) if (order[i] in format) printf "%-8s %6d %10d %9d\n", order[i], files[order[i]], geometry[order[i]], pictures[order[i]]
    printf "%-8s %6d %10d %9d (%.1f %%)\n", "all", all, allGeometry, allPictures, allGeometry ? 100 * allPictures / allGeometry : 0
    for (i = 1; i <= n; i++) if (others[order[i]] != "") printf "%s, no picture:\n%s", order[i], others[order[i]]
}' "$1"
