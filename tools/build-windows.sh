#!/usr/bin/env bash
# Cross-builds the Windows x64 plug-in with MinGW-w64, with the Windows host
# tools and tests, into build-win/. Pass "test" to run the tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/windows/deps.sh build-win/deps

jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/tools/windows/wine-run.sh" -DZT_COPY_TO_USER_VST3=OFF \
      -DZT_BUILD_BENCH=OFF "${launcher[@]}" > /dev/null
cmake --build build-win -j"$jobs"
echo "Windows bundle: build-win/plugin/ZTStrip_artefacts/Release/VST3/KOV Audio Tessary Vedudod.vst3"
