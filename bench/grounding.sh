#!/bin/sh
# bench/grounding.sh: grounding speed on deductive-database workloads, Veltra
# against gringo. Generates each input in a scratch directory, grounds it with
# "veltra -silent -instantiate" and, when installed, with gringo (both print the
# ground program to /dev/null), and prints wall time, peak memory and the
# ratio Veltra / gringo.
#
# usage: bench/grounding.sh [VELTRA] [SCALE]
#   VELTRA  the binary (default: build/veltra; use a Release build)
#   SCALE   size factor of the inputs, 1 by default (2 doubles them)
# Environment: GRINGO (default: gringo, else "clingo --mode=gringo"), LIMIT
# (seconds per run, default 600), KEEP=1 keeps the scratch directory.
set -u

VELTRA=${1:-build/veltra}
SCALE=${2:-1}
LIMIT=${LIMIT:-600}
# The ground programs are not kept.
OUT=/dev/null

. "$(dirname "$0")/timing.sh"
. "$(dirname "$0")/generators.sh"

need_veltra "$VELTRA"

if [ -n "${GRINGO:-}" ]; then
    :
elif command -v gringo >/dev/null 2>&1; then
    GRINGO=gringo
elif command -v clingo >/dev/null 2>&1; then
    GRINGO="clingo --mode=gringo"
else
    GRINGO=
    echo "gringo not installed: Veltra figures only" >&2
fi

[ -x /usr/bin/time ] || echo "/usr/bin/time not found: no peak memory figures" >&2
scratch_dir grounding
wrap_us

printf '%-24s %9s %10s %9s %10s %8s %8s\n' workload veltra_s veltra_kb gringo_s gringo_kb time_x mem_x
run() {
    name=$1
    file="$DIR/$name.lp"
    shift
    "$@" >"$file"
    set -- $(measure "$VELTRA" -silent -instantiate "$file")
    v_time=$1 v_mem=$3 v_status=$4
    if [ "$v_status" != 0 ]; then
        echo "$name: veltra ended with status $v_status:" >&2
        head -n 5 "$DIR/err" >&2
    fi
    g_time=- g_mem=- ratio=- mem_ratio=-
    if [ -n "$GRINGO" ]; then
        # shellcheck disable=SC2086
        set -- $(measure $GRINGO "$file")
        g_time=$1 g_mem=$3
        [ "$4" = 0 ] || { echo "$name: gringo ended with status $4" >&2; head -n 5 "$DIR/err" >&2; }
        ratio=$(awk -v v="$v_time" -v g="$g_time" 'BEGIN { printf (g > 0 ? "%.2f" : "-"), v / g }')
        mem_ratio=$(awk -v v="$v_mem" -v g="$g_mem" 'BEGIN { printf (g > 0 ? "%.2f" : "-"), v / g }')
    fi
    printf '%-24s %9s %10s %9s %10s %8s %8s\n' "$name" "$v_time" "$v_mem" "$g_time" "$g_mem" "$ratio" "$mem_ratio"
}

s=$SCALE
run tc-chain "gen_tc_chain" $((1000 * s))
run tc-random "gen_tc_random" $((1000 * s)) $((1500 * s))
run tc-random-dense "gen_tc_random" $((150 * s)) $((1500 * s))
run same-generation "gen_same_generation" $((6 + s / 2)) 3
run stratified-neg "gen_stratified" $((100000 * s))
run rule-chain "gen_rule_chain" $((20000 * s))
