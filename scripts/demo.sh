#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the bundled
# sample: the one-page PDF files of a patent, named as the front end names
# them, joined with the command line the front end uses.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp samples/patent/*.pdf "$work/"
key=EP1234567
echo "inputs:"
(cd "$work" && ls)
echo
(cd "$work" && "$OLDPWD/build/assembler/folvane" "-m${key}.*\.pdf" "-d${key}.cpd") || true
echo
echo "result: ${key}.cpd, $(qpdf --show-npages "$work/${key}.cpd") pages"
qpdf --check "$work/${key}.cpd" | tail -n 2
