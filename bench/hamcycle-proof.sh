#!/bin/sh
# bench/hamcycle-proof.sh: why hard.sh's hamcycle row is out of reach for a
# search that keeps the heuristic's order. On the path to the first cycle in
# that order, Veltra's search enters the node of bench/hamcycle-child.lp; the
# first cycle lies in that node's subtree or after it, so the search must
# decide whether the node holds a cycle. This script asks clingo the same
# question under each of its configurations, each within the time limit; at
# an earlier node of the path (bench/hamcycle-earlier.lp) it answers at once.
#
# usage: bench/hamcycle-proof.sh
# Environment: CLINGO (default: clingo), LIMIT (seconds per run, default 300).
set -u
LIMIT=${LIMIT:-300}

. "$(dirname "$0")/timing.sh"
. "$(dirname "$0")/generators.sh"

find_clingo
[ -n "$CLINGO" ] || exit 1
scratch_dir hamproof

gen_hamiltonian 200 2 1 | sed -e 's/ v / ; /g' >"$DIR/ham.lp"
# ask NODE CONFIGURATION: clingo's verdict, time and conflicts on the instance
# restricted to NODE's literals.
ask() {
    cat "$DIR/ham.lp" "$(dirname "$0")/$1" >"$DIR/node.lp"
    printf '%-22s %-8s ' "$1" "$2"
    timeout -s INT "$LIMIT" "$CLINGO" --stats --configuration="$2" "$DIR/node.lp" 2>&1 |
        awk '/^(SATISFIABLE|UNSATISFIABLE|UNKNOWN)$/ { v = $1 } /^Time/ { t = $3 } /^Conflicts/ { c = $3 }
             END { printf "%-14s %10s %10s conflicts\n", v, t, c }'
}
ask hamcycle-earlier.lp auto
for configuration in auto frumpy jumpy tweety handy crafty trendy; do
    ask hamcycle-child.lp "$configuration"
done
