#!/usr/bin/env bash
# Set-up, build and run in one place.
#   ./build.sh run [args...]   build the program (release) and run it
#   ./build.sh test [ctest args...]  build with sanitizers and run every test
#   ./build.sh bench           build the benchmarks (release) and list them
# BUILD_DIR overrides the build folder; JOBS the parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")"

RUN_PACKAGES=(g++ cmake ninja-build ccache pkg-config libcairo2-dev libpango1.0-dev libfontconfig-dev
  libxcb1-dev libxkbcommon-dev libxkbcommon-x11-dev libxcb-imdkit-dev
  fonts-liberation2 libpng-dev libjpeg62-turbo-dev libtiff-dev libgif-dev libsodium-dev libcups2-dev libsystemd-dev xdg-utils desktop-file-utils)
TEST_PACKAGES=("${RUN_PACKAGES[@]}" libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-olefile python3-xlrd libgsf-bin libboost-math-dev r-mathlib libgsl-dev libmuparser-dev
  imagemagick python3-pil libwmf-bin poppler-utils libtiff-tools ghostscript libreoffice-writer-nogui xvfb xdotool x11-utils xclip dbus python3-dbus)

ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

JOBS=${JOBS:-$(nproc)}
cmd=${1:-}
shift || true
case "$cmd" in
  run)
    ensure_packages "${RUN_PACKAGES[@]}"
    dir=${BUILD_DIR:-build/release}
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVENNORA_TESTS=OFF -DVENNORA_BENCH=OFF >/dev/null
    cmake --build "$dir" -j "$JOBS" --target vennora
    exec "$dir/app/vennora" "$@"
    ;;
  test)
    ensure_packages "${TEST_PACKAGES[@]}"
    dir=${BUILD_DIR:-build/test}
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
      -DVENNORA_SANITIZE=ON -DVENNORA_TESTS=ON -DVENNORA_BENCH=ON >/dev/null
    cmake --build "$dir" -j "$JOBS"
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    env -u DISPLAY ctest --test-dir "$dir" --output-on-failure -j "$JOBS" "$@"  # tests start their own X servers
    ;;
  bench)
    ensure_packages "${TEST_PACKAGES[@]}"
    dir=${BUILD_DIR:-build/bench}
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVENNORA_TESTS=OFF -DVENNORA_BENCH=ON >/dev/null
    cmake --build "$dir" -j "$JOBS"
    find "$dir/bench" -maxdepth 2 -type f -executable | sort
    ;;
  *)
    echo "usage: $0 run|test|bench [args...]" >&2
    exit 2
    ;;
esac
