#!/usr/bin/env bash
# The check of names shared by the test files of one executable: passes on the
# tests as they are, and finds every clash of the fixture in group_check/ and
# nothing else there.
set -u
root="$1"
check="$root/scripts/check_test_groups.py"
fixture="$root/tests/support/group_check"
command -v python3 >/dev/null || { echo "python3 is not installed"; exit 77; }

python3 "$check" || { echo "FAIL: the tests themselves clash"; exit 1; }

out="$(python3 "$check" --tests "$fixture" --list "$fixture/groups.txt" 2>&1)"
status=$?
echo "$out"
fail=0
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status, expected 1"; fail=1; }
while IFS= read -r expected; do
  grep -qF -- "$expected" <<<"$out" || { echo "FAIL: not reported: $expected"; fail=1; }
done <<'LIST'
class Record is defined outside an anonymous namespace in more than one file of the executable (tests/support/group_check/one.cpp:5, tests/support/group_check/two.cpp:5)
class morvane::x::Shape is defined
function Twice is defined
test Suite.Same is defined
the test suite Window has tests of different fixtures
two.cpp:50: defines its own main
three.cpp: a global test environment
three.cpp: declares a Q_OBJECT class
LIST
# Anonymous namespaces, static functions, one shared header, other namespaces,
# literals, comments and other executables.
for unexpected in Local Helper Quiet Shared morvane::y Fake Raw Commented Separated other_tests separate.cpp; do
  if grep -qF -- "$unexpected" <<<"$out"; then
    echo "FAIL: reported: $unexpected"
    fail=1
  fi
done
exit $fail
