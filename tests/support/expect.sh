# What a test script saw against what it expected (sourced): `expect WHAT EXPECTED ACTUAL` prints
# both and marks the script failed when they differ; the script ends with `exit "$failed"`.
failed=0
expect() {  # expect WHAT EXPECTED ACTUAL
  if [[ $2 != "$3" ]]; then
    printf 'FAILED %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"
    failed=1
  fi
}
