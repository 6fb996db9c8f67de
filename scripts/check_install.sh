#!/usr/bin/env bash
# Installs a build into a temporary prefix and uses it as other projects would: compiles every installed header
# alone, builds and runs the consumer of tests/install once through find_package(korvane) and once through
# pkg-config, runs the installed tool, and renders the manual page. Then does the same with the shared library: a
# second build with BUILD_SHARED_LIBS=ON (in <build-dir>/shared-install, kept for the next run), configured as on a
# machine with only a compiler and CMake (GoogleTest and pybind11 hidden: the library and the tool alone), installed
# into another prefix, whose libkorvane.so must carry its SONAME and be what the consumers and the tool load.
# Usage: scripts/check_install.sh <build-dir>
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: scripts/check_install.sh <build-dir>}"
./scripts/deps.sh tool pkg-config man-db binutils
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
jobs="$(nproc 2>/dev/null || echo 2)"
# Whole outputs go to files first, then are read: a pipe into head or grep -q would end the writer with SIGPIPE
# under pipefail.

# Builds and runs the consumer against the installation in $1, through find_package and through pkg-config; the
# programs go to $2.
check_consumers() {
  local prefix="$1" out="$2"
  echo "== find_package(korvane)"
  cmake -S tests/install -B "$out/cmake-consumer" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$out/cmake-consumer"
  (cd "$work" && "$out/cmake-consumer/consumer")

  echo "== pkg-config korvane"
  local pc flags
  pc="$(find "$prefix" -name korvane.pc)"
  read -r -a flags <<<"$(PKG_CONFIG_PATH="$(dirname "$pc")" pkg-config --cflags --libs korvane)"
  g++ -std=c++17 -Itests/install tests/install/consumer.cpp "${flags[@]}" \
    -Wl,-rpath,"$(PKG_CONFIG_PATH="$(dirname "$pc")" pkg-config --variable=libdir korvane)" -o "$out/pc-consumer"
  (cd "$work" && "$out/pc-consumer")
}

# ON when the build in $1 treats warnings as errors (as CI builds), OFF otherwise.
werror_of() {
  if grep -q '^KORVANE_WERROR:BOOL=ON' "$1/CMakeCache.txt"; then echo ON; else echo OFF; fi
}

# Runs the installed tool in $1 without arguments: it prints its usage.
check_tool() {
  (cd "$work" && "$1/bin/korvane" </dev/null >"$work/usage.txt")
  head -1 "$work/usage.txt"
  grep -q '^Korvane <Nom_Image_Originale>' "$work/usage.txt"
}

# Fails unless the dynamic section of the ELF file $1 has an entry of type $2 (NEEDED, SONAME) equal to [$3].
expect_dynamic() {
  readelf -d "$1" >"$work/dynamic.txt"
  grep -F "($2)" "$work/dynamic.txt" >"$work/entries.txt" || true
  if ! grep -qF "[$3]" "$work/entries.txt"; then
    echo "$1: no $2 [$3] in its dynamic section:" >&2
    cat "$work/dynamic.txt" >&2
    return 1
  fi
  echo "$(basename "$1"): $2 [$3]"
}

# Compiles every header installed under $1/include/korvane alone, with only the installed tree on the include path:
# a public header that needs an internal one (not installed) fails here. Prints the list of installed headers.
check_headers_alone() {
  local include="$1/include" header count=0
  while IFS= read -r header; do
    echo "#include <$header>" >"$work/alone.cpp"
    g++ -std=c++17 -Wall -Wextra -Werror -fsyntax-only -I"$include" "$work/alone.cpp" ||
      { echo "$header does not compile alone against the installed headers" >&2; return 1; }
    echo "  $header"
    count=$((count + 1))
  done < <(cd "$include" && find korvane -name '*.h' | LC_ALL=C sort)
  echo "$count installed headers, each compiles alone"
}

echo "=== static library ($build)"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix"
echo "== installed headers"
check_headers_alone "$prefix"
mkdir -p "$work/static"
check_consumers "$prefix" "$work/static"
echo "== installed tool and manual page"
check_tool "$prefix"
MANWIDTH=80 man -l "$prefix/share/man/man1/korvane.1" >"$work/manual.txt"
head -4 "$work/manual.txt"
grep -q 'korvane' "$work/manual.txt"
# `man korvane` as the README says it works: with the prefix's bin/ on PATH, man looks in its share/man.
(PATH="$prefix/bin:$PATH" MANPATH= man -w korvane | grep -qx "$prefix/share/man/man1/korvane.1") ||
  { echo "man korvane does not find the page installed under $prefix with $prefix/bin on PATH" >&2; exit 1; }

echo "=== shared library ($build/shared-install)"
shared_build="$build/shared-install"
# Configured as on a machine with only a compiler and CMake: GoogleTest, pybind11 and Python's headers are hidden,
# no part is switched off by hand, and the whole default build must succeed, leaving out the tests and the module
# with a note for each.
cmake -S . -B "$shared_build" -DBUILD_SHARED_LIBS=ON -UKORVANE_BUILD_TESTS -UKORVANE_BUILD_PYTHON \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_pybind11=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON -DKORVANE_WERROR="$(werror_of "$build")" >"$work/configure.txt"
for part in "tests left out: GoogleTest not found" "Python module left out: Python headers or pybind11 not found"; do
  grep -qF "korvane: $part" "$work/configure.txt" || { echo "no note \"$part\":" >&2; cat "$work/configure.txt" >&2; exit 1; }
done
grep -F "korvane: " "$work/configure.txt"
cmake --build "$shared_build" -j "$jobs"
shared_prefix="$work/shared-prefix"
cmake --install "$shared_build" --prefix "$shared_prefix"
version="$(sed -n 's/^Version: //p' "$(find "$shared_prefix" -name korvane.pc)")"
soname="libkorvane.so.${version%%.*}"
library="$(find "$shared_prefix" -name 'libkorvane.so' -type l)"
[ -n "$library" ] || { echo "no libkorvane.so link installed" >&2; exit 1; }
[ -z "$(find "$shared_prefix" -name 'libkorvane.a')" ] || { echo "a static libkorvane.a installed" >&2; exit 1; }
expect_dynamic "$(readlink -f "$library")" SONAME "$soname"
mkdir -p "$work/shared"
check_consumers "$shared_prefix" "$work/shared"
expect_dynamic "$work/shared/cmake-consumer/consumer" NEEDED "$soname"
expect_dynamic "$work/shared/pc-consumer" NEEDED "$soname"
echo "== installed tool"
expect_dynamic "$shared_prefix/bin/korvane" NEEDED "$soname"
# The tool finds the installed library through its run path, not the build tree's.
ldd "$shared_prefix/bin/korvane" >"$work/ldd.txt"
grep -F "$soname" "$work/ldd.txt" >"$work/resolved.txt" || true
grep -qF "$shared_prefix/" "$work/resolved.txt" || { echo "the tool does not load $soname from $shared_prefix:" >&2; cat "$work/ldd.txt" >&2; exit 1; }
check_tool "$shared_prefix"
