#!/usr/bin/env bash
# Fails when a writable datum of the program libraries is not named in the
# list of the process-wide state that is left in DESIGN-NOTES.md: every object symbol
# of the sections .data, .bss, .tdata and .tbss (and their subsections,
# relocated data included, read-only-after-relocation data not) of the
# static libraries a build made outside tests/, bench/, fuzz/ and plugins/.
# The list names a datum by its own name, by a qualified name, or by the
# function whose local static it is. Usage: check-globals.sh [BUILD]
# (default: build-test).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build-test}"
exec python3 - "$top/DESIGN-NOTES.md" "$build" <<'PYTHON'
import os, re, subprocess, sys

readme, build = sys.argv[1], sys.argv[2]

# The list: from its lead-in to the end of its items.
lines = open(readme, encoding='utf-8').read().split('\n')
start = next((i for i, l in enumerate(lines) if l.startswith('Mutable process-wide state that is left')), None)
if start is None:
    sys.exit('check-globals: DESIGN-NOTES.md has no list "Mutable process-wide state that is left"')
listed, inList = [], False
for line in lines[start:]:
    if line.startswith('- '):
        inList = True
    elif inList and line and not line.startswith('  '):
        break
    listed.append(line)
names = set()
for token in re.findall(r'`([^`]+)`', ' '.join(listed)):
    names.add(token)
    names.add(token.replace('()', ''))

libraries = []
for folder, dirs, files in os.walk(build):
    relative = os.path.relpath(folder, build).split(os.sep)
    if relative[0] in ('tests', 'bench', 'fuzz', 'plugins', '_deps', 'run'):
        dirs[:] = []
        continue
    libraries += [os.path.join(folder, f) for f in files if f.endswith('.a')]
if not libraries:
    sys.exit('check-globals: no program libraries in ' + build + ' (build it first)')

writable = re.compile(r'^\.(data|bss|tdata|tbss)(\.|$)')
# value, flags (seven columns), section, size, name
symbol = re.compile(r'^[0-9a-f]+ (.{7}) (\S+)\s+[0-9a-f]+\s+(.*)$')
member = re.compile(r'^(\S+):\s+file format')


def normal(name):
    """The demangled name without visibility, anonymous namespaces and
    parameter lists: vado::mappedLength()::page."""
    name = re.sub(r'^\.(hidden|protected|internal) ', '', name)
    name = name.replace('(anonymous namespace)::', '')
    name = re.sub(r'\[abi:[^]]*\]', '', name)
    out, depth = '', 0
    for c in name:
        if c == '(':
            if depth == 0:
                out += '()'
            depth += 1
        elif c == ')':
            depth -= 1
        elif depth == 0:
            out += c
    return out


def given(name):
    """Whether the list gives the datum: by a trailing part of its
    qualified name, or by (a trailing part of) the function it is local to."""
    def named(part):
        return part in names or part.replace('()', '') in names

    parts = name.split('::')
    for i in range(len(parts)):
        if named('::'.join(parts[i:])):
            return True
        for k in range(i + 1, len(parts)):
            if parts[k - 1].endswith('()') and named('::'.join(parts[i:k])):
                return True
    return False


missing = []
for library in sorted(libraries):
    dump = subprocess.run(['objdump', '-t', '-C', library], check=True, capture_output=True, text=True).stdout
    obj = library
    for line in dump.split('\n'):
        m = member.match(line)
        if m:
            obj = library + '(' + m.group(1) + ')'
            continue
        m = symbol.match(line)
        if not m:
            continue
        flags, section, name = m.groups()
        if not writable.match(section) or section.startswith('.data.rel.ro') or 'd' in flags:
            continue
        tls = section.startswith('.t')
        if 'O' not in flags and not tls:
            continue
        name = normal(name)
        # What the compiler adds: guards of local statics and thread-locals,
        # the exception personality's references, sanitizer bookkeeping.
        if name.startswith('guard variable for ') or name == '__tls_guard' or name.startswith('DW.ref.'):
            continue
        if re.match(r'^_*(asan|ubsan|odr_asan|sancov)', name) or name.startswith('.L'):
            continue
        if not given(name):
            missing.append((name, obj))

for name, obj in missing:
    print(f'check-globals: writable datum "{name}" of {os.path.relpath(obj, build)} is not in the list of DESIGN-NOTES.md '
          '"Mutable process-wide state that is left"', file=sys.stderr)
if missing:
    sys.exit(1)
print(f'check-globals: every writable datum of {len(libraries)} program libraries is in the list of DESIGN-NOTES.md')
PYTHON
