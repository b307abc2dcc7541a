#!/usr/bin/env python3
# Builds the brellog.logging collection as ansible-galaxy would publish it and checks
# the artefact: the metadata that Galaxy shows (licence file, repository, authors,
# description, tags, the Ansible it needs), the files an installation needs, and none
# of what a test run leaves in the tree.
# SPDX-License-Identifier: MIT
"""usage: check_build.py"""
import json
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
COLLECTION = os.path.normpath(os.path.join(HERE, '..', '..', 'contrib', 'ansible', 'ansible_collections',
                                           'brellog', 'logging'))
NEEDED = ['LICENSE', 'README.md', 'CHANGELOG.md', 'meta/runtime.yml', 'plugins/modules/kylogcfg.py',
          'plugins/modules/kylogcfg_info.py', 'plugins/module_utils/tool.py',
          'plugins/module_utils/settings.py', 'plugins/module_utils/state_document.py',
          'plugins/doc_fragments/tool.py']
LEFT_BY_TESTS = ('tests/output', 'tests/integration/inventory', 'tests/integration/integration_config.yml',
                 '.gitignore')


def problems_of(archive):
    with tarfile.open(archive) as tar:
        manifest = json.load(tar.extractfile('MANIFEST.json'))['collection_info']
        names = [name[2:] if name.startswith('./') else name for name in tar.getnames()]
        license_text = tar.extractfile('LICENSE').read().decode() if 'LICENSE' in names else ''
    problems = []
    if manifest.get('license_file') != 'LICENSE' or 'MIT License' not in license_text:
        problems.append('the licence is not the MIT LICENSE file: %r' % manifest.get('license_file'))
    for field in ('repository', 'authors', 'description', 'tags', 'readme'):
        if not manifest.get(field):
            problems.append('MANIFEST.json has no %s' % field)
    problems += ['%s is missing' % name for name in NEEDED if name not in names]
    problems += ['%s is in the build' % name for name in names
                 if name.startswith(LEFT_BY_TESTS) or '__pycache__' in name]
    return problems


def main():
    work = tempfile.mkdtemp(prefix='kylog-galaxy.')
    try:
        # Leftovers of a test run must not reach the build, so make some.
        planted = os.path.join(COLLECTION, 'tests', 'output', 'planted.txt')
        os.makedirs(os.path.dirname(planted), exist_ok=True)
        with open(planted, 'w') as handle:
            handle.write('left by a test run\n')
        try:
            subprocess.run(['ansible-galaxy', 'collection', 'build', '--output-path', work, COLLECTION],
                           check=True, stdout=subprocess.DEVNULL)
        finally:
            os.unlink(planted)
        archives = [name for name in os.listdir(work) if name.endswith('.tar.gz')]
        problems = problems_of(os.path.join(work, archives[0]))
    finally:
        shutil.rmtree(work)
    for problem in problems:
        print('collection build: ' + problem, file=sys.stderr)
    print('collection build: %s' % ('FAIL' if problems else 'ok'))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
