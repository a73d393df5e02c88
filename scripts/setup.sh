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
# clang-tidy, cppcheck and valgrind for the checks; an HTTP client library
# for the tests of `tractus serve`, and Chromium and Node.js for the test of
# its page in a browser; Emscripten, with the acorn module its optimizer needs, for the
# core in the browser (the page's WebAssembly); and for the intelligibility
# benchmark a speech recognizer with its US-English model, two other
# synthesizers to compare with, and sox.
tractus_packages=(g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev octave liboctave-dev
  libcli11-dev nlohmann-json3-dev libsndfile1-dev libsoxr-dev
  pybind11-dev python3-dev python3-numpy python3-pytest python3-distributed python3-dask
  python3-setuptools python3-wheel python3-venv python3-pip
  python3-matplotlib gnuplot-nox fonts-freefont-otf clang libfuzzer-14-dev libclang-rt-14-dev clang-format
  clang-tidy cppcheck valgrind libcpp-httplib-dev chromium nodejs praat emscripten node-acorn
  pocketsphinx pocketsphinx-en-us python3-pocketsphinx espeak-ng flite sox)
# Recordings of real speakers (read speech, digits, commands) that the
# analysis of recordings is checked on against Praat.
tractus_packages+=(pocketsphinx-testdata)
# The docs test runs the documentation's examples as written, curl and jq
# among them (the requests to `tractus serve`).
tractus_packages+=(curl jq)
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

# The core for the browser (the wasm preset): tractus_core.js and .wasm with
# the page beside them in $wasm_page. Emscripten's optimizer runs under Node
# and needs acorn, which Debian's node-acorn keeps off Node's own path: its
# folder, as dpkg lists it, goes on NODE_PATH. Returns 1 without Emscripten.
# Arguments go to the configuration.
wasm_build="$tractus_root/build-wasm"
wasm_page="$wasm_build/wasm/page"
build_wasm() {
  command -v emcc >/dev/null 2>&1 || return 1
  local acorn_dir
  acorn_dir="$(dpkg -L node-acorn 2>/dev/null | grep '/acorn/package\.json$' | head -n 1)"
  acorn_dir="${acorn_dir%/acorn/package.json}"
  local acorn_option=()
  [ -n "$acorn_dir" ] && acorn_option=(-DTRACTUS_NODE_ACORN_DIR="$acorn_dir")
  (cd "$tractus_root" && NODE_PATH="$acorn_dir${NODE_PATH:+:$NODE_PATH}" cmake --preset wasm "${acorn_option[@]}" "$@")
  NODE_PATH="$acorn_dir${NODE_PATH:+:$NODE_PATH}" cmake --build "$wasm_build" -j "$(nproc)"
}

# The fuzz targets: clang with libFuzzer, the core under the sanitizers, no
# front ends and no tests.
fuzz_build="$tractus_root/build-fuzz"
configure_fuzz_build() {
  CC=clang CXX=clang++ cmake -S "$tractus_root" -B "$fuzz_build" -DTRACTUS_FUZZ=ON \
    -DTRACTUS_BUILD_OCTAVE=OFF -DTRACTUS_BUILD_CLI=OFF -DTRACTUS_BUILD_PYTHON=OFF \
    -DTRACTUS_BUILD_TESTS=OFF -DTRACTUS_BUILD_BENCHMARKS=OFF -DTRACTUS_BUILD_TOOLS=OFF "$@"
}
