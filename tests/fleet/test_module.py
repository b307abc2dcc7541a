#!/usr/bin/env python3
# Cases of the brellog.logging.kylogcfg module run on its own against the real tool,
# one fresh store each: how it words typed values, when a removal is no change, and
# how it fails. The fleet test covers the playbook side; this covers the decisions.
# SPDX-License-Identifier: MIT
"""usage: test_module.py <path to kylogcfg> [unittest options]"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE = os.path.join(HERE, '..', '..', 'contrib', 'ansible', 'ansible_collections',
                      'brellog', 'logging', 'plugins', 'modules', 'kylogcfg.py')
TOOL = None


def ansible_python():
    """The module needs Ansible's module_utils: run it with the python that runs Ansible."""
    playbook = shutil.which('ansible-playbook')
    if playbook:
        with open(playbook, 'rb') as handle:
            words = handle.readline().decode().lstrip('#!').split()
        if words and os.path.basename(words[0]) == 'env':
            words = words[1:]
        if words:
            return words[0]
    return sys.executable


class Store(object):
    """A store of its own in a folder only we can enter, with product 5 registered."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix='kylog-module.')
        self.store = os.path.join(self.root, 'store')
        self.config = os.path.join(self.root, 'billing.cfg')
        self.tool('--add', '--prodid', '5', '--names', 'billing', '--config', self.config)

    def close(self):
        shutil.rmtree(self.root)

    def environ(self):
        environ = dict(os.environ, BRELLOG_CONFIG_DIR=self.store, LC_ALL='C.UTF-8')
        environ.pop('BRELLOG_LOCK_TIMEOUT', None)
        return environ

    def tool(self, *args, check=True):
        done = subprocess.run([TOOL] + list(args), env=self.environ(), capture_output=True, text=True)
        if check and done.returncode != 0:
            raise AssertionError('kylogcfg %s: %d %s%s' % (' '.join(args), done.returncode,
                                                          done.stdout, done.stderr))
        return done

    def listing(self, *args):
        return json.loads(self.tool('--list', '--json', *args, check=False).stdout)

    def module(self, check_mode=False, **args):
        args = dict(args, binary=TOOL, config_dir=self.store,
                    _ansible_check_mode=check_mode, _ansible_diff=True)
        path = os.path.join(self.root, 'args.json')
        with open(path, 'w') as handle:
            json.dump({'ANSIBLE_MODULE_ARGS': args}, handle)
        # A German caller whose environment names another store: the module must
        # choose both the language and the store, and that store stays unmade.
        elsewhere = os.path.join(self.root, 'no-store')
        done = subprocess.run([ansible_python(), MODULE, path], capture_output=True, text=True,
                              env=dict(os.environ, BRELLOG_CONFIG_DIR=elsewhere,
                                       LC_ALL='de_DE.UTF-8', LANG='de_DE.UTF-8'))
        if os.path.exists(elsewhere):
            raise AssertionError('the module used the store of its environment')
        try:
            return json.loads(done.stdout)
        except ValueError:
            raise AssertionError('the module printed no result: %s%s' % (done.stdout, done.stderr))


def stored(doc, name):
    return doc['settings'][name]['stored']


# Typed values as YAML hands them, the tool's word for each, and another word of the
# same setting: setting the word after the typed value must be no change, and setting
# the other word must be one, or the first check proved nothing.
WORDS = [
    ('AppMsgLogging', True, 'ON', 'OFF'),
    ('AppMsgLogging', False, 'OFF', 'ON'),
    ('LogToStdout', True, 'true', 'false'),
    ('LogRecycle', False, 'false', 'true'),
    ('DebugLevel', 4, '4', '5'),
    ('NumberOfLogFiles', 3.0, '3', '4'),
]

# Removals: what the store holds first (tool arguments), the module's arguments, and
# what must follow. 'ran' says whether the module ran a change at all: removing what
# is not there must not even try, since the tool would refuse it. 'then' is a check
# of the JSON listing with those arguments, or of the store itself for None.
REMOVALS = [
    ('product not registered', [],
     dict(product='9'), dict(changed=False, ran=False)),
    ('product by its id written with a zero', [],
     dict(product='05'), dict(changed=True, then=([], lambda d: d['products'] == []))),
    ('registered product', [],
     dict(product='billing'), dict(changed=True, then=([], lambda d: d['products'] == []))),
    ('product and its file', [],
     dict(product='5', delete_file=True),
     dict(changed=True, then=(None, lambda store: not os.path.exists(store.config)))),
    ('originator without a record', [],
     dict(product='5', originator='7'), dict(changed=False, ran=False)),
    ('originator by a name it does not have', [],
     dict(product='5', originator='nobody'), dict(changed=False, ran=False)),
    ('setting not stored', [['--add', '-p', '5', '-o', '7', '-s', 'DebugLevel=2']],
     dict(product='5', originator='7', settings=['LogDirectory']),
     dict(changed=False, ran=False)),
    ('stored setting, others kept', [['--add', '-p', '5', '-o', '7', '-s', 'DebugLevel=2',
                                      '-s', 'LogDirectory=/var/log']],
     dict(product='5', originator='7', settings={'DebugLevel': None}),
     dict(changed=True, then=(['-p', '5', '-o', '7'],
                              lambda d: not stored(d, 'DebugLevel') and stored(d, 'LogDirectory')))),
    ('whole originator by its name', [['--add', '-p', '5', '-o', '7', '-s', 'OIDNames=server']],
     dict(product='5', originator='server'),
     dict(changed=True, then=(['-p', '5'], lambda d: 7 not in d['originators']))),
    ('whole default originator', [['--add', '-p', '5', '-o', 'Default', '-s', 'DebugLevel=1']],
     dict(product='5', originator='Default'),
     dict(changed=True, then=(['-p', '5'], lambda d: 112 not in d['originators']))),
    ('whole log set', [['--add', '-p', '5', '-g', 'audit', '-s', 'FileName=a.log']],
     dict(product='5', logset='audit'),
     dict(changed=True, then=(['-p', '5'], lambda d: 'audit' not in d['logSets']))),
    ('log set without a record', [],
     dict(product='5', logset='audit', settings=['FileName']), dict(changed=False, ran=False)),
    ('host-wide setting not set', [['--add', '-s', 'JVMPath=/opt/java']],
     dict(settings=['LoggingTools.L10nResourceDir']), dict(changed=False, ran=False)),
    ('every host-wide setting', [['--add', '-s', 'JVMPath=/opt/java',
                                  '-s', 'LoggingTools.L10nResourceDir=/opt/l10n']],
     dict(), dict(changed=True, then=([], lambda d: not any(
         v['stored'] for v in d['hostWide'].values())))),
    ('misspelt setting goes to the tool, which refuses it',
     [['--add', '-p', '5', '-o', '7', '-s', 'DebugLevel=2']],
     dict(product='5', originator='7', settings=['DebugLevl']), dict(failed=True)),
]

# Requests the tool refuses: the module fails with the tool's message and status.
REFUSALS = [
    ('value out of range', dict(product='5', originator='7', settings={'DebugLevel': 9})),
    ('product not registered', dict(product='6', originator='7', settings={'DebugLevel': 1})),
    ('setting of no originator', dict(product='5', originator='7', settings={'FileName': 'x'})),
    ('host-wide setting not known', dict(settings={'JavaPath': '/opt/java'})),
]


class ModuleCase(unittest.TestCase):
    def fresh(self):
        store = Store()
        self.addCleanup(store.close)
        return store


class Words(ModuleCase):
    def test_typed_values_become_the_tools_words(self):
        store = self.fresh()
        for row, (name, typed, word, other) in enumerate(WORDS):
            # An originator each, so that no row starts from the value another left.
            target = dict(product='5', originator=str(10 + row))
            with self.subTest(setting=name, value=typed):
                self.assertTrue(store.module(settings={name: typed}, **target)['changed'])
                self.assertFalse(store.module(settings={name: word}, **target)['changed'])
                self.assertTrue(store.module(settings={name: other}, **target)['changed'])


class Removals(ModuleCase):
    def test_removals(self):
        for title, setup, args, expected in REMOVALS:
            with self.subTest(title):
                store = self.fresh()
                for command in setup:
                    store.tool(*command)
                result = store.module(state='absent', **args)
                if expected.get('failed'):
                    self.assertTrue(result.get('failed'), result)
                    self.assertNotEqual(result.get('rc'), 0, result)
                    self.assertNotIn('+++ ', result['msg'])
                    continue
                self.assertFalse(result.get('failed'), result)
                self.assertEqual(result['changed'], expected['changed'], result)
                self.assertEqual('cmd' in result, expected.get('ran', True), result)
                if 'then' in expected:
                    listing, holds = expected['then']
                    subject = store if listing is None else store.listing(*listing)
                    self.assertTrue(holds(subject), subject)
                again = store.module(state='absent', **args)
                self.assertEqual((again.get('failed', False), again['changed']), (False, False), again)


class Refusals(ModuleCase):
    def test_refusals_carry_the_tools_message_and_status(self):
        store = self.fresh()
        for title, args in REFUSALS:
            for check_mode in (False, True):
                with self.subTest(title, check_mode=check_mode):
                    result = store.module(check_mode=check_mode, **args)
                    direct = store.tool(*result['cmd'][1:], check=False)
                    self.assertTrue(result.get('failed'), result)
                    self.assertNotEqual(result['rc'], 0)
                    self.assertEqual(result['rc'], direct.returncode)
                    for line in (direct.stdout + direct.stderr).splitlines():
                        self.assertIn(line, result['msg'])


class CheckMode(ModuleCase):
    def test_check_mode_predicts_and_writes_nothing(self):
        store = self.fresh()
        target = dict(product='5', logset='audit', settings={'FileName': 'audit.log'})
        before = store.listing('-p', '5')
        preview = store.module(check_mode=True, **target)
        self.assertTrue(preview['changed'], preview)
        added = [line for line in preview['diff']['prepared'].splitlines()
                 if line.startswith('+') and not line.startswith('+++')]
        self.assertTrue(any('audit.log' in line for line in added), preview['diff'])
        self.assertEqual(store.listing('-p', '5'), before)
        real = store.module(**target)
        self.assertEqual(real['diff'], preview['diff'])
        self.assertFalse(store.module(check_mode=True, **target)['changed'])


if __name__ == '__main__':
    if len(sys.argv) < 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit(__doc__)
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main()
