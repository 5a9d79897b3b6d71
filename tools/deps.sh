#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail

# ardour: the DAW round-trip test drives its headless tools; openbox, imagemagick
# and x11-utils serve the test of its GUI.
packages=(juce-modules-source cmake g++ make pkg-config libgtest-dev libbenchmark-dev
          clang libclang-rt-14-dev xvfb xauth fonts-dejavu-core libx11-dev xdotool ardour ccache
          openbox imagemagick x11-utils
          # The Windows cross-build, its libraries' source packages and Wine to test it.
          g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev googletest
          wine64 wine)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
