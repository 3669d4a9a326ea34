#!/usr/bin/env bash
# Installs the Debian packages that are missing; does nothing when they are
# all present.
#   install-deps.sh        what building and running folvane and kelvora needs,
#                          and the demo (its stand-in service, the check of its result)
#   install-deps.sh test   that, and what the tests, their oracles, the
#                          format check and the fuzz runs need
set -euo pipefail

# The compiler, Folvane's regular expressions, Qt 6 (with the xcb platform)
# and libcurl for Kelvora, cpp-httplib for the demo's stand-in, the fonts of
# the window (fonts-dejavu-extra holds DejaVu Sans Condensed, the font it is
# drawn for; fonts-dejavu-core has only DejaVu Sans); qpdf and pdftotext check
# the demo's result.
build_packages=(g++ cmake make pkg-config libpcre2-dev
                qt6-base-dev libcurl4-openssl-dev libcpp-httplib-dev libxcb1-dev fonts-dejavu-core fonts-dejavu-extra
                qpdf poppler-utils)
# GoogleTest, the fixture generators and oracles (python3 with reportlab,
# PIL, pypdf, pikepdf and MuPDF's fitz; img2pdf, groff, mutool), a virtual X
# server and a window manager (openbox, with xprop to see it run), strace and
# time for the tests that watch the program, clang for the fuzz targets,
# clang-format for the style check.
test_packages=(libgtest-dev
               python3 python3-reportlab python3-pil python3-pypdf python3-pikepdf img2pdf groff time
               xvfb xauth qt6-qpa-plugins openbox x11-utils mupdf-tools python3-fitz strace
               clang libclang-rt-14-dev clang-format)

packages=("${build_packages[@]}")
case "${1:-}" in
    "") ;;
    test) packages+=("${test_packages[@]}") ;;
    *)
        echo "usage: install-deps.sh [test]" >&2
        exit 2
        ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
