#!/usr/bin/env bash
# Records the structure of db/MetaDaten for the program version, so that every existing client takes it at its next
# logon: the logon offers the reorganisation when the program's version is newer than the one a client database
# recorded. When db/MetaDaten differ from the structure recorded last, the version in CMakeLists.txt is raised by
# one in its last place (unless it was raised by hand already) and a line "<version> <fingerprint>" is added to
# db/structure-versions.txt. Commit both files. The test db.StructureVersion fails until this is done.
#
#   bash scripts/record-structure.sh            # in this clone
#   bash scripts/record-structure.sh <folder>   # in another tree with the same layout
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cmake_file=$root/CMakeLists.txt
record=$root/db/structure-versions.txt
meta=$root/db/MetaDaten

# The fingerprint: the SHA-256 of the lines "<SHA-256 of the file without CR>  <name>" of every file of the folder
# (hidden files left out), in the byte order of the names. Line ends do not count.
fingerprint() {
    (
        cd "$1"
        export LC_ALL=C
        for f in *; do
            [ -f "$f" ] || continue
            printf '%s  %s\n' "$(tr -d '\r' <"$f" | sha256sum | cut -d' ' -f1)" "$f"
        done
    ) | sha256sum | cut -d' ' -f1
}

version=$(sed -n 's/^project(vamo VERSION \([0-9][0-9.]*\) .*/\1/p' "$cmake_file")
[ -n "$version" ] || { echo "no 'project(vamo VERSION x.y.z ...)' line in $cmake_file" >&2; exit 1; }
current=$(fingerprint "$meta")
last=$(grep -v '^#' "$record" 2>/dev/null | grep -v '^[[:space:]]*$' | tail -n 1 || true)
last_version=${last%% *}
last_print=${last##* }

if [ "$last_print" = "$current" ]; then
    echo "db/MetaDaten: recorded for version $last_version, nothing to do"
    exit 0
fi

# Whether version a is greater than b, field by field.
newer() {
    [ "$1" != "$2" ] && [ "$(printf '%s\n%s\n' "$1" "$2" | sort -t. -k1,1n -k2,2n -k3,3n -k4,4n | tail -n 1)" = "$1" ]
}

if [ -n "$last_version" ] && ! newer "$version" "$last_version"; then
    if [ "$version" != "$last_version" ]; then
        echo "the version $version in CMakeLists.txt is older than the recorded $last_version" >&2
        exit 1
    fi
    next=${version%.*}.$(( ${version##*.} + 1 ))
    sed -i "s/^project(vamo VERSION $version /project(vamo VERSION $next /" "$cmake_file"
    echo "CMakeLists.txt: version $version -> $next"
    version=$next
fi
echo "$version $current" >>"$record"
echo "db/structure-versions.txt: $version $current"
