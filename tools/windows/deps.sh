#!/usr/bin/env bash
# Builds the static libraries the Windows cross-build links and Debian ships
# only for Linux: libpng and libjpeg (the framework's image loaders), a
# GoogleTest for the cross-built unit tests, and musl's maths routines, which
# replace MinGW's much slower ones. Sources come from Debian's source packages
# through a private apt configuration, so the system's apt set-up stays as it
# is. Everything lands under the folder given (default build-win/deps) and is
# built once: a finished step leaves a stamp.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(realpath -m "${1:-build-win/deps}")
toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"
prefix="$root/prefix"
host=x86_64-w64-mingw32
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
mkdir -p "$root/src" "$prefix/lib" "$prefix/include"

# --- Debian source packages ---------------------------------------------------
apt_dir="$root/apt"
apt_opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
          -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1
          -o APT::Sandbox::User=root -q)

fetch_sources() {
    [ -f "$root/src/.fetched" ] && return
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    # The suites the system's own sources name, as deb-src lines.
    local codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    cat > "$apt_dir/sources.list" <<LIST
deb-src http://deb.debian.org/debian $codename main
deb-src http://deb.debian.org/debian $codename-updates main
deb-src http://deb.debian.org/debian-security $codename-security main
LIST
    apt-get "${apt_opts[@]}" update > "$apt_dir/update.log"
    local package version
    for package in libpng1.6 libjpeg-turbo musl; do
        # Newest version first; a mirror may list a version it cannot serve yet.
        for version in $(apt-cache "${apt_opts[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -rV | uniq); do
            if (cd "$root/src" && apt-get "${apt_opts[@]}" source "$package=$version" > /dev/null 2>&1); then
                echo "Fetched $package $version"
                continue 2
            fi
        done
        echo "Could not fetch the source package $package" >&2
        exit 1
    done
    touch "$root/src/.fetched"
}

source_dir() { find "$root/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1; }

build_png() {
    [ -f "$prefix/lib/libpng16.a" ] && return
    local build="$root/build-png"
    rm -rf "$build" && mkdir -p "$build"
    (cd "$build" && "$(source_dir libpng1.6)/configure" --host=$host --prefix="$prefix" \
        --disable-shared --enable-static CFLAGS=-O2 > configure.log 2>&1 && make -j"$jobs" install > make.log 2>&1)
}

build_jpeg() {
    [ -f "$prefix/lib/libjpeg.a" ] && return
    local src build="$root/build-jpeg"
    src=$(source_dir libjpeg-turbo)
    cmake -S "$src" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF > /dev/null
    cmake --build "$build" -j"$jobs" --target install > "$build/make.log"
    # The framework's loader reaches into the library's internal header, and
    # the Windows headers may declare boolean before jconfig.h is read.
    cp "$src/jpegint.h" "$prefix/include/"
    sed -i 's/^#ifndef __RPCNDR_H__/#if !defined(__RPCNDR_H__) || defined(__cplusplus)/' "$prefix/include/jconfig.h"
}

build_gtest() {
    [ -f "$prefix/lib/libgtest.a" ] && return
    cmake -S /usr/src/googletest -B "$root/build-gtest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
          -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF > /dev/null
    cmake --build "$root/build-gtest" -j"$jobs" --target install > "$root/build-gtest/make.log"
}

build_musl_maths() {
    # The maths routines the signal code calls (sqrt, fminf and fmaxf aside),
    # with musl's helpers for them. Besides being slow, MinGW's double sin, cos
    # and sincos run on the x87 unit, whose precision differs between the main
    # thread and the others: tables built on threads would differ from tables
    # built on the main thread.
    local files=(sinf cosf tanhf expm1f expf exp powf pow logf log log10f sin cos sincos sincosf tan cosh expm1
                 __sindf __cosdf __rem_pio2f __rem_pio2_large __sin __cos __tan __rem_pio2 __expo2
                 exp2f_data exp_data powf_data pow_data logf_data log_data
                 __math_oflowf __math_uflowf __math_xflowf __math_invalidf __math_divzerof
                 __math_oflow __math_uflow __math_xflow __math_invalid __math_divzero)
    [ -f "$prefix/lib/libmuslm.a" ] && [ "$(cat "$prefix/lib/libmuslm.list" 2>/dev/null)" = "${files[*]}" ] && return
    local src build="$root/build-musl" f pids=()
    src=$(source_dir musl)
    rm -rf "$build" && mkdir -p "$build/obj" "$build/shim"
    # musl's headers expect its own libc around them; two shims stand in.
    printf '#pragma once\n#define hidden\n' > "$build/shim/features.h"
    printf '#pragma once\n#define __LITTLE_ENDIAN 1234\n#define __BIG_ENDIAN 4321\n#define __BYTE_ORDER __LITTLE_ENDIAN\n' \
        > "$build/shim/endian.h"
    for f in "${files[@]}"; do
        $host-gcc-posix -O2 -std=c99 -ffreestanding -fexcess-precision=standard -frounding-math \
            -D_XOPEN_SOURCE=700 -D__CRT__NO_INLINE -include "$build/shim/features.h" -I "$build/shim" \
            -iquote "$src/src/internal" -iquote "$src/arch/generic" \
            -c "$src/src/math/$f.c" -o "$build/obj/$f.o" &
        pids+=($!)
    done
    for f in "${pids[@]}"; do wait "$f"; done
    rm -f "$prefix/lib/libmuslm.a"
    $host-ar rcs "$prefix/lib/libmuslm.a" "$build"/obj/*.o
    echo "${files[*]}" > "$prefix/lib/libmuslm.list"
}

fetch_sources
build_png
build_jpeg
build_gtest
build_musl_maths
