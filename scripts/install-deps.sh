#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when
# they are all present.
set -euo pipefail

# fonts-dejavu-extra holds DejaVu Sans Condensed, the font Kelvora's window
# is drawn for (fonts-dejavu-core has only DejaVu Sans).
packages=(g++ cmake make pkg-config libpcre2-dev libgtest-dev
          qpdf poppler-utils python3 python3-reportlab python3-pil python3-pypdf python3-pikepdf img2pdf groff time
          qt6-base-dev libcurl4-openssl-dev libcpp-httplib-dev fonts-dejavu-core fonts-dejavu-extra xvfb xauth qt6-qpa-plugins libxcb1-dev
          clang libclang-rt-14-dev mupdf-tools python3-fitz strace clang-format)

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
