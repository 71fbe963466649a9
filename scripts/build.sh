#!/usr/bin/env bash
# Configures and builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache hits across clones at other paths: paths relative to the clone, and the working folder
# left out of the hash (it only names the folder in the debug information); the sloppiness lets it
# cache the compiles that use precompiled headers.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# No debug information and no precompiled headers here: with them the build folder grows to some
# 13 GB, more than a small machine has free; without, it is about 200 MB. Working folders keep the
# default RelWithDebInfo.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZYN_PCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
