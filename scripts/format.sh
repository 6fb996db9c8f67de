#!/usr/bin/env bash
# Formats every C++ file of the repository with the committed .clang-format, or, with --check, lists the files
# whose layout differs and fails (exit status 1) without changing anything.
# Usage: scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null 2>&1 || ./scripts/deps.sh clang-format
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  unformatted=()
  for f in "${files[@]}"; do
    clang-format --style=file "$f" | cmp -s - "$f" || unformatted+=("$f")
  done
  if [ ${#unformatted[@]} -gt 0 ]; then
    printf 'Not formatted (run scripts/format.sh):\n' >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
  fi
  echo "All ${#files[@]} C++ files are formatted."
elif [ $# -eq 0 ]; then
  clang-format --style=file -i "${files[@]}"
else
  echo "Usage: scripts/format.sh [--check]" >&2
  exit 2
fi
