#!/usr/bin/env bash
# Prints every include that reaches a layer above its own and fails when it
# finds one: in assembler/, the layers of CONTRIBUTING.md's table (a layer
# includes only those below it); in frontend/, core/ never includes the
# window (ui/). main.cpp, above every layer, may include any.
set -euo pipefail
cd "$(dirname "$0")/.."

# The layers each of Folvane's layers may include besides itself, as the
# table in CONTRIBUTING.md gives them.
below_platform="common platform"
declare -A may_include=(
    [common]="$below_platform"
    [platform]="$below_platform"
    [lexer]="$below_platform"
    [crypto]="$below_platform"
    [objects]="lexer crypto $below_platform"
    [security]="objects lexer crypto $below_platform"
    [input]="security objects lexer crypto $below_platform"
    [copy]="input security objects lexer crypto $below_platform"
    [output]="copy input security objects lexer crypto $below_platform"
    [run]="output copy input security objects lexer crypto $below_platform"
)

found=0
report() {
    echo "$1"
    found=$((found + 1))
}

# The quoted includes of a file, one "line:name" a line.
quoted_includes() { grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$1" | sed 's/:[^"]*"\([^"]*\)".*/:\1/' || true; }

# The layer an include of file names: a name without a folder is the file's
# own folder's when it stands there; otherwise it is written from assembler/.
included_layer() {
    local file=$1 name=$2 own=$3
    if [[ $name != */* ]]; then
        [ -f "$(dirname "$file")/$name" ] && echo "$own"
        return 0
    fi
    [ -f "assembler/$name" ] && echo "${name%%/*}"
    return 0
}

while IFS= read -r file; do
    own=${file#assembler/}
    own=${own%%/*}
    if [ -z "${may_include[$own]+set}" ]; then
        report "$file: in no layer of CONTRIBUTING.md's table"
        continue
    fi
    while IFS=: read -r line name; do
        [ -n "$name" ] || continue
        layer=$(included_layer "$file" "$name" "$own")
        if [ -z "$layer" ]; then
            report "$file:$line: includes \"$name\", which is not in assembler/"
        elif [ "$layer" != "$own" ] && [[ " ${may_include[$own]} " != *" $layer "* ]]; then
            report "$file:$line: layer $own includes \"$name\" of layer $layer, above it"
        fi
    done < <(quoted_includes "$file")
done < <(find assembler -mindepth 2 -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)

# Kelvora's request and settings know no window: no header of ui/, no widget.
while IFS= read -r file; do
    while IFS=: read -r line name; do
        if [ -f "frontend/ui/$name" ] && [ ! -f "frontend/core/$name" ]; then
            report "$file:$line: frontend/core includes \"$name\" of the window (frontend/ui)"
        fi
    done < <(quoted_includes "$file")
    while IFS=: read -r line name; do
        report "$file:$line: frontend/core includes the widget header <$name>"
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q\(Widget\|tWidgets\|Application\|Dialog\|MessageBox\|MainWindow\)' "$file" |
        sed 's/:[^<]*<\([^>]*\)>.*/:\1/' || true)
done < <(find frontend/core -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)

if [ "$found" -gt 0 ]; then
    echo "layers: $found include(s) reach a layer above their own" >&2
    exit 1
fi
echo "layers: every include stays within its layer or below"
