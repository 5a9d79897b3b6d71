#!/usr/bin/env bash
# Installs what is missing, builds the plug-in, installs the VST3 bundle into
# ~/.vst3 (where hosts look) and renders a demonstration through the installed
# bundle: a generated drum loop with the compressor engaged.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZT_COPY_TO_USER_VST3=ON > /dev/null
cmake --build build -j"$(nproc)" --target ZTStrip_VST3 ztrender

bundle="$HOME/.vst3/KOV Audio Tessary Vedudod.vst3"
echo "Installed: $bundle"

build/tools/ztrender/ztrender --plugin "$bundle" --generate drums --seconds 4 \
    --set compOn=1 --set compThr=-4 --set compRatio=5 --output build/demo-drums.wav
