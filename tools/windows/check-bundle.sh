#!/usr/bin/env bash
# Checks that the Windows bundle is laid out as hosts expect and that its DLL
# stands alone: it exports the VST3 entry points and imports nothing but
# Windows system DLLs (no MinGW runtime, no C++ library, no thread library).
set -euo pipefail
bundle=$1
name=$(basename "$bundle")
dll="$bundle/Contents/x86_64-win/$name"
[ -f "$dll" ] || { echo "no DLL at $dll" >&2; exit 1; }

dump=$(x86_64-w64-mingw32-objdump -p "$dll")
imports=$(sed -n 's/^\s*DLL Name: //p' <<< "$dump" | sort -f)
# What every Windows installation has; anything else would have to ship with the bundle.
system='^(advapi32|comdlg32|dxgi|gdi32|imm32|kernel32|msvcrt|ole32|oleaut32|shell32|shlwapi|user32|version|wininet|winmm|ws2_32|wsock32|d2d1|dwrite|opengl32|uxtheme|dwmapi|shcore|crypt32|bcrypt|ucrtbase|api-ms-win-.*)\.dll$'
foreign=$(grep -viE "$system" <<< "$imports" || true)
if [ -n "$foreign" ]; then
    echo "the DLL imports DLLs that are not part of Windows:" >&2
    echo "$foreign" >&2
    exit 1
fi
for entry in GetPluginFactory InitDll ExitDll; do
    grep -qE "\] $entry$" <<< "$dump" || { echo "the DLL does not export $entry" >&2; exit 1; }
done
echo "$dll: $(stat -c %s "$dll") bytes; imports $(tr '\n' ' ' <<< "$imports")"
