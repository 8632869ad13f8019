#!/usr/bin/env bash
# Sets up, builds and runs every test: the Linux build (core, Qt program, end to
# end under Xvfb), the tests that need no display again under AddressSanitizer and
# UndefinedBehaviorSanitizer (the asan preset), and the Windows build (cross-built
# with MinGW-w64, run under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests

cmake --preset linux
cmake --build --preset linux
ctest --preset linux

cmake --preset asan
cmake --build --preset asan
ctest --preset asan

cmake --preset win32
cmake --build --preset win32
ctest --preset win32
