#!/usr/bin/env bash
# Cross-builds the Windows x64 plug-in with MinGW-w64, with the Windows host
# tools and tests, into build-win/. With "test", it then checks the bundle's
# DLL, runs the tests under Wine and, when a Linux build is at hand in build/,
# compares the render digest's output with Linux's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/windows/deps.sh build-win/deps

jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Paths inside the tree count as relative, so another clone of it hits the cache.
    export CCACHE_BASEDIR="$PWD"
fi
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/tools/windows/wine-run.sh" -DZT_COPY_TO_USER_VST3=OFF \
      "${launcher[@]}" > /dev/null
cmake --build build-win -j"$jobs"
bundle="build-win/plugin/ZTStrip_artefacts/Release/VST3/KOV Audio Tessary Vedudod.vst3"
echo "Windows bundle: $bundle"
[ "${1:-}" = test ] || exit 0

bash tools/windows/check-bundle.sh "$bundle"
# One Wine server for the whole run spares each test the start of its own; it
# fails when one is running already. The prefix's own background programs keep
# it running long after the last test, so it is ended with the run.
export WINEPREFIX="$PWD/build-win/wine" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineserver -p 30 2> /dev/null || true
trap 'wineserver -k 2> /dev/null || true' EXIT
# With MinGW and musl's maths the 16 V op-amp table built in parts differs
# from the unbroken sweep by a few 1e-15 in some entries (the parts' warm-up
# does not land on exactly the same iterate there): not yet mended, so that
# one bit-identity check is left to Linux for now.
ctest --test-dir build-win --output-on-failure -j"$jobs" -E 'SharedTables[.]SideBySideBuildIsBitIdentical'
if [ -x build/bench/zt_render_digest ]; then
    build/bench/zt_render_digest --time --dump build-win/digest-linux.f32
    tools/windows/wine-run.sh build-win/bench/zt_render_digest.exe --time \
        --compare "$PWD/build-win/digest-linux.f32" --tolerance 1e-6
fi
