#!/usr/bin/env bash
# Two runs of scripts/web-libs at once on one empty cache both end with the libraries built,
# and neither takes away the other's work. The toolchain and apt are stand-ins (a few lines
# each, below) that make empty files instead of building, so this takes seconds. The first
# run stops at its first configure step until the second has started for real (it fetches
# sources, or says it waits for the lock), which is when a second run used to delete the
# first's folder.
#   tests/web/web-libs-lock.sh      (exit 0: passed)
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
bin=$top/bin sync=$top/sync cache=$top/cache
mkdir -p "$bin" "$sync" "$cache"

stub() { printf '#!/usr/bin/env bash\n%s\n' "$2" >"$bin/$1"; chmod +x "$bin/$1"; }
stub apt-cache 'echo "Version: 1.0-1"'
stub apt-get '[ "$1" = source ] || exit 1
[ "$ROLE" = second ] && touch "$SYNC/second-fetches"
for p in "$@"; do
  case "$p" in -*|source) continue ;; esac
  mkdir -p "${p%%=*}-1.0"
done
touch zlib-1.0/zlib.h zlib-1.0/zconf.h
mkdir -p box2d-1.0/include/box2d
printf "struct B2_API b2FixtureUserData\n{\n    uintptr_t pointer;\n};\n" >box2d-1.0/include/box2d/b2_settings.h
printf "#!/bin/sh\n" >sqlite3-1.0/configure && chmod +x sqlite3-1.0/configure'
stub emcc 'if [ "$1" = --version ]; then echo "emcc (Emscripten gcc/clang-like replacement) 9.9.9 (stand-in)"; exit 0; fi
while [ $# -gt 0 ]; do [ "$1" = -o ] && touch "$2"; shift; done'
stub emar 'mkdir -p "$(dirname "$2")" && touch "$2"'
stub make 'touch sqlite3.c sqlite3.h sqlite3ext.h'
# The configure step: its source folder must be there (a deleted one is the fault); the
# first run waits here once for the second.
stub emcmake 'shift
src="" prefix=""
while [ $# -gt 0 ]; do
  case "$1" in -S) src=$2 ;; -DCMAKE_INSTALL_PREFIX=*) prefix=${1#*=} ;; esac; shift
done
if [ "$ROLE" = first ] && [ ! -e "$SYNC/first-waited" ]; then
  touch "$SYNC/first-waited"
  for _ in $(seq 300); do
    [ -e "$SYNC/second-fetches" ] && break
    grep -q "waiting for another build" "$SYNC/second.log" 2>/dev/null && break
    sleep 0.1
  done
fi
[ -d "$src" ] || { echo "CMake Error: $src does not appear to contain CMakeLists.txt" >&2; exit 1; }
mkdir -p "$prefix/lib" "$prefix/include"'
stub cmake 'exit 0'
stub emconfigure 'exit 0'
stub autoreconf 'exit 0'
stub emmake 'exit 0'

run() {  # run ROLE: scripts/web-libs with the stand-ins on this cache
  ROLE=$1 SYNC=$sync PATH="$bin:$PATH" TESSELLON_WEB_CACHE=$cache scripts/web-libs 1 \
    >"$sync/$1.out" 2>"$sync/$1.log"
}
run first & first=$!
for _ in $(seq 300); do [ -e "$sync/first-waited" ] && break; sleep 0.1; done
run second & second=$!
fail=0
wait "$first" || { echo "FAIL the first run: $(tail -3 "$sync/first.log")"; fail=1; }
wait "$second" || { echo "FAIL the second run: $(tail -3 "$sync/second.log")"; fail=1; }
for role in first second; do
  prefix=$(tail -1 "$sync/$role.out")
  if [ ! -f "$prefix/.done" ] || [ ! -f "$prefix/lib/libsqlite3.a" ]; then
    echo "FAIL the $role run's libraries are not in place ($prefix)"
    fail=1
  fi
done
[ "$fail" = 0 ] && echo "ok   two runs of scripts/web-libs at once both end with the libraries built"
exit "$fail"
