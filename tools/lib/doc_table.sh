# Puts a measured table into a documentation page, for the benchmark scripts (source it).
#
#   some_table | jr_doc_table docs/benchmarks.md arm-bench
#
# Standard input replaces the lines between "<!-- NAME begin -->" and "<!-- NAME end -->" of FILE; the
# page is rewritten only when both markers are there.
jr_doc_table() {
  local file=$1 name=$2 table
  table=$(mktemp)
  cat >"$table"
  if ! grep -qx "<!-- $name begin -->" "$file" || ! grep -qx "<!-- $name end -->" "$file"; then
    echo "$file has no <!-- $name begin/end --> markers" >&2
    rm -f "$table"
    return 1
  fi
  awk -v begin="<!-- $name begin -->" -v end="<!-- $name end -->" -v table="$table" '
    $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; next }
    $0 == end { skip = 0 }
    !skip { print }' "$file" >"$file.new" && mv "$file.new" "$file"
  rm -f "$table"
  echo "wrote the table into $file"
}
