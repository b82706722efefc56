#!/bin/sh
# tests/e2e/docs.sh BINARY ROOT [--examples DIR] FILE...: the examples of the Markdown
# FILEs (paths relative to ROOT), run as written and compared exactly.
#
# In a fenced code block a line that begins with "$ " is a command, run in ROOT with
# standard input from /dev/null and veltra standing for BINARY. The commands it knows:
#
#   $ cat FILE...
#   $ veltra ARGS... [< FILE] [2>&1]
#   $ veltra ARGS... <<'END'        the lines up to the line END are standard input
#   $ echo $?                       the exit status of the command before it
#
# The lines after a command (after its standard input), up to the next "$ " line or the
# end of the block, are its exact standard output; an output that does not end with a
# line end (a question of interactive planning) is compared as if it did. A veltra run
# must leave standard error empty, unless "2>&1" joins it to standard output, and end
# with status 0, unless "$ echo $?" follows it and shows its status. Arguments are split
# at blanks: they hold no quotes. With --examples DIR, every file in DIR (and below)
# must be named by a command of some FILE, so that no example goes unchecked.
set -u
binary=$1
root=$2
shift 2
examples=
if [ "${1:-}" = --examples ]; then
    examples=$2
    shift 2
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$root" || exit 1

# Cuts the blocks of one file into numbered files in $2: N.cmd (the command),
# N.stdin (a here-document, when the command has one) and N.expected.
cutBlocks() {
    awk -v dir="$2" '
        function start(line) {
            n++
            print line > (dir "/" n ".cmd")
            close(dir "/" n ".cmd")
            expected = dir "/" n ".expected"
            printf "" > expected
            terminator = ""
            plain = line
            sub(/ 2>&1$/, "", plain)
            if (match(plain, /<< *'"'"'?[A-Za-z_]+'"'"'?$/)) {
                terminator = substr(plain, RSTART + 2)
                gsub(/[ '"'"']/, "", terminator)
                input = dir "/" n ".stdin"
                printf "" > input
            }
        }
        /^```/ && terminator == "" { inBlock = !inBlock; expected = ""; next }
        inBlock && terminator != "" {
            if ($0 == terminator) { terminator = ""; close(input) } else print >> input
            next
        }
        inBlock && /^\$ / { start(substr($0, 3)); next }
        inBlock && expected != "" { print >> expected }
    ' "$1"
}

# Runs command $2 of the scratch directory $1; sets status, and writes N.actual and
# N.errors. "echo $?" reports $previous.
runCommand() {
    command=$(cat "$1/$2.cmd")
    actual="$1/$2.actual"
    errors="$1/$2.errors"
    : >"$errors"
    input=/dev/null
    join=0
    status=0
    case $command in
    *" 2>&1") join=1; command=${command% 2>&1} ;;
    esac
    case $command in
    *"<<"*) input="$1/$2.stdin"; command=${command%%<<*} ;;
    *" < "*) input=${command##* < }; command=${command% < *} ;;
    esac
    # shellcheck disable=SC2086
    set -- $command
    program=$1
    shift
    case $program in
    cat) cat "$@" >"$actual" 2>"$errors" || status=$? ;;
    veltra)
        if [ "$join" -eq 1 ]; then
            "$binary" "$@" <"$input" >"$actual" 2>&1 || status=$?
        else
            "$binary" "$@" <"$input" >"$actual" 2>"$errors" || status=$?
        fi
        ;;
    echo)
        if [ "$*" = '$?' ]; then echo "$previous" >"$actual"; else echo "$*" >"$actual"; fi
        ;;
    *)
        echo "only cat, veltra and echo \$? commands can be checked" >"$errors"
        status=1
        : >"$actual"
        ;;
    esac
    # An output without a final line end gets one.
    if [ -s "$actual" ] && [ "$(tail -c 1 "$actual" | od -An -c | tr -d ' ')" != '\n' ]; then
        echo >>"$actual"
    fi
}

count=0
failed=0
unchecked=0
for file in "$@"; do
    dir="$scratch/$(echo "$file" | tr '/' '_')"
    mkdir -p "$dir"
    cutBlocks "$file" "$dir"
    if [ ! -f "$dir/1.cmd" ]; then
        echo "$file: no \"\$ \" command found in a fenced block"
        unchecked=$((unchecked + 1))
    fi
    previous=0
    n=1
    while [ -f "$dir/$n.cmd" ]; do
        runCommand "$dir" "$n"
        text=$(cat "$dir/$n.cmd")
        allowed=0
        next=$((n + 1))
        if [ -f "$dir/$next.cmd" ] && [ "$(cat "$dir/$next.cmd")" = 'echo $?' ]; then
            allowed=1
        fi
        count=$((count + 1))
        if ! cmp -s "$dir/$n.expected" "$dir/$n.actual" || [ -s "$dir/$n.errors" ] ||
            { [ "$status" -ne 0 ] && [ "$allowed" -eq 0 ]; }; then
            failed=$((failed + 1))
            echo "$file: \"\$ $text\" does not give what the text shows (status $status)"
            diff -u "$dir/$n.expected" "$dir/$n.actual" | sed '1,2d'
            sed 's/^/stderr: /' "$dir/$n.errors"
        fi
        previous=$status
        n=$next
    done
done

if [ -n "$examples" ]; then
    cat "$scratch"/*/*.cmd >"$scratch/commands"
    for example in $(find "$examples" -type f | sort); do
        if ! grep -q -- "$example\( \|$\)" "$scratch/commands"; then
            unchecked=$((unchecked + 1))
            echo "$example: no command of the documents runs or shows it"
        fi
    done
fi
echo "examples of $*: $((count - failed)) passed, $failed failed, $unchecked files of examples/ unchecked"
[ "$failed" -eq 0 ] && [ "$unchecked" -eq 0 ]
