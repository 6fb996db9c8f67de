#!/usr/bin/env bash
# Installs a build into a temporary prefix and uses it as other projects would: builds and runs the consumer of
# tests/install once through find_package(korvane) and once through pkg-config, runs the installed tool, and
# renders the manual page. Usage: scripts/check_install.sh <build-dir>
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: scripts/check_install.sh <build-dir>}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix"

echo "== find_package(korvane)"
cmake -S tests/install -B "$work/cmake-consumer" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release
cmake --build "$work/cmake-consumer"
(cd "$work" && "$work/cmake-consumer/consumer")

echo "== pkg-config korvane"
PKG_CONFIG_PATH="$(dirname "$(find "$prefix" -name korvane.pc)")"
export PKG_CONFIG_PATH
read -r -a flags <<<"$(pkg-config --cflags --libs korvane)"
g++ -std=c++17 -Itests/install tests/install/consumer.cpp "${flags[@]}" -Wl,-rpath,"$(pkg-config --variable=libdir korvane)" \
  -o "$work/pc-consumer"
(cd "$work" && "$work/pc-consumer")

echo "== installed tool and manual page"
# Whole outputs go to files first: a pipe into head would end the writer with SIGPIPE under pipefail.
(cd "$work" && "$prefix/bin/korvane" </dev/null >"$work/usage.txt")
head -1 "$work/usage.txt"
grep -q '^Korvane <Nom_Image_Originale>' "$work/usage.txt"
MANWIDTH=80 man -l "$prefix/share/man/man1/korvane.1" >"$work/manual.txt"
head -4 "$work/manual.txt"
grep -q 'korvane' "$work/manual.txt"
