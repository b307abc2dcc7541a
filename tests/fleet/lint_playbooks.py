#!/usr/bin/env python3
# Runs ansible-lint on every playbook an administrator reads or copies: the modules'
# EXAMPLES, the YAML plays and task lists of the README and of the collection's
# README, and the fleet test's playbook with its role. Examples and README blocks are written into
# a scratch folder as playbooks first, each under the name of its source.
# SPDX-License-Identifier: MIT
"""usage: lint_playbooks.py [ansible-lint options]"""
import ast
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    import yaml
except ImportError:
    # Another python comes first on PATH: run again with the one Ansible runs with.
    PYTHON = open(shutil.which('ansible-lint'), 'rb').readline().decode().lstrip('#!').split()[-1]
    if os.path.realpath(PYTHON) == os.path.realpath(sys.executable):
        raise
    os.execv(PYTHON, [PYTHON] + sys.argv)

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, '..', '..'))
COLLECTIONS = os.path.join(REPO, 'contrib', 'ansible')
COLLECTION = os.path.join(COLLECTIONS, 'ansible_collections', 'brellog', 'logging')
READMES = {'project': os.path.join(REPO, 'README.md'), 'collection': os.path.join(COLLECTION, 'README.md')}
PLAYBOOKS = [os.path.join(HERE, 'site.yml')]
ROLES = os.path.join(HERE, 'roles')


def module_examples():
    """(name, YAML text) of each module's EXAMPLES."""
    folder = os.path.join(COLLECTION, 'plugins', 'modules')
    for name in sorted(os.listdir(folder)):
        if not name.endswith('.py'):
            continue
        with open(os.path.join(folder, name), encoding='utf-8') as handle:
            tree = ast.parse(handle.read())
        for node in tree.body:
            if isinstance(node, ast.Assign) and getattr(node.targets[0], 'id', '') == 'EXAMPLES':
                yield 'examples-%s' % name[:-3], node.value.value


def readme_blocks():
    """(name, YAML text) of each ```yaml block of the READMEs."""
    for which, path in sorted(READMES.items()):
        with open(path, encoding='utf-8') as handle:
            text = handle.read()
        for number, block in enumerate(re.findall(r'^```yaml\n(.*?)^```', text, re.M | re.S), 1):
            yield 'readme-%s-%d' % (which, number), block


def as_playbook(name, text):
    """A playbook of the block: a list of plays as it is, a list of tasks in one play."""
    content = yaml.safe_load(text)
    if not isinstance(content, list) or not content:
        raise SystemExit('%s: not a list of plays or tasks' % name)
    if all('hosts' in entry for entry in content):
        return text
    indented = ''.join('    ' + line if line.strip() else line for line in text.splitlines(True))
    return '---\n- name: Tasks of %s\n  hosts: all\n  tasks:\n%s' % (name, indented)


def main():
    work = tempfile.mkdtemp(prefix='kylog-lint.')
    try:
        paths = []
        for name, text in list(module_examples()) + list(readme_blocks()):
            path = os.path.join(work, name + '.yml')
            with open(path, 'w', encoding='utf-8') as handle:
                handle.write(as_playbook(name, text))
            paths.append(path)
        for playbook in PLAYBOOKS:
            paths.append(os.path.join(work, 'fleet-' + os.path.basename(playbook)))
            shutil.copy(playbook, paths[-1])
        # The fleet's playbook finds its role beside it, and the role is linted as one.
        shutil.copytree(ROLES, os.path.join(work, 'roles'))
        paths += [os.path.join(work, 'roles', name) for name in sorted(os.listdir(ROLES))]
        environ = dict(os.environ, ANSIBLE_COLLECTIONS_PATH=COLLECTIONS,
                       ANSIBLE_COLLECTIONS_SCAN_SYS_PATH='False', HOME=work)
        print('ansible-lint: %s' % ', '.join(os.path.basename(path) for path in paths))
        return subprocess.call(['ansible-lint', '--offline', '--nocolor'] + sys.argv[1:] + paths,
                               cwd=work, env=environ)
    finally:
        shutil.rmtree(work)


if __name__ == '__main__':
    sys.exit(main())
