#!/bin/sh
# bench/diagnosis.sh: Reiter's subset-minimal diagnosis ("-FRmin") of ripple-carry
# adders, 5 gates per bit, the first and the last sum bit measured wrong (one
# fault for one bit, two or more for more). Two theories per size:
# the plain circuit (its minimality layer is exact, no candidate is confirmed)
# and the same circuit with a fault model as a constraint (an abnormal or-gate
# is stuck at 0), under which every candidate is confirmed by a nested search.
# Prints the wall and processor times (medians of RUNS runs, in seconds), peak
# memory and the number of diagnoses of each.
#
# usage: bench/diagnosis.sh [VELTRA] [BITS...]
#   VELTRA  the binary (default: build/veltra; use a Release build)
#   BITS    adder sizes in bits (default: 1 2 3 4)
# Environment: LIMIT (seconds per run, default 120), RUNS (default 5).
set -u

VELTRA=${1:-build/veltra}
[ $# -gt 0 ] && shift
SIZES=${*:-1 2 3 4}
LIMIT=${LIMIT:-120}
RUNS=${RUNS:-5}
# Every run is repeated RUNS times, however long it takes.
REPEAT_BELOW=$((LIMIT * 1000 + 1))

. "$(dirname "$0")/timing.sh"
. "$(dirname "$0")/generators.sh"

need_veltra "$VELTRA"
scratch_dir diagnosis
wrap_us

printf '%-5s %-6s %-12s %9s %9s %9s %7s %10s\n' bits gates theory seconds cpu KB status diagnoses
for bits in $SIZES; do
    gen_adder "$bits" $((bits - 1)) 5 "$DIR"
    for theory in plain fault-model; do
        [ "$theory" = fault-model ] && echo ":- ab(G), gate(G,or,A,B,O), val(O,1)." >>"$DIR/adder.dl"
        set -- $(measure "$VELTRA" -silent -FRmin "$DIR/adder.dl" "$DIR/adder.hyp" "$DIR/adder.obs")
        printf '%-5s %-6s %-12s %9s %9s %9s %7s %10s\n' "$bits" $((bits * 5)) "$theory" "$1" "$2" "$3" "$4" \
            "$(wc -l <"$DIR/out")"
    done
done
