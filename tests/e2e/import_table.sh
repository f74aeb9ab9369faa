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
    # The formats of the suite first, then any other folder (import_every_model.sh runs them all).
    n = split("OBJ glTF2 FBX Collada PLY STL 3DS", order, " ")
    for (f in format) { known = 0; for (i = 1; i <= n; i++) known = known || order[i] == f; if (!known) rest[++extra] = f }
    for (i = 1; i <= extra; i++) for (j = i + 1; j <= extra; j++) if (rest[j] < rest[i]) { t = rest[i]; rest[i] = rest[j]; rest[j] = t }
    for (i = 1; i <= extra; i++) order[++n] = rest[i]
    for (i = 1; i <= n; i++) if (order[i] in format) printf "%-8s %6d %10d %9d\n", order[i], files[order[i]], geometry[order[i]], pictures[order[i]]
    printf "%-8s %6d %10d %9d (%.1f %%)\n", "all", all, allGeometry, allPictures, allGeometry ? 100 * allPictures / allGeometry : 0
    for (i = 1; i <= n; i++) if (others[order[i]] != "") printf "%s, no picture:\n%s", order[i], others[order[i]]
}' "$1"
