#!/usr/bin/env bash
# Checks that no folder includes a header from a folder above it. The order
# is the one app/CMakeLists.txt adds its folders in (its add_subdirectory
# lines, bottom-up), with core/ below them all and app/'s own files
# (main.cpp) on top. Folders named together in `siblings` never include each
# other, whatever their places.
#   scripts/check-layers.sh [ROOT]      ROOT: the repository by default
# Prints each offending `FILE: #include "X.h" (from FOLDER, above)` and exits
# 1; exits 0 when there is none. An include is resolved by its name to the
# folder holding that header (names are unique across core/ and app/); one
# found nowhere there (Qt's, the system's) is not ours to check.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# Side by side: they talk only through the editor state below them.
siblings=('app/canvas app/toolbar')

die() {
    printf 'check-layers: %s\n' "$*" >&2
    exit 2
}

[[ -r $root/app/CMakeLists.txt ]] || die "no app/CMakeLists.txt under $root"

declare -A place=([core]=0)
count=0
while read -r folder; do
    place[app/$folder]=$((++count))
done < <(sed -nE 's/^[[:space:]]*add_subdirectory\([[:space:]]*([^[:space:])]+)[[:space:]]*\).*/\1/p' \
    "$root/app/CMakeLists.txt")
((count > 0)) || die "app/CMakeLists.txt adds no folder"
place[app]=$((count + 1))

declare -A beside=()
for group in "${siblings[@]}"; do
    for one in $group; do
        for other in $group; do
            [[ $one == "$other" ]] || beside[$one:$other]=1
        done
    done
done

# The folder (layer) a path in the tree belongs to, in $folder.
folder_of() {
    case $1 in
    core/*) folder=core ;;
    app/*/*)
        folder=${1#app/}
        folder=app/${folder%%/*}
        ;;
    *) folder=app ;;
    esac
}

cd "$root"
mapfile -t files < <(find core app -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.mm' \) |
    LC_ALL=C sort)

declare -A home=()
status=0
for file in "${files[@]}"; do
    folder_of "$file"
    if [[ -z ${place[$folder]+set} ]]; then
        printf '%s: in %s, which app/CMakeLists.txt does not add\n' "$file" "$folder"
        status=1
    fi
    [[ $file == *.h ]] || continue
    name=${file##*/}
    if [[ -n ${home[$name]+set} ]]; then
        printf '%s: a second header named %s (the first in %s)\n' "$file" "$name" "${home[$name]}"
        status=1
    fi
    home[$name]=$folder
done

# One pass over every file: "FILE:HEADER" for each quoted include.
while IFS=: read -r file header; do
    folder_of "$file"
    [[ -n ${place[$folder]+set} ]] || continue
    from=${home[${header##*/}]:-}
    [[ -n $from && $from != "$folder" ]] || continue
    if ((place[$from] > place[$folder])); then
        printf '%s: #include "%s" (from %s, above)\n' "$file" "$header" "$from"
        status=1
    elif [[ -n ${beside[$folder:$from]+set} ]]; then
        printf '%s: #include "%s" (from %s, beside it)\n' "$file" "$header" "$from"
        status=1
    fi
done < <(grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${files[@]}" |
    sed -E 's/^([^:]+):[^"]*"([^"]+)".*/\1:\2/')
exit "$status"
