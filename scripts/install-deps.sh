#!/usr/bin/env bash
# Installs, through apt-get, what kivo needs and the machine lacks.
#   scripts/install-deps.sh          building kivo: a C++ compiler, CMake, Ninja, utf8proc, terminfo
#   scripts/install-deps.sh --test   the tests as well: GoogleTest, Google Benchmark, tmux, and the
#                                    stores they test against (Samba, ntfs-3g, exfat-fuse, fusefat)
#   ... --ci                         what CI runs beside: Clang with its fuzzer runtime, clang-format 14
#   ... --check                      only say what is missing (status 1 if anything)
# KIVO_DEPS_PROBE_FLAGS adds CMake options to the library probe (such as
# -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON, to see what it says when one is gone).
# It says what it is about to install and why, and installs nothing when
# everything is present.  Libraries are looked for the way the build looks
# for them, through CMake's find_package, not at fixed paths.
set -euo pipefail
cd "$(dirname "$0")/.."

tests=no
check=no
ci=no
for arg in "$@"; do
  case "$arg" in
    --test) tests=yes ;;
    --check) check=yes ;;
    --ci) ci=yes ;;
    *) echo "usage: scripts/install-deps.sh [--test] [--ci] [--check]" >&2; exit 2 ;;
  esac
done

packages=()
reasons=()
want() { packages+=("$1"); reasons+=("$1 ($2)"); }

install_wanted() {
  [ ${#packages[@]} -gt 0 ] || return 0
  if [ "$check" = yes ]; then
    echo "install-deps.sh: missing:" >&2
    printf '  %s\n' "${reasons[@]}" >&2
    exit 1
  fi
  echo "install-deps.sh: about to install:" >&2
  printf '  %s\n' "${reasons[@]}" >&2
  if ! command -v apt-get >/dev/null; then
    echo "install-deps.sh: no apt-get here; install those with your package manager" >&2
    exit 1
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps.sh: not root and no sudo" >&2; exit 1; }
    sudo=sudo
  fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${packages[@]}"
  packages=()
  reasons=()
}

# What building needs, first: the probe for the libraries needs it too.
compiler=""
for candidate in "${CXX:-}" c++ g++ clang++; do
  if [ -n "$candidate" ] && command -v "$candidate" >/dev/null; then compiler=$candidate; break; fi
done
[ -n "$compiler" ] || want g++ "no C++ compiler: building kivo needs one"
command -v cmake >/dev/null || want cmake "building kivo needs CMake"
command -v ninja >/dev/null || want ninja-build "the build scripts generate Ninja builds"
install_wanted

[ "$tests" = yes ] && { command -v tmux >/dev/null || want tmux "the end-to-end tests drive kivo in tmux"; }
[ "$tests" = yes ] && { command -v mandoc >/dev/null || want mandoc "the manual page test checks kivo.1 with mandoc -Tlint, which groff does not (a bare year as its date)"; }
# The stores DOS files live on, each tested for real through its own driver
# (the tests skip what is missing, but CI should run them).
have_program() { command -v "$1" >/dev/null || [ -x "/usr/sbin/$1" ] || [ -x "/sbin/$1" ]; }
if [ "$tests" = yes ]; then
  have_program smbd || want samba "the Samba tests serve a directory with a private smbd and read kivo's attributes through it"
  have_program smbclient || want smbclient "the Samba tests set and read attributes, dates and files as a client"
  have_program ntfs-3g || want ntfs-3g "the NTFS tests mount an image (made by mkntfs) with ntfs-3g"
  have_program mount.exfat-fuse || want exfat-fuse "the exFAT tests mount an image with exfat-fuse"
  have_program mkfs.exfat || want exfatprogs "the exFAT tests make their image with mkfs.exfat"
  have_program fusefat || want fusefat "the FAT tests mount an image with fusefat"
  have_program mkfs.fat || want dosfstools "the FAT tests make their image with mkfs.fat"
  have_program mattrib || want mtools "the FAT tests read the unmounted image's attributes and files with mtools"
  have_program fusermount || have_program fusermount3 || want fuse3 "the FUSE store tests unmount with fusermount"
  have_program strace || want strace "the killed-rewrite test holds kivo's rename with strace and kills it meanwhile"
  have_program getfattr || want attr "the NTFS tests read the driver's attribute word with getfattr and set it with setfattr"
fi

if [ "$ci" = yes ]; then
  # The tree is formatted by clang-format 14 (scripts/lint.sh pins it).
  command -v clang-format-14 >/dev/null || want clang-format-14 "CI checks the formatting with clang-format 14"
  if ! command -v clang++ >/dev/null; then
    want clang "CI builds and tests with Clang too, and builds the fuzz targets with it"
    want libclang-rt-dev "the fuzz targets link Clang's libFuzzer runtime"
  else
    major=$(clang++ -dumpversion | cut -d. -f1)
    [ -e "$(clang++ -print-runtime-dir)/libclang_rt.fuzzer-$(uname -m).a" ] ||
      want "libclang-rt-$major-dev" "the fuzz targets link Clang's libFuzzer runtime"
  fi
fi

# A throw-away CMake project asks what the build will ask: utf8proc and
# terminfo the way the program's build finds them, and for the tests find_package's answers.
probe=$(mktemp -d "${TMPDIR:-/tmp}/kivo-deps.XXXXXX")
trap 'rm -rf "$probe"' EXIT
cat > "$probe/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(kivo_deps_probe LANGUAGES CXX)
set(found "")
find_path(UTF8PROC_INCLUDE_DIR utf8proc.h)
find_library(UTF8PROC_LIBRARY NAMES utf8proc)
if(UTF8PROC_INCLUDE_DIR AND UTF8PROC_LIBRARY)
  string(APPEND found "utf8proc\n")
endif()
find_path(KIVO_TERMINFO_INCLUDE_DIR term.h)
find_library(KIVO_TERMINFO_LIBRARY NAMES tinfo ncursesw ncurses)
if(KIVO_TERMINFO_INCLUDE_DIR AND KIVO_TERMINFO_LIBRARY)
  string(APPEND found "terminfo\n")
endif()
if(KIVO_PROBE_TESTS)
  find_package(GTest QUIET)
  find_package(benchmark QUIET)
  if(GTest_FOUND)
    string(APPEND found "gtest\n")
  endif()
  if(benchmark_FOUND)
    string(APPEND found "benchmark\n")
  endif()
endif()
file(WRITE ${CMAKE_BINARY_DIR}/found "${found}")
CMAKE
probe_tests=OFF
[ "$tests" = yes ] && probe_tests=ON
if cmake -S "$probe" -B "$probe/build" -G Ninja -DKIVO_PROBE_TESTS=$probe_tests ${KIVO_DEPS_PROBE_FLAGS:-} \
    >"$probe/log" 2>&1; then
  grep -qx utf8proc "$probe/build/found" ||
    want libutf8proc-dev "kivo measures characters' display width and grapheme clusters with utf8proc"
  grep -qx terminfo "$probe/build/found" ||
    want libncurses-dev "kivo reads a 7-bit terminal's line-drawing set from terminfo"
  if [ "$tests" = yes ]; then
    if ! grep -qx gtest "$probe/build/found"; then
      want libgtest-dev "the unit tests are written with GoogleTest"
      want libgmock-dev "GoogleTest's CMake package comes with it"
    fi
    grep -qx benchmark "$probe/build/found" || want libbenchmark-dev "the benchmarks are built with the tests"
  fi
else
  cat "$probe/log" >&2
  echo "install-deps.sh: CMake could not configure a C++ project; see above" >&2
  exit 1
fi
install_wanted
