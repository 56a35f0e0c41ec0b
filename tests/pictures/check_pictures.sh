#!/usr/bin/env bash
# The committed pictures, icons and stored rectangle tables are what tools/make_pictures.py makes:
# the script runs in a scratch copy of the tree and every file it writes must equal the committed one.
#   check_pictures.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tobarin-pictures.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tools"
cp "$source_dir/tools/make_pictures.py" "$work/tools/"
python3 "$work/tools/make_pictures.py"

made=0
differ=0
while IFS= read -r -d '' file; do
  name=${file#"$work"/}
  made=$((made + 1))
  if ! cmp -s "$file" "$source_dir/$name"; then
    echo "differs from what make_pictures.py makes: $name"
    differ=1
  fi
done < <(find "$work" -type f ! -path "$work/tools/*" -print0)
if [ "$made" -eq 0 ]; then
  echo "make_pictures.py wrote nothing"
  exit 1
fi
echo "$made files as make_pictures.py makes them"
exit "$differ"
