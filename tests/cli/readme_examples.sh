#!/bin/bash
# Runs the three command lines and the Python example of README.md's
# "Using it" section, as a reader would after `make demo` and `make test`,
# in a scratch folder laid out like the repository.
# usage: readme_examples.sh SOURCE_DIR BUILD_DIR [PYTHON]   (no PYTHON: shell lines only)
set -euo pipefail
src=$1 bin=$2 python=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
ln -s "$bin" build
ln -s "$src/data" data
ln -s "$src/python" python
"$bin/tools/morvane-demo" out >/dev/null

section=$(awk '/^## Using it/ {on = 1; next} /^## / {on = 0} on' "$src/README.md")
lines=$(printf '%s\n' "$section" | sed -n 's|^    \(build/tools/morvane/morvane .*\)$|\1|p')
count=$(printf '%s\n' "$lines" | grep -c . || true)
if [ "$count" -ne 3 ]; then echo "README: expected 3 command lines, found $count"; exit 1; fi
while IFS= read -r line; do
  echo "+ $line"
  eval "$line"
done <<< "$lines"
build/tools/morvane/morvane info out/threshold.png
build/tools/morvane/morvane info out/inverted.jpg | grep -q "type: JPEG"

[ -n "$python" ] || exit 0
example=$(printf '%s\n' "$section" | awk '/^```python/ {on = 1; next} /^```/ {on = 0} on')
count=$(printf '%s\n' "$example" | grep -c . || true)
if [ "$count" -ne 5 ]; then echo "README: expected a five-line Python example, found $count lines"; exit 1; fi
echo "+ python example"
PYTHONPATH=python MORVANE_LIBRARY="$bin/libmorvane.so" "$python" -c "$example"
build/tools/morvane/morvane info out/python.png
