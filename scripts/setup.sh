# Shared by scripts/demo, scripts/test and scripts/fuzz: installs the Debian
# packages the project needs (only those missing), builds the project, and
# configures the fuzz build. Source it; then call install_packages,
# build_project or configure_fuzz_build.

tractus_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tractus_build="${TRACTUS_BUILD_DIR:-$tractus_root/build}"

# Compiler, build tools, test and benchmark libraries, the Octave host with
# its MEX headers, the command-line tool's libraries (options, JSON, sound
# files, resampling, plots through gnuplot), the Python module's (pybind11,
# numpy, pytest, Dask, matplotlib), and clang with libFuzzer and its
# sanitizer runtimes (which clang only recommends), clang-format,
# clang-tidy, cppcheck and valgrind for the checks; the HTTP server library
# of `tractus serve`, and Chromium and Node.js for the test of its page in a
# browser; and for the intelligibility benchmark a speech recognizer with
# its US-English model, two other synthesizers to compare with, and sox.
tractus_packages=(g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev octave liboctave-dev
  libcli11-dev nlohmann-json3-dev libsndfile1-dev libsoxr-dev
  pybind11-dev python3-dev python3-numpy python3-pytest python3-distributed python3-dask
  python3-setuptools python3-wheel python3-venv python3-pip
  python3-matplotlib gnuplot-nox fonts-freefont-otf clang libfuzzer-14-dev libclang-rt-14-dev clang-format
  clang-tidy cppcheck valgrind libcpp-httplib-dev chromium nodejs praat
  pocketsphinx pocketsphinx-en-us python3-pocketsphinx espeak-ng flite sox)
# Debian's nodejs leaves npm to a package of its own; a Node.js that brings
# its own npm conflicts with that package.
command -v npm >/dev/null 2>&1 || tractus_packages+=(npm)

install_packages() {
  local missing=() package
  for package in "${tractus_packages[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local run_as_root=()
  if [ "$(id -u)" -ne 0 ]; then run_as_root=(sudo); fi
  "${run_as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${run_as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

build_project() {
  cmake -S "$tractus_root" -B "$tractus_build" -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$tractus_build" -j "$(nproc)"
}

# The fuzz targets: clang with libFuzzer, the core under the sanitizers, no
# front ends and no tests.
fuzz_build="$tractus_root/build-fuzz"
configure_fuzz_build() {
  CC=clang CXX=clang++ cmake -S "$tractus_root" -B "$fuzz_build" -DTRACTUS_FUZZ=ON \
    -DTRACTUS_BUILD_OCTAVE=OFF -DTRACTUS_BUILD_CLI=OFF -DTRACTUS_BUILD_PYTHON=OFF \
    -DTRACTUS_BUILD_TESTS=OFF -DTRACTUS_BUILD_BENCHMARKS=OFF -DTRACTUS_BUILD_TOOLS=OFF
}
