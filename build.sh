#!/usr/bin/env bash
# Set-up, build and run on a fresh Debian 12 machine.
#   ./build.sh run    install what is missing, build, start the program
#   ./build.sh test   install what is missing, build with the sanitizers, run every test
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev libpng-dev fonts-liberation fonts-dejavu-core
  lrzsz socat arc nomarch sharutils picocom tmux libcairo2-dev poppler-utils
  libvterm-dev vttest clang-format)  # libvterm: the terminal benchmark only; vttest: its screen captures

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# The code keeps the style of .clang-format (checked where the tree is a git checkout).
check_format() {
  command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 0
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
}

jobs=$(nproc)
case "${1:-}" in
  run)
    install_missing
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIVOR_TESTS=OFF
    cmake --build build -j"$jobs"
    # The program starts in its own folder, where it finds TVDM.DLL and TVCOMM16.DLL.
    exec build/bin/TIVOR "${@:2}"
    ;;
  test)
    install_missing
    check_format
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug -DTIVOR_SANITIZE=ON -DTIVOR_TESTS=ON
    cmake --build build -j"$jobs"
    export TIVOR_SOURCE_DIR="$PWD" TIVOR_BINARY_DIR="$PWD/build"
    cd build
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --output-on-failure -j"$jobs" --timeout 300
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
