#!/usr/bin/python3
"""Writes the notices of the third-party code a Qt build holds: every component Qt's own
attribution files (qt_attribution.json) name whose files went into the build, as the build's
dependency log records them, with its licence text.

Usage: notices.py QTBASE_SOURCE NINJA_BUILD_DIR OUT_DIR
"""
import json
import os
import subprocess
import sys

src, build, out = (os.path.realpath(p) for p in sys.argv[1:4])

# Every file that went into the build: the sources and the headers they included.
deps = subprocess.run(['ninja', '-C', build, '-t', 'deps'], check=True,
                      capture_output=True, text=True).stdout
used = set()
for line in deps.splitlines():
    if line.startswith('    '):
        used.add(os.path.realpath(os.path.join(build, line.strip())))
inputs = subprocess.run(['ninja', '-C', build, '-t', 'inputs', 'all'], check=True,
                        capture_output=True, text=True).stdout
used.update(os.path.realpath(os.path.join(build, p)) for p in inputs.split())
if not any(p.startswith(src + '/src/corelib/') for p in used):
    sys.exit(f'{build}: its dependency log names no file of Qt Core')


def in_build(path):
    return path in used or any(p.startswith(path + '/') for p in used)


def entries(path):
    with open(path, encoding='utf-8') as f:
        # Qt's attribution files have line breaks inside their strings.
        data = json.loads(f.read(), strict=False)
    return data if isinstance(data, list) else [data]


os.makedirs(out, exist_ok=True)
found = []
for root, dirs, files in os.walk(os.path.join(src, 'src')):
    dirs[:] = sorted(d for d in dirs if d not in ('tests', 'examples'))
    if 'qt_attribution.json' not in files:
        continue
    for entry in entries(os.path.join(root, 'qt_attribution.json')):
        base = os.path.join(root, entry.get('Path', '.'))
        paths = [os.path.realpath(os.path.join(base, f)) for f in entry.get('Files', '').split()]
        if not any(in_build(p) for p in paths or [os.path.realpath(base)]):
            continue
        texts = []
        for name in entry.get('LicenseFile', '').split():
            with open(os.path.join(root, name), encoding='utf-8', errors='replace') as f:
                texts.append(f.read().strip())
        head = [entry['Name']]
        for key in ('Version', 'Homepage', 'License', 'Copyright'):
            if entry.get(key):
                head.append(f'{key}: {entry[key]}')
        name = entry['Id'] + '.txt'
        with open(os.path.join(out, name), 'w', encoding='utf-8', newline='\r\n') as f:
            f.write('\n'.join(head) + '\n\n' + '\n\n'.join(texts) + '\n')
        found.append(f"{name}: {entry['Name']} ({entry.get('LicenseId', entry.get('License', ''))})")

if not found:
    sys.exit('no third-party component found in the build')
print('\n'.join(sorted(found)))
