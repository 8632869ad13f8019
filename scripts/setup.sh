#!/usr/bin/env bash
# Installs the OS packages that Queue Saver needs, and does nothing when they are
# all present. Nothing is downloaded except through the OS package manager.
#
#   scripts/setup.sh          what building and running the Linux saver needs
#   scripts/setup.sh --tests  that, plus what the tests need (Xvfb, Xephyr,
#                             xdotool, xrandr, ImageMagick, MinGW-w64 and wixl
#                             for the Windows program and its installer, 32-bit
#                             Wine with 32-bit Xinerama for a display of two
#                             monitors, a CJK font, the XScreenSaver daemon,
#                             strace, xmllint, lintian, groff and man, MATE's
#                             screen saver, openbox, sway, swayidle, grim,
#                             wtype and Qt's Wayland plugin for the Wayland
#                             saver and its dialogs, XScreenSaver's modules for
#                             the benchmarks, and librsvg, Chromium and Python
#                             for queuesim's plot and its JSON)
set -euo pipefail

want_tests=0
case "${1:-}" in
  --tests) want_tests=1 ;;
  "") ;;
  *) echo "usage: scripts/setup.sh [--tests]" >&2; exit 2 ;;
esac

build_packages=(cmake make g++ pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core
  libfreetype-dev libfontconfig-dev libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-xinerama0-dev
  libxcb-keysyms1-dev x11proto-dev libgtest-dev libbenchmark-dev)
test_packages=(xvfb xserver-xephyr xauth xdotool x11-utils x11-xserver-utils imagemagick procps time file
  g++-mingw-w64-i686 wine wine32:i386 libxinerama1:i386 fonts-wqy-microhei)
# The Windows installer (.msi), made by msitools' wixl with no Windows or Wine.
test_packages+=(wixl)
# The .deb: dpkg-shlibdeps finds its dependencies, and CPack runs file on what it packs;
# objcopy (binutils) takes the .comment section out of the installed programs, gzip
# compresses the manual pages.
build_packages+=(dpkg-dev file binutils gzip)
# The real XScreenSaver daemon that runs the installed module, and xmllint for its XML.
test_packages+=(xscreensaver libxml2-utils)
# The Wayland saver: libwayland-client and wayland-scanner, the protocols' XML;
# for its tests a real compositor (sway, headless), its idle daemon, screenshots
# and keys, and Qt's Wayland plugin for the dialogs there.
build_packages+=(libwayland-dev libwayland-bin wayland-protocols)
test_packages+=(sway swayidle grim wtype qt6-wayland)
# The package's checks: lintian, the manual pages through groff and man, the desktop
# entry's validator, and MATE's screen saver in a D-Bus session of its own (gsettings
# sets its theme).
test_packages+=(lintian groff-base man-db desktop-file-utils mate-screensaver dbus-daemon libglib2.0-bin)
# A real window manager, for the tests of the savers under one and of
# queuesaver -window's window, which it frames, sizes and closes.
test_packages+=(openbox)
# XScreenSaver's own modules, run beside the saver by bench/hosts-bench.sh: deco is
# in xscreensaver-data, greynetic and starfish in xscreensaver-data-extra.
test_packages+=(xscreensaver-data xscreensaver-data-extra)
# ip, for the test that gives its X server a network of its own (unshare is util-linux's).
test_packages+=(iproute2)
# strace, which holds up the saver's calls at chosen points of its start for the
# test of what a signal there leaves behind.
test_packages+=(strace)

# The format check of the sources (scripts/check-format.sh) holds them to clang-format 14's rules.
test_packages+=(clang-format)
# queuesim's plot as viewers draw it: rendered by librsvg (rsvg-convert) and opened in
# headless Chromium, the images read by a Python check; Python's json reads its JSON.
test_packages+=(librsvg2-bin chromium python3)

packages=("${build_packages[@]}")
if [ "$want_tests" = 1 ]; then packages+=("${test_packages[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ "${#missing[@]}" = 0 ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "setup: this system has no apt-get; install these packages (or your system's equivalents) and run again:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi

sudo=()
if [ "$(id -u)" != 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo=(sudo); else
    echo "setup: installing ${missing[*]} needs root, and sudo is not available" >&2
    exit 1
  fi
fi

# 32-bit Wine comes from the i386 architecture, which dpkg must know first.
for p in "${missing[@]}"; do
  if [[ "$p" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
    break
  fi
done

echo "setup: installing ${missing[*]}"
"${sudo[@]}" apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
