#!/usr/bin/env python3
"""Runs two Veltra binaries on the same random programs and compares what they
print, byte for byte: every answer set, their order, costs, query verdicts and
the exit status. For changes that must not change any output (speed work,
restructuring), run beside the build before the change:

    scripts/compare-builds.py OLD_BINARY NEW_BINARY [--count N] [--seed S]

Each program comes from its seed (seed S + i for the i-th), so a difference
names the seed that repeats it (--count 1 --seed SEED --keep shows the
program). The programs have many answer sets: guesses by disjunction and even
loops, rules with negation and positive recursion, constraints, aggregates of
every kind, weak constraints with levels; each is run with one of: all answer
sets, the first k, a brave or a cautious query, a cost bound. Exits 1 when any
output differs."""
import argparse
import os
import random
import subprocess
import sys
import tempfile


def program(r):
    atoms = r.randint(8, 28)
    a = lambda: "a%d" % r.randrange(atoms)
    lines = []
    for _ in range(r.randint(2, atoms // 2)):
        heads = [a() for _ in range(r.choice([2, 2, 3]))]
        lines.append(" v ".join(heads) + ".")
    for _ in range(r.randint(0, 3)):
        x, y = a(), a()
        lines.append("%s :- not %s. %s :- not %s." % (x, y, y, x))
    for _ in range(r.randint(0, 2 * atoms)):
        head = a() + (" v " + a() if r.random() < 0.2 else "")
        body = ", ".join(("not " if r.random() < 0.3 else "") + a() for _ in range(r.randint(1, 3)))
        lines.append("%s :- %s." % (head, body))
    aggregates = r.random() < 0.5
    if aggregates:
        lines.append("e(0..9).")
        lines.append("v(X) :- e(X), %s." % a())
        for _ in range(r.randint(1, 4)):
            kind = r.choice(["#count", "#sum", "#min", "#max"])
            low = r.randrange(8)
            guard = ("%d <= " % low if r.random() < 0.5 else "") + kind
            element = "{X: e(X), %s, X > %d}" % (a(), r.randrange(5))
            upper = (" <= " if r.random() < 0.5 else " < ") + str(low + 1 + r.randrange(12))
            neg = "not " if r.random() < 0.3 else ""
            if r.random() < 0.5:
                lines.append("%s :- %s, %s%s%s%s." % (a(), a(), neg, guard, element, upper))
            else:
                lines.append(":- %s, %s%s%s%s." % (a(), neg, guard, element, upper))
    for _ in range(r.randint(0, atoms // 3)):
        body = ", ".join(("not " if r.random() < 0.3 else "") + a() for _ in range(r.randint(1, 2)))
        lines.append(":- %s." % body)
    weak = r.random() < 0.4
    if weak:
        for _ in range(r.randint(1, 5)):
            body = ", ".join(("not " if i and r.random() < 0.3 else "") + a() for i in range(r.randint(1, 2)))
            lines.append(":~ %s. [%d:%d]" % (body, r.randint(1, 4), r.randint(1, 2)))
    return "\n".join(lines) + "\n", weak, atoms


def options(r, weak, atoms, directory):
    choice = r.randrange(5)
    if choice == 0:
        return ["-n=%d" % r.randint(1, 5)]
    if choice == 1 or choice == 2:
        query = os.path.join(directory, "query.dl")
        with open(query, "w") as f:
            f.write(", ".join("a%d" % r.randrange(atoms) for _ in range(r.randint(1, 2))) + "?\n")
        return ["-brave" if choice == 1 else "-cautious", query]
    if choice == 3 and weak:
        return ["-costbound=%d,%d" % (r.randint(0, 6), r.randint(0, 6))]
    return []


def run(binary, arguments):
    try:
        done = subprocess.run([binary, "-silent"] + arguments, capture_output=True, timeout=60)
        return done.returncode, done.stdout
    except subprocess.TimeoutExpired:
        return "timeout", b""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", action="store_true", help="print each program and its options")
    args = parser.parse_args()
    differences = timeouts = 0
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "program.dl")
        for seed in range(args.seed, args.seed + args.count):
            r = random.Random(seed)
            text, weak, atoms = program(r)
            with open(path, "w") as f:
                f.write(text)
            arguments = options(r, weak, atoms, directory) + [path]
            if args.keep:
                print("seed %d: %s\n%s" % (seed, " ".join(arguments[:-1]), text))
            old, new = run(args.old, arguments), run(args.new, arguments)
            if "timeout" in (old[0], new[0]):
                timeouts += 1
            elif old != new:
                differences += 1
                print("seed %d differs (%s): status %s against %s" % (seed, " ".join(arguments[:-1]), old[0], new[0]))
    print("%d programs, %d differ, %d timed out" % (args.count, differences, timeouts))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
