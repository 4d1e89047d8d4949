#!/bin/bash
# Sets up, builds and runs every test, in four steps, each timed:
#  1. the build of the suite (build/, or $RL_BUILD_DIR);
#  2. every headless test (all but label gui) in a ThreadSanitizer build
#     (only their executables are built there);
#  3. the whole suite, window tests included, in an AddressSanitizer and
#     UndefinedBehaviorSanitizer build made with clang, which also builds the
#     fuzz targets (tests/fuzz); each target then runs briefly;
#  4. the whole suite in the plain build, under a virtual display.
# RL_FUZZ_SECONDS sets how long each fuzz target runs here (default 10).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RL_BUILD_DIR:-$root/build}"
tsan_build="${build}-tsan"
asan_build="${build}-asan"
jobs="$(nproc)"
started=$SECONDS
status=0

timed() {
  local name="$1"
  shift
  local begin=$SECONDS
  local result=0
  "$@" || result=$?
  echo "== step '$name': $((SECONDS - begin)) s$([ $result -ne 0 ] && echo ", FAILED")"
  return $result
}

timed setup bash "$root/scripts/setup.sh"

# ccache (installed by the set-up, so looked for after it) keeps the three
# builds quick from the second run on, also across fresh clones in other
# folders.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
fi
timed build env RL_BUILD_DIR="$build" bash "$root/scripts/build.sh" "${launcher[@]}"

export QTWEBENGINE_DISABLE_SANDBOX=1
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")
supp="$root/tests/sanitizers"

tsan_step() {
  # Every headless test: any of them may start a thread (account threads,
  # imitation sites, child-process readers). Only their executables, and the
  # programs they start, are built here.
  cmake -S "$root" -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRL_TSAN=ON -DRL_BENCH=OFF \
    "${launcher[@]}" >/dev/null || return 1
  local names targets
  names=$(cd "$tsan_build" && ctest -N -LE gui | sed -n 's/^ *Test *#[0-9]*: *//p')
  [ -n "$names" ] || return 0
  # A test named <executable>.<part> (one adapter's scenarios) runs the
  # executable of the name without its last part.
  targets=$(cd "$tsan_build" && ninja -t targets all | sed -n 's/^\([^:]*\): .*/\1/p' | sort -u |
    awk 'NR == FNR { have[$0] = 1; next }
         { n = $0; while (!(n in have) && index(n, ".")) sub(/\.[^.]*$/, "", n); if (n in have) print n }' \
      - <(printf '%s\n' "$names") | sort -u)
  # shellcheck disable=SC2086
  cmake --build "$tsan_build" -j "$jobs" --target $targets || return 1
  (cd "$tsan_build" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$supp/tsan.supp" \
    ctest --output-on-failure -LE gui -j 4 --timeout 900)
}

asan_step() {
  cmake -S "$root" -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRL_ASAN=ON -DRL_FUZZ=ON -DRL_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null || return 1
  cmake --build "$asan_build" -j "$jobs" || return 1
  local asan="halt_on_error=1 detect_leaks=1 detect_stack_use_after_return=1 check_initialization_order=1"
  asan+=" strict_init_order=1"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$supp/ubsan.supp"
  (cd "$asan_build" && ASAN_OPTIONS="$asan" ctest --output-on-failure -j "$jobs" --timeout 900 -LE gui) || return 1
  # The window tests load Qt's web engine, whose own code deletes objects
  # through a pointer of a smaller type (sized delete of 24 bytes for 88);
  # that check is off for them. So is the leak check at exit: the engine's
  # threads are still running and ending then, and LeakSanitizer's tracer
  # now and then crashes reading a thread that ends under it ("Tracer caught
  # signal 11"), failing a test that passed. The headless run above still
  # checks for leaks; every other check stays.
  (cd "$asan_build" && ASAN_OPTIONS="$asan new_delete_type_mismatch=0 detect_leaks=0" \
    "${xvfb[@]}" ctest --output-on-failure -j "$jobs" --timeout 900 -L gui)
}

fuzz_step() {
  bash "$root/scripts/fuzz.sh" --build "$asan_build" --no-build --jobs "$jobs" "${RL_FUZZ_SECONDS:-10}"
}

timed tsan tsan_step || status=1
if timed asan asan_step; then
  timed fuzz fuzz_step || status=1
else
  status=1
fi
# The plain run comes last, so its summary closes the output.
timed tests bash -c "cd '$build' && $(printf '%q ' "${xvfb[@]}") ctest --output-on-failure -j '$jobs' --timeout 600" || status=1
echo "== all steps: $((SECONDS - started)) s"
exit $status
