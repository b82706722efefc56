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
if [ ! -x "$VELTRA" ]; then
    echo "no executable $VELTRA" >&2
    exit 1
fi
DIR=$(mktemp -d "${TMPDIR:-/tmp}/veltra-diagnosis.XXXXXX") || exit 1
trap 'rm -rf "$DIR"' EXIT INT TERM

# gen_adder BITS FLIP SEED DIR: DIR/adder.dl (the circuit as gate facts and one
# rule per working gate), DIR/adder.hyp (ab of every gate) and DIR/adder.obs
# (random inputs, the outputs of a working adder with sum bits 0 and FLIP
# inverted).
gen_adder() {
    awk -v bits="$1" -v flip="$2" -v seed="$3" -v dir="$4" 'BEGIN {
        srand(seed)
        th = dir "/adder.dl"; hy = dir "/adder.hyp"; ob = dir "/adder.obs"
        print "fn(xor,0,0,0). fn(xor,0,1,1). fn(xor,1,0,1). fn(xor,1,1,0)." > th
        print "fn(and,0,0,0). fn(and,0,1,0). fn(and,1,0,0). fn(and,1,1,1)." > th
        print "fn(or,0,0,0). fn(or,0,1,1). fn(or,1,0,1). fn(or,1,1,1)." > th
        print "val(O,V) :- gate(G,T,A,B,O), val(A,X), val(B,Y), fn(T,X,Y,V), not ab(G)." > th
        print ":- val(W,0), val(W,1)." > th
        c = 0
        print "val(c0,0)." > ob
        for (i = 0; i < bits; i++) {
            a = int(rand() * 2); b = int(rand() * 2)
            printf "val(a%d,%d).\nval(b%d,%d).\n", i, a, i, b > ob
            printf "gate(x1_%d,xor,a%d,b%d,x%d).\n", i, i, i, i > th
            printf "gate(x2_%d,xor,x%d,c%d,s%d).\n", i, i, i, i > th
            printf "gate(a1_%d,and,a%d,b%d,n%d).\n", i, i, i, i > th
            printf "gate(a2_%d,and,x%d,c%d,m%d).\n", i, i, i, i > th
            printf "gate(o1_%d,or,n%d,m%d,c%d).\n", i, i, i, i + 1 > th
            printf "ab(x1_%d).\nab(x2_%d).\nab(a1_%d).\nab(a2_%d).\nab(o1_%d).\n", i, i, i, i, i > hy
            s = (a + b + c) % 2; c = int((a + b + c) / 2)
            if (i == 0 || i == flip) s = 1 - s
            printf "val(s%d,%d).\n", i, s > ob
        }
        printf "val(c%d,%d).\n", bits, c > ob
    }'
}

# Runs "$@" RUNS times under the time limit; prints "seconds cpu kilobytes
# status lines" (median wall time, median user and system time, largest peak
# memory, the last status and its number of output lines). On a busy machine
# the processor time is the steadier figure.
measure() {
    times= cpus= peak=0 runs=0
    while [ "$runs" -lt "$RUNS" ]; do
        start=$(date +%s%N)
        /usr/bin/time -f "%M %U %S" -o "$DIR/time" timeout "$LIMIT" "$@" >"$DIR/out" 2>"$DIR/err"
        status=$?
        end=$(date +%s%N)
        runs=$((runs + 1))
        times="$times $(((end - start) / 1000000))"
        kb=$(tail -n 1 "$DIR/time" | awk '{ print $1 }')
        case $kb in *[!0-9]* | '') ;; *) [ "$kb" -gt "$peak" ] && peak=$kb ;; esac
        cpus="$cpus $(tail -n 1 "$DIR/time" | awk '{ printf "%.2f", $2 + $3 }')"
        case $status in 124 | 137) break ;; esac
    done
    median=$(printf '%s\n' $times | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1000 }')
    cpu=$(printf '%s\n' $cpus | sort -n | awk '{ t[NR] = $1 } END { printf "%.2f", t[int((NR + 1) / 2)] }')
    printf '%s %s %s %s %s\n' "$median" "$cpu" "$peak" "$status" "$(wc -l <"$DIR/out")"
}

printf '%-5s %-6s %-12s %9s %9s %9s %7s %10s\n' bits gates theory seconds cpu KB status diagnoses
for bits in $SIZES; do
    gen_adder "$bits" $((bits - 1)) 5 "$DIR"
    for theory in plain fault-model; do
        [ "$theory" = fault-model ] && echo ":- ab(G), gate(G,or,A,B,O), val(O,1)." >>"$DIR/adder.dl"
        set -- $(measure "$VELTRA" -silent -FRmin "$DIR/adder.dl" "$DIR/adder.hyp" "$DIR/adder.obs")
        printf '%-5s %-6s %-12s %9s %9s %9s %7s %10s\n' "$bits" $((bits * 5)) "$theory" "$1" "$2" "$3" "$4" "$5"
    done
done
