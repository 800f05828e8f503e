#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the benchmarks and the program need.
# Idempotent: does nothing (no apt-get at all) when every package is already present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config clang-format
  # libraries (libxcb: the end-to-end tests watch the X server for windows that move)
  qt6-base-dev libpoppler-qt6-dev libzip-dev libxcb1-dev
  # outside programs the program starts
  poppler-utils pdftk-java
  # Qt reads the uncompressed TIFF pictures that pdftocairo makes of PDF pages
  qt6-image-formats-plugins
  # word definitions (a DICT server with an English dictionary; dictfmt builds the tests' own) and the Latin tool
  dictd dict-gcide dictfmt whitakers-words
  # fonts for the offscreen platform and for generated sample PDFs (Latin and Greek), and the Japanese menu titles
  fonts-dejavu-core fonts-droid-fallback
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  # end-to-end tests: real key presses and clicks, screen dumps, the clipboard
  xdotool x11-apps xclip
  # end-to-end tests: window managers that frame, stack and focus the windows as the users' desktops do
  openbox icewm fluxbox twm x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
