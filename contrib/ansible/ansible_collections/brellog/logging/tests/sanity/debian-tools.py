#!/usr/bin/env python
# Runs ansible-test with the sanity environments given Debian's tools: each virtual
# environment that a sanity test asks for is created with the system's packages
# (pylint, pycodestyle, yamllint, python3-voluptuous, PyYAML, Jinja2) and nothing is
# downloaded, where ansible-test would install pinned versions from the Python package
# index, which a machine without that index cannot reach. The environments live in a
# scratch home of their own, so that none made by pip is ever reused.
# SPDX-License-Identifier: MIT
"""usage: debian-tools.py sanity [ansible-test sanity options]

Run it from the collection's folder, as ansible-test itself."""
from __future__ import absolute_import, division, print_function
__metaclass__ = type

import os
import shutil
import sys
import tempfile


def ansible_test_python():
    """The interpreter that ansible-test is installed for, from its first line."""
    program = shutil.which('ansible-test')
    if program is None:
        sys.exit('ansible-test is not installed')
    with open(program, 'rb') as handle:
        words = handle.readline().decode().lstrip('#!').split()
    return words[-1] if words and os.path.basename(words[0]) != 'env' or len(words) < 2 else words[1]


def real_interpreters(path):
    """PATH without pyenv's shims, which answer for every version pyenv knows of and
    fail for those not selected, and with the folders of pyenv's installed versions
    after the system's, so that each sanity test runs on every Python that is here and
    the system's own comes first."""
    folders = [folder for folder in path.split(os.pathsep) if not folder.rstrip('/').endswith('/shims')]
    root = os.environ.get('PYENV_ROOT', os.path.expanduser('~/.pyenv'))
    versions = os.path.join(root, 'versions')
    if os.path.isdir(versions):
        folders += [os.path.join(versions, name, 'bin') for name in sorted(os.listdir(versions))]
    return os.pathsep.join(folders)


def main():
    if len(sys.argv) < 2 or sys.argv[1] != 'sanity':
        sys.exit(__doc__)
    try:
        import ansible_test  # pylint: disable=unused-import,import-outside-toplevel
    except ImportError:
        # Another python comes first on PATH: run again with ansible-test's own.
        python = ansible_test_python()
        if os.path.realpath(python) == os.path.realpath(sys.executable):
            sys.exit('ansible-test cannot be imported by %s' % sys.executable)
        os.execv(python, [python] + sys.argv)
    # pylint: disable=import-outside-toplevel
    from ansible_test._internal import main as ansible_test
    from ansible_test._internal import venv
    from ansible_test._internal.commands import sanity
    from ansible_test._internal.util import display

    def with_system_packages(args, python, path, system_site_packages=False, pip=False):
        del system_site_packages  # always: the tools are the system's
        return venv.create_virtual_environment(args, python, path, system_site_packages=True, pip=pip)

    def without_downloads(args, python, commands, connection):
        del args, commands, connection
        display.info('Requirements of %s taken from the system, not installed' % python.path, verbosity=1)

    sanity.create_virtual_environment = with_system_packages
    sanity.run_pip = without_downloads
    os.environ['PATH'] = real_interpreters(os.environ.get('PATH', ''))
    home = tempfile.mkdtemp(prefix='sanity-home.')
    os.environ['HOME'] = home
    try:
        ansible_test()
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == '__main__':
    main()
