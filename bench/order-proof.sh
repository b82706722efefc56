#!/bin/sh
# bench/order-proof.sh: why hard.sh's hamcycle-s1, sudoku and timetabling (1,600
# courses) rows stay far from clingo's time for a search that keeps the
# heuristic's order. On the path to the first answer set in that order,
# Veltra's search enters nodes (their decided literals in bench/proofs/) whose
# subtrees it must decide before it can print that answer set. This script
# asks clingo the same question, on the instance with those literals as
# constraints, under each of its configurations within the time limit.
#
# usage: bench/order-proof.sh [FAMILY...]   (hamcycle-s1, sudoku, timetabling; all by default)
# Environment: CLINGO (default: clingo), LIMIT (seconds per run, default 300).
set -u
LIMIT=${LIMIT:-300}
ONLY="$*"
PROOFS=$(dirname "$0")/proofs

. "$(dirname "$0")/timing.sh"
. "$(dirname "$0")/generators.sh"

find_clingo
[ -n "$CLINGO" ] || exit 1
scratch_dir proof

# ask NODE CONFIGURATION: clingo's verdict, time and conflicts on the instance
# $DIR/instance.lp restricted to NODE's literals.
ask() {
    cat "$DIR/instance.lp" "$PROOFS/$1" >"$DIR/node.lp"
    printf '%-22s %-8s ' "$1" "$2"
    timeout -s INT "$LIMIT" "$CLINGO" --stats --configuration="$2" "$DIR/node.lp" 2>&1 |
        awk '/^(SATISFIABLE|UNSATISFIABLE|UNKNOWN)$/ { v = $1 } /^Time/ { t = $3 } /^Conflicts/ { c = $3 }
             END { printf "%-14s %10s %10s conflicts\n", v, t, c }'
}
CONFIGURATIONS="auto frumpy jumpy tweety handy crafty trendy"

# The Hamiltonian cycle: at an earlier node of the path clingo finds a cycle
# at once; the node of the twentieth level it decides under few
# configurations, if any, within minutes.
if selected hamcycle-s1; then
    gen_hamcycle 200 2 1 | sed -e 's/ v / ; /g' >"$DIR/instance.lp"
    ask hamcycle-s1-earlier.lp auto
    for configuration in $CONFIGURATIONS; do ask hamcycle-s1-child.lp "$configuration"; done
fi

# The Sudoku: two nodes of the fifteenth level without a solution, each
# refuted by clingo in many times its time for the whole instance.
if selected sudoku; then
    gen_sudoku 5 362 1 | sed -e 's/ v / ; /g' >"$DIR/instance.lp"
    for node in sudoku-first.lp sudoku-second.lp; do
        for configuration in $CONFIGURATIONS; do ask "$node" "$configuration"; done
    done
fi

# The timetabling of 1,600 courses: a node of the 1,207th level without a
# timetable, refuted by clingo in ten to sixty times its time for the whole
# instance.
if selected timetabling; then
    gen_timetabling 1600 | sed -e 's/ v / ; /g' >"$DIR/instance.lp"
    for configuration in $CONFIGURATIONS; do ask timetabling-deep.lp "$configuration"; done
fi
