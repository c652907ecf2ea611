#!/usr/bin/env bash
# Installs the Debian packages Tarvel needs (only those that are missing), then
# configures and builds it.
#
#   scripts/setup.sh [--run|--test|--fuzz|--tsan] [build-dir]
#
#   --run   what running needs: the program, its manual and the sample help file
#           (a fresh build folder gets no tests and no benchmarks)
#   --test  everything, the default: program, tests, benchmarks
#   --fuzz  the libFuzzer targets and the unit tests of util, chm and qthelp,
#           built with clang, AddressSanitizer and UBSan
#   --tsan  the tests of the parts that run on several threads, built with
#           ThreadSanitizer (the decode threads, the page pipeline, signals)
#
# A build folder that was configured with another CMake generator keeps it when
# it is one this script can drive (Ninja, Unix Makefiles); any other leaves it
# alone and builds beside it in "<build-dir>-ninja". The folder used is the only
# line written to standard output; all else goes to standard error.
set -euo pipefail
exec 3>&1 1>&2
cd "$(dirname "$0")/.."

mode=test
case "${1:-}" in
  --run | --test | --fuzz | --tsan) mode=${1#--}; shift ;;
  -*) echo "usage: scripts/setup.sh [--run|--test|--fuzz|--tsan] [build-dir]"; exit 2 ;;
esac

# Building and running the program, and compiling the sample with Free Pascal's
# chmcmd. qhelpgenerator needs Qt's SQLite driver to write a .qch.
packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev libicu-dev zlib1g-dev libdeflate-dev libsqlite3-dev libmimalloc-dev
  qt6-documentation-tools libqt6sql6-sqlite
  fp-utils
)
if [ "$mode" != run ]; then
  # The tests, the reference readers they compare with (7-Zip, chmlib), the
  # viewer, clang with its sanitizer runtimes for the fuzz build, clang-format
  # for the layout check, and what the installation and package tests check
  # with: the desktop entry's and AppStream validators, groff and man for the
  # manual pages, dpkg-shlibdeps for the package's dependencies, lintian; the
  # fonts the render fixture's pages are drawn in (its Japanese pages need a CJK
  # font, so that tools/render-compare.sh compares glyphs, not missing ones).
  packages+=(
    libgtest-dev
    p7zip-full libchm-bin
    assistant-qt6
    clang libclang-rt-14-dev clang-format
    desktop-file-utils appstream groff-base man-db dpkg-dev lintian
    fonts-dejavu-core fonts-noto-cjk
  )
fi

case $mode in
  fuzz) build=${1:-build-fuzz} ;;
  tsan) build=${1:-build-tsan} ;;
  *) build=${1:-build} ;;
esac

generatorOf() {
  sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$1/CMakeCache.txt" 2>/dev/null
}
generator=Ninja
if [ -f "$build/CMakeCache.txt" ]; then
  generator=$(generatorOf "$build")
  case $generator in
    Ninja) ;;
    "Unix Makefiles") packages+=(make) ;;
    *)
      echo "$build was configured for \"$generator\"; building in $build-ninja instead"
      build=$build-ninja
      if [ -f "$build/CMakeCache.txt" ] && [ "$(generatorOf "$build")" != Ninja ]; then
        echo "$build was configured for \"$(generatorOf "$build")\", not Ninja: remove it"
        exit 1
      fi
      generator=Ninja
      ;;
  esac
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

configure=(-S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ -f "$build/CMakeCache.txt" ] || configure+=(-G "$generator")
targets=()
case $mode in
  run)
    # A folder that was configured before keeps its choice, so that running never
    # takes the tests out of a developer's build; only the program and the
    # sample are built either way, and the manual beside the program.
    grep -q '^TARVEL_BUILD_TESTS:' "$build/CMakeCache.txt" 2>/dev/null ||
      configure+=(-DTARVEL_BUILD_TESTS=OFF -DTARVEL_BUILD_BENCH=OFF)
    targets=(--target tarvel sample_chm manual)
    ;;
  test)
    configure+=(-DTARVEL_BUILD_TESTS=ON -DTARVEL_BUILD_BENCH=ON)
    ;;
  fuzz)
    # With the unit tests of util, chm and qthelp, under the same sanitizers;
    # clang's warnings fail this build always.
    configure+=(-DTARVEL_FUZZ=ON -DTARVEL_BUILD_TESTS=ON -DTARVEL_WERROR=ON)
    export CC=clang CXX=clang++
    ;;
  tsan)
    configure+=(-DTARVEL_TSAN=ON -DTARVEL_BUILD_TESTS=ON -DTARVEL_BUILD_BENCH=OFF)
    # The test programs of the threaded parts (tests/CMakeLists.txt names them).
    targets=(--target threaded_tests)
    ;;
esac
# Continuous integration fails on a compiler warning in the gcc builds too (the
# clang build always does); a developer's gcc build only shows them. It builds
# with line tables only (-g1), which is all a sanitizer's or a crash's backtrace
# needs, and a fifth faster than full debug information.
if [ "${CI:-}" = true ]; then
  configure+=(-DTARVEL_WERROR=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
fi
cmake "${configure[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
echo "$build" >&3
