#!/usr/bin/env bash
# Runs the README's examples exactly as they are written there: every fenced block that follows a line
# "<!-- example -->" in README.md, in order, in one shell, from a copy of the repository whose build/ is
# <build-dir> (a build of scripts/test.sh), with HOME in a scratch folder so that "$HOME/.local" is a fresh prefix.
# Then checks what they printed: both builds of the C++ example print what the README shows after them (a block after
# "<!-- example output -->"), with the tool's value, and the package installed by pip has the project's version.
# Usage: scripts/check_examples.sh <build-dir>
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:?usage: scripts/check_examples.sh <build-dir>}" && pwd)"
./scripts/deps.sh batch python3-venv pkg-config
# Under the build folder: a compiler cache keyed on paths relative to a base folder (ccache) then serves again.
work="$(mktemp -d -p "$build" examples.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/repo" "$work/scratch"

# The repository as a user has it: the files git knows (or would add), and the build of scripts/test.sh.
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [ -e "$f" ] && printf '%s\0' "$f"
done | tar --null -T - -cf - | tar -C "$work/repo" -xf -
ln -s "$build" "$work/repo/build"

awk '/^<!-- example -->$/ { take = 1; next }
     take && /^```/ { if (inside) { take = 0; inside = 0 } else { inside = 1 }; next }
     inside' README.md >"$work/examples.sh"
[ -s "$work/examples.sh" ] || { echo "README.md: no example blocks" >&2; exit 1; }
echo "=== the README's examples"
cat "$work/examples.sh"
echo "==="
(cd "$work/repo" && HOME="$work/home" bash -euxo pipefail "$work/examples.sh") 2>&1 | tee "$work/output.txt"

echo "=== checks"
# The output the README shows for the C++ example: every line of it, printed by both builds.
awk '/^<!-- example output -->$/ { take = 1; next }
     take && /^```/ { if (inside) { take = 0; inside = 0 } else { inside = 1 }; next }
     inside' README.md >"$work/expected.txt"
[ -s "$work/expected.txt" ] || { echo "README.md: no example output block" >&2; exit 1; }
while IFS= read -r line; do
  found="$(grep -cxF -- "$line" "$work/output.txt" || true)"
  [ "$found" -ge 2 ] || { echo "the C++ example's two builds do not both print the README's line \"$line\"" >&2; exit 1; }
done <"$work/expected.txt"
echo "both builds of the C++ example print the README's $(wc -l <"$work/expected.txt") lines"
# ... whose value is the tool's.
(cd "$work/scratch" && "$build/korvane" "$work/repo/examples/coins.bmp" "$work/repo/examples/coins_otsu2.bmp" 7 \
  </dev/null >"$work/tool.txt")
grep -qxF "$(head -1 "$work/tool.txt")" "$work/expected.txt" || { echo "the tool prints $(head -1 "$work/tool.txt")" >&2; exit 1; }
"$work/repo/venv/bin/python" -c '
import importlib.metadata, korvane
installed = importlib.metadata.version("korvane")
assert installed == korvane.__version__, (installed, korvane.__version__)
print("pip installed korvane", installed)'
