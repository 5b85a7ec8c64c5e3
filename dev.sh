#!/usr/bin/env bash
# Builds dari and runs one of its jobs.
#   ./dev.sh example           build the library and run the example programs
#   ./dev.sh test              build and run every unit test
#   ./dev.sh bench [FLAGS...]  build and run the benchmarks, then print a summary table;
#                              FLAGS go to every benchmark program (see bench/README.md)
# Each job checks only for the Debian packages it needs: installed when we are
# root, otherwise we print the apt-get line to run.
set -euo pipefail
cd "$(dirname "$0")"

job="${1:-}"
case "$job" in
  example|test|bench) ;;
  *) echo "usage: ./dev.sh example|test|bench [benchmark flags...]" >&2; exit 2 ;;
esac

missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v make >/dev/null 2>&1 || missing+=(make)
if [ "$job" = test ]; then
  [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  command -v python3 >/dev/null 2>&1 || missing+=(python3)
  # The Python module and its tests use Debian's interpreter, /usr/bin/python3.
  [ -f /usr/include/pybind11/pybind11.h ] || missing+=(pybind11-dev)
  compgen -G "/usr/include/python3*/Python.h" >/dev/null || missing+=(python3-dev)
  for module in numpy scipy pytest; do
    [ -x /usr/bin/python3 ] && /usr/bin/python3 -c "import $module" >/dev/null 2>&1 || missing+=("python3-$module")
  done
fi
if [ "$job" = example ] || [ "$job" = test ]; then
  # The dari program reads its options with CLI11 and writes JSON with nlohmann-json.
  [ -f /usr/include/CLI/CLI.hpp ] || missing+=(libcli11-dev)
  [ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
fi
if [ "$job" = bench ]; then
  [ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
  command -v python3 >/dev/null 2>&1 || missing+=(python3)
fi
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  else
    echo "./dev.sh $job needs these packages; run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

# CMake 3.25 or newer (Debian 12 and later ship it).
cmake_version=$(cmake --version | head -n 1 | sed 's/[^0-9]*\([0-9][0-9.]*\).*/\1/')
if [ "$(printf '%s\n' 3.25 "$cmake_version" | sort -V | head -n 1)" != 3.25 ]; then
  echo "dari needs CMake 3.25 or newer; found $cmake_version" >&2
  exit 1
fi

jobs=$(nproc 2>/dev/null || echo 2)

case "$job" in
  example)
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDARI_BUILD_TESTS=OFF >/dev/null
    cmake --build build/release -j "$jobs" --target dari_examples dari_cli
    while read -r program; do
      [ -n "$program" ] || continue
      echo "=== $program ==="
      "build/release/examples/$program"
      echo
    done < build/release/examples/example_list.txt
    echo "=== dari describe examples/data/iris.csv ==="
    build/release/tools/dari/dari describe examples/data/iris.csv
    echo
    echo "=== dari pca examples/data/iris.csv --group species --svg build/release/iris_pca.svg ==="
    build/release/tools/dari/dari pca examples/data/iris.csv --group species --svg build/release/iris_pca.svg
    echo "picture: build/release/iris_pca.svg"
    ;;
  test)
    cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release -DDARI_BUILD_TESTS=ON \
      -DDARI_PYTHON=ON -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
    cmake --build build/test -j "$jobs"
    (cd build/test && ctest -j "$jobs" --output-on-failure)
    ;;
  bench)
    cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DDARI_BUILD_TESTS=OFF \
      -DDARI_BUILD_EXAMPLES=OFF -DDARI_BUILD_BENCH=ON >/dev/null
    cmake --build build/bench -j "$jobs"
    # Every baseline runs on one thread, as dari does.
    export OPENBLAS_NUM_THREADS=1
    echo "Note: 'Library was built as DEBUG' below is about Debian's Google Benchmark package;"
    echo "dari and the baselines are built in Release (see bench/README.md)."
    results=build/bench/results
    rm -rf "$results"
    mkdir -p "$results"
    status=0
    for b in build/bench/bench/dari_bench_*; do
      [ -x "$b" ] || continue
      echo "=== $(basename "$b") ==="
      "$b" "${@:2}" --benchmark_out="$results/$(basename "$b").json" --benchmark_out_format=json \
        || { echo "$(basename "$b") failed" >&2; status=1; }
    done
    python3 bench/summary.py build/bench/bench/baselines.txt "$results"/*.json
    exit "$status"
    ;;
esac
