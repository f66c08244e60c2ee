#!/usr/bin/env bash
# scripts/apt-get-waiting: a package manager's lock held by another program is waited for
# (apt-get is tried again until the lock is free), and any other failure ends at once with
# apt-get's status. apt-get is a stand-in that fails as apt does while its lock is held.
#   tests/web/apt-wait.sh      (exit 0: passed)
set -uo pipefail
cd "$(dirname "$0")/../.."
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
cat >"$stubs/apt-get" <<'STUB'
#!/usr/bin/env bash
n=$(($(cat "$COUNT" 2>/dev/null || echo 0) + 1))
echo "$n" >"$COUNT"
if [ "$n" -le "$HELD" ]; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
[ "$FAIL" = 1 ] && { echo "E: Unable to locate package nothing-such" >&2; exit 100; }
exit 0
STUB
chmod +x "$stubs/apt-get"
fail=0
run() {  # run HELD FAIL: the wrapper's status and how often apt-get ran
  rm -f "$stubs/count"
  COUNT=$stubs/count HELD=$1 FAIL=$2 APT_LOCK_RETRY=0 PATH="$stubs:$PATH" \
    scripts/apt-get-waiting update >/dev/null 2>"$stubs/err"
  echo "$? $(cat "$stubs/count")"
}
for c in "3 0 0 4 a lock held for three tries is waited for" \
         "0 1 100 1 another failure ends at once" \
         "2 1 100 3 a failure after the lock is free ends with it"; do
  read -r held bad status tries what <<<"$c"
  got=$(run "$held" "$bad")
  if [ "$got" = "$status $tries" ]; then
    echo "ok   apt: $what"
  else
    echo "FAIL apt: $what (status and tries $got, wanted $status $tries)"
    fail=1
  fi
done
exit "$fail"
