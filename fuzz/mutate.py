#!/usr/bin/env python3
"""fuzz/mutate.py: the whole binary on broken input.

Each seed picks an end-to-end case (tests/e2e/*/*.case), changes a few tokens of
one of its input files (program, plan, diagnosis or SQL file) or of its standard
input (the answers of an interactive plan, a program read from it), now and then adds
options (the hidden ones too), and runs the binary on it in a scratch directory. Whatever
the input, the run must end with a status of its own: a run killed by a signal, one with a
sanitizer report (status 86) or an internal error (status 99) is reported
with its seed, case, arguments and the end of its standard error, and its
directory is kept. A run still going after the time limit, or killed from
outside (SIGKILL: out of memory), is reported as slow; it fails the check, and
its directory is kept, only under --fail-slow (a changed program may be
legitimately large). The same seed always makes the same run.

As in the other tests over random inputs, VELTRA_DIFFERENTIAL_PROGRAMS=N (1 to
10000000) replaces the count, and VELTRA_DIFFERENTIAL_ROUND=R (1 to 4000)
starts the seeds at 1 + R million unless --first is given; other values are
ignored.

    fuzz/mutate.py --binary build-sanitize/veltra --first 1 --count 200
"""
import argparse
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STDIN = '(standard input)'  # the name of standard input among the inputs a seed may change

# Tokens a change may insert: the language's punctuation and keywords, and
# numbers at the limits of the integer range.
INSERTS = ['(', ')', ',', '.', ':-', 'not ', ' v ', '#count{', '#sum{', '#min{', '#max{', '#times{', '}', '{',
           '[', ']', ':~', '?', '-', '"', '%', '|', ':', ';', '..', '<=', '!=', '=', 'X', '_', '#int',
           '#maxint', '0', '2147483647', '-2147483648', '99999999999']
NUMBERS = ['0', '1', '-1', '7', '1000000', '2147483647', '2147483648', '-2147483648', '9223372036854775808']
OPTIONS = ['-n=0', '-n=1', '-n=2', '-n=5', '-N=0', '-N=3', '-OGo0', '-OGo1', '-OGo2', '-OGp-', '-OGs-',
           '-OH-', '-OM-', '-OMS', '-OMm=3', '-OPf-', '-OR-', '-ORb-', '-ORdr-', '-ORp-', '-OS', '-O0',
           '-brave', '-cautious', '-costbound=1,1', '-costbound=-1,2', '-costbound=_,0', '-costbound=',
           '-det', '-facts', '-nofacts', '-filter=p', '-filter=a,b', '-pfilter=p', '-instantiate',
           '-silent', '-stats', '-stats-grounding', '-wctrace', '-satlike']
# The hidden options away from their defaults (docs/design.md), drawn after the
# listed ones so that a seed draws those as before.
HIDDEN = ['--backjumping=0', '--oracle=0', '--oracleeverywhere=1', '--reuselookaheads=0', '--verifyreuse=1',
          '--verifyreuse=2', '--unfoundedreasons=0', '--nogoods=0', '--lookaheadreasons=0', '--lookaheadreasons=1',
          '--gusincremental=0', '--guscrosscheck=1', '--reusetrail=0', '--decideafter=-1', '--decideafter=1']


def read_cases():
    """Every case of every case file: its arguments, files and standard input."""
    cases = []
    for directory in sorted(os.listdir(os.path.join(ROOT, 'tests', 'e2e'))):
        folder = os.path.join(ROOT, 'tests', 'e2e', directory)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if name.endswith('.case'):
                cases.extend(read_case_file(os.path.join(folder, name)))
    return [c for c in cases if c['files'] or c['stdin'] is not None]


def read_case_file(path):
    def fresh():
        return {'args': None, 'files': {}, 'stdin': None}

    def content(relative):
        with open(os.path.join(ROOT, relative), encoding='utf-8', errors='replace') as f:
            return f.read()

    shared, own = fresh(), []
    target, section = shared, None
    with open(path, encoding='utf-8', errors='replace') as f:
        lines = f.read().split('\n')
    for line in lines:
        if line.startswith('=== '):
            target, section = fresh(), None
            own.append(target)
        elif line.startswith('--- '):
            header = line[4:]
            from_file = re.fullmatch(r'(file \S+|stdin) < (\S+)', header)
            section = None
            if from_file:
                kind, source = from_file.groups()
                if kind == 'stdin':
                    target['stdin'] = content(source)
                else:
                    target['files'][kind[5:]] = content(source)
            elif header == 'args':
                target['args'], section = [], 'args'
            elif header == 'stdin':
                target['stdin'], section = [], 'stdin'
            elif header.startswith('file '):
                section = ('file', header[5:])
                target['files'][section[1]] = []
        elif section == 'args':
            target['args'].append(line)
        elif section == 'stdin':
            target['stdin'].append(line)
        elif section:
            target['files'][section[1]].append(line)
    cases = []
    for case in own or [shared]:
        files = dict(shared['files'])
        files.update(case['files'])
        args = case['args'] if case['args'] is not None else shared['args']
        stdin = case['stdin'] if case['stdin'] is not None else shared['stdin']
        words = []
        for line in args or []:
            if not line.startswith('#'):
                words += shlex.split(line)
        cases.append({
            'path': os.path.relpath(path, ROOT),
            'args': words,
            'files': {k: v if isinstance(v, str) else '\n'.join(v) for k, v in files.items()},
            'stdin': stdin if stdin is None or isinstance(stdin, str) else '\n'.join(stdin),
        })
    return cases


def mutate(text, rng):
    """One to four changes of tokens: deleted, copied, replaced, swapped, a span cut."""
    tokens = re.findall(r'[A-Za-z_][A-Za-z0-9_]*|\d+|\s+|.', text)
    pool = list(tokens) or ['a']
    for _ in range(rng.randint(1, 4)):
        i = rng.randrange(len(tokens) + 1)
        kind = rng.randrange(8)
        if kind == 1 or not tokens:
            tokens.insert(i, rng.choice(pool))
        elif kind == 4:
            tokens.insert(i, rng.choice(INSERTS))
        else:
            i = min(i, len(tokens) - 1)
            j = rng.randrange(len(tokens))
            if kind == 0:
                del tokens[i]
            elif kind == 2:
                tokens[i] = rng.choice(pool)
            elif kind == 3:
                tokens.insert(i, tokens[i])
            elif kind == 5:
                tokens[i], tokens[j] = tokens[j], tokens[i]
            elif kind == 6:
                tokens[i] = rng.choice(NUMBERS)
            else:
                del tokens[min(i, j):max(i, j)]
    return ''.join(tokens)


def run_seed(seed, cases, binary, seconds, keep_slow):
    """The run of one seed: (None, None) when it ended by itself, else what went
    wrong and the report."""
    rng = random.Random(seed)
    case = rng.choice(cases)
    files = dict(case['files'])
    stdin = case['stdin']
    # Standard input comes last, so that a case without it draws as before.
    changed = rng.choice(sorted(files) + ([STDIN] if stdin is not None else []))
    if changed == STDIN:
        stdin = mutate(stdin, rng)
        files['stdin.txt'] = stdin  # kept with the directory; the run reads it from a pipe
    else:
        files[changed] = mutate(files[changed], rng)
    options = rng.sample(OPTIONS, rng.randint(1, 3)) if rng.random() < 0.5 else []
    if rng.random() < 0.25:
        options += rng.sample(HIDDEN, rng.randint(1, 3))
    args = options + case['args']
    scratch = tempfile.mkdtemp(prefix='veltra-mutate-')
    for name, text in files.items():
        path = os.path.join(scratch, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
    env = dict(os.environ, ASAN_OPTIONS='exitcode=86', UBSAN_OPTIONS='halt_on_error=1:exitcode=86')
    try:
        run = subprocess.run([binary] + args, cwd=scratch, input=(stdin or '').encode(),
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=seconds, env=env)
        stderr = run.stderr.decode(errors='replace')
        if run.returncode == -9:
            verdict = 'slow'  # killed from outside: the system ran out of memory
        elif run.returncode < 0:
            verdict = 'killed by signal %d' % -run.returncode
        elif run.returncode == 86:
            verdict = 'sanitizer report'
        elif run.returncode == 99 or 'internal error' in stderr.lower():
            verdict = 'internal error'
        else:
            verdict = None
    except subprocess.TimeoutExpired:
        verdict, stderr = 'slow', ''
    if verdict is None or (verdict == 'slow' and not keep_slow):
        shutil.rmtree(scratch)
        scratch = 'not kept'
    if verdict is None:
        return None, None
    return verdict, '%s: seed %d, %s, changed %s, args %s; directory %s\n%s' % (
        verdict, seed, case['path'], changed, ' '.join(args), scratch, stderr[-1500:])


def environment_count(name, most):
    """The number in the environment variable, 0 when unset or not 0 to most."""
    text = os.environ.get(name, '')
    return int(text) if text.isdigit() and int(text) <= most else 0


def main():
    parser = argparse.ArgumentParser(description='Runs the binary on changed inputs of the end-to-end cases.')
    parser.add_argument('--binary', required=True)
    parser.add_argument('--first', type=int, help='first seed (default 1, or the round\'s first)')
    parser.add_argument('--count', type=int, default=200, help='number of seeds')
    parser.add_argument('--seconds', type=float, default=20, help='time limit of one run')
    parser.add_argument('--fail-slow', action='store_true', help='a run over the time limit fails the check')
    options = parser.parse_args()
    if options.first is None:
        options.first = 1 + environment_count('VELTRA_DIFFERENTIAL_ROUND', 4000) * 1000000
    options.count = environment_count('VELTRA_DIFFERENTIAL_PROGRAMS', 10000000) or options.count
    binary = os.path.abspath(options.binary)
    cases = read_cases()
    failures = slow = 0
    for seed in range(options.first, options.first + options.count):
        verdict, report = run_seed(seed, cases, binary, options.seconds, options.fail_slow)
        if verdict is None:
            continue
        print(report, flush=True)
        if verdict == 'slow':
            slow += 1
            if not options.fail_slow:
                continue
        failures += 1
    print('fuzz/mutate.py: seeds %d to %d over %d cases: %d failed, %d slow' % (
        options.first, options.first + options.count - 1, len(cases), failures, slow))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
