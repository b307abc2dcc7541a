#!/usr/bin/env python3
# Cases of the brellog.logging modules run on their own against the real tool, one
# fresh store each: how kylogcfg words typed values and refuses wrong ones, when a
# removal is no change, how it fails (also after writing part of a change, and when the
# second command of exclusive fails), its msg, exclusive and the tool's backups,
# desired_state (one run, previews, refusals, failures before and after a write), the
# product's user's attacks (its folder swapped for a link during a backup, folder names
# with escapes), and what kylogcfg_info returns, its export too. The fleet test and the
# collection's integration targets cover the playbook side; this covers the decisions.
# SPDX-License-Identifier: MIT
"""usage: test_module.py <path to kylogcfg> [unittest options]"""
import difflib
import fcntl
import json
import os
import stat
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
COLLECTIONS = os.path.normpath(os.path.join(HERE, '..', '..', 'contrib', 'ansible'))
MODULES = os.path.join(COLLECTIONS, 'ansible_collections', 'brellog', 'logging', 'plugins', 'modules')
TOOL = None
# The user nobody, as whom the attacker's part runs.
NOBODY = 65534


def as_nobody(command):
    subprocess.run(['setpriv', '--reuid=%d' % NOBODY, '--regid=%d' % NOBODY, '--clear-groups',
                    'sh', '-c', command], check=True)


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

    def files(self):
        """Every file of the store and the product's file, with its contents."""
        found = {}
        for folder, _, names in os.walk(self.root):
            for name in names:
                if name not in ('args.json', 'runs.log', 'kylogcfg-wrapper'):
                    with open(os.path.join(folder, name), 'rb') as handle:
                        found[os.path.relpath(os.path.join(folder, name), self.root)] = handle.read()
        return found

    def stamps(self):
        """Every file with its contents, inode and modification time: a file rewritten
        with the same bytes shows as well."""
        found = {}
        for name, content in self.files().items():
            info = os.stat(os.path.join(self.root, name))
            found[name] = (content, info.st_ino, info.st_mtime_ns)
        return found

    def listing(self, *args):
        return json.loads(self.tool('--list', '--json', *args, check=False).stdout)

    def export(self):
        return json.loads(self.tool('--export').stdout)

    def wrapper(self, after='', before=''):
        """A kylogcfg of the store's own that writes each command's arguments to a log,
        one line each, runs the shell text before, the real tool, then the shell text
        after (both with the arguments in "$@"), and exits with the tool's status."""
        path = os.path.join(self.root, 'kylogcfg-wrapper')
        self.runs = os.path.join(self.root, 'runs.log')
        with open(path, 'w') as handle:
            handle.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> %s\n%s\n%s "$@"\nrc=$?\n%s\nexit $rc\n'
                         % (self.runs, before, TOOL, after))
        os.chmod(path, 0o700)
        return path

    def commands(self):
        """The commands the wrapper ran, each as its arguments after the store."""
        if not os.path.exists(self.runs):
            return []
        with open(self.runs) as handle:
            return [line.split()[2:] for line in handle]

    def module(self, check_mode=False, name='kylogcfg', **args):
        args = dict(dict(binary=TOOL), config_dir=self.store,
                    _ansible_check_mode=check_mode, _ansible_diff=True, **args)
        path = os.path.join(self.root, 'args.json')
        with open(path, 'w') as handle:
            json.dump({'ANSIBLE_MODULE_ARGS': args}, handle)
        # A German caller whose environment names another store: the module must
        # choose both the language and the store, and that store stays unmade.
        elsewhere = os.path.join(self.root, 'no-store')
        done = subprocess.run([ansible_python(), os.path.join(MODULES, name + '.py'), path],
                              capture_output=True, text=True,
                              env=dict(os.environ, BRELLOG_CONFIG_DIR=elsewhere, PYTHONPATH=COLLECTIONS,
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
    ('NumberOfLogFiles', '3', '3', '4'),
    ('LogFilePermissions', '0640', '0640', '0600'),
    ('RolloverAtLocalTime', '23:30', '23:30', '23:31'),
    ('SyslogIdent', 42, '42', '43'),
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
]

# Requests the tool refuses: the module fails with the tool's message and status.
REFUSALS = [
    ('value out of range', dict(product='5', originator='7', settings={'DebugLevel': 9})),
    ('size of 0', dict(product='5', originator='7', settings={'MaxLogFileSizeKB': 0})),
    ('time of day out of range', dict(product='5', logset='audit',
                                      settings={'RolloverAtLocalTime': '24:00'})),
    ('product not registered', dict(product='6', originator='7', settings={'DebugLevel': 1})),
]

# Requests the module refuses before the tool runs, and a word its message must hold.
OWN_REFUSALS = [
    ('misspelt setting', dict(product='5', originator='7', settings={'DebugLevle': 1}), 'DebugLevle'),
    ('misspelt setting to remove', dict(product='5', originator='7', settings=['DebugLevle'],
                                        state='absent'), 'not a setting of an originator'),
    ('file name of an originator', dict(product='5', originator='7', settings={'FileName': 'x'}),
     'not a setting of an originator'),
    ('names of a log set', dict(product='5', logset='audit', settings={'OIDNames': 'x'}),
     'not a setting of a log set'),
    ('host-wide setting of an originator', dict(product='5', originator='7',
                                                settings={'JVMPath': '/opt/java'}), 'JVMPath'),
    ('record setting of the host', dict(settings={'DebugLevel': 1}), 'not a setting of the host'),
    ('host-wide setting not known', dict(settings={'JavaPath': '/opt/java'}), 'JavaPath'),
    ('unquoted octal mode', dict(product='5', originator='7', settings={'LogFilePermissions': 0o640}),
     "quoted, as in LogFilePermissions: '0640'"),
    ('unquoted time of day', dict(product='5', originator='7', settings={'RolloverAtLocalTime': 1410}),
     'must be quoted'),
    ('word for a number', dict(product='5', originator='7', settings={'DebugLevel': 'three'}),
     'whole number'),
    ('boolean for a number', dict(product='5', originator='7', settings={'NumberOfLogFiles': True}),
     'boolean'),
    ('fraction for a number', dict(product='5', originator='7', settings={'DebugLevel': 2.5}),
     'whole number'),
    ('word for a boolean', dict(product='5', originator='7', settings={'LogToStdout': 'maybe'}),
     'LogToStdout'),
    ('boolean for text', dict(product='5', originator='7', settings={'SyslogIdent': True}), 'text'),
    ('value with "="', dict(product='5', originator='7', settings={'LogDirectory': '/a=b'}), '"="'),
    ('setting without a value', dict(product='5', originator='7', settings={'DebugLevel': None}),
     'no value'),
    ('list of names to set', dict(product='5', originator='7', settings=['DebugLevel']), 'mapping'),
    ('values to remove', dict(product='5', originator='7', settings={'DebugLevel': 3},
                              state='absent'), 'list the names'),
    ('names of a removal', dict(product='5', names=['billing'], state='absent'),
     "names does not apply to a product's registration with state=absent"),
    ('config of a removal', dict(product='5', config='/x.cfg', state='absent'), 'config does not apply'),
    ('file deletion of a registration', dict(product='5', names=['b'], config='/x.cfg',
                                            delete_file=True), 'delete_file does not apply'),
    ('settings of a registration', dict(product='5', names=['b'], config='/x.cfg',
                                        settings={'DebugLevel': 1}), 'settings does not apply'),
    ('names of a record', dict(product='5', originator='7', names=['b'],
                               settings={'DebugLevel': 1}), 'names does not apply'),
    ('exclusive removal', dict(product='5', originator='7', exclusive=True, state='absent'),
     'exclusive does not apply'),
    ('exclusive for every originator', dict(product='5', originator='ALL', exclusive=True,
                                            settings={'DebugLevel': 1}), 'not ALL'),
    ('exclusive for an originator by a name it would remove',
     dict(product='5', originator='server', exclusive=True, settings={'DebugLevel': 1}), 'OIDNames'),
    ('backup of the host', dict(settings={'JVMPath': '/opt/java'}, backup=True), 'backup does not apply'),
    ('backup of a registration', dict(product='5', state='absent', backup=True), 'delete_file'),
    ('comma in a name', dict(product='6', names=['a,b'], config='/x.cfg'), 'comma'),
    ('relative config', dict(product='6', names=['reports'], config='reports.cfg'),
     "config must be an absolute path, not 'reports.cfg'"),
    ('relative config going up', dict(product='6', names=['reports'], config='../etc/reports.cfg'),
     'absolute path'),
]


class ModuleCase(unittest.TestCase):
    def fresh(self):
        store = Store()
        self.addCleanup(store.close)
        return store

    def nobody_home(self, store):
        """A folder of the user nobody's in a fresh store that nobody may reach."""
        os.chmod(store.root, 0o755)
        home = os.path.join(store.root, 'home')
        os.mkdir(home, 0o755)
        os.chown(home, NOBODY, NOBODY)
        return home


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
                self.assertFalse(result.get('failed'), result)
                self.assertEqual(result['changed'], expected['changed'], result)
                self.assertEqual('cmd' in result, expected.get('ran', True), result)
                self.assertTrue(result['msg'].startswith('Changed ' if expected['changed']
                                                         else 'No change: '), result['msg'])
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
                    # With --json the tool's messages are on standard error.
                    self.assertIn('--json', result['cmd'])
                    for line in direct.stderr.splitlines():
                        self.assertIn(line, result['msg'])

    def test_own_refusals_run_nothing_and_write_nothing(self):
        store = self.fresh()
        store.tool('--add', '-p', '5', '-o', '7', '-s', 'DebugLevel=2')
        before = store.files()
        for title, args, word in OWN_REFUSALS:
            with self.subTest(title):
                result = store.module(**args)
                self.assertTrue(result.get('failed'), result)
                self.assertIn(word, result['msg'])
                self.assertNotIn('cmd', result)
                self.assertEqual(store.files(), before)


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



def changed_lines(diff):
    """The lines a unified diff removes and adds, without its headers."""
    return [line for line in diff.splitlines()
            if line[:1] in '+-' and not line.startswith(('+++', '---'))]


class PartialFailure(ModuleCase):
    """The tool writes the values it takes and fails for the one it refuses: the task
    must fail and still say, exactly, what it changed."""

    ARGS = dict(product='5', originator='7',
                settings={'LogDirectory': '/var/log/billing', 'DebugLevel': 9})

    def test_failure_after_writing_reports_the_change_and_its_diff(self):
        store = self.fresh()
        store.tool('--add', '-p', '5', '-o', '7', '-s', 'DebugLevel=2')
        with open(store.config) as handle:
            before = handle.read()
        result = store.module(**self.ARGS)
        with open(store.config) as handle:
            after = handle.read()
        self.assertTrue(result.get('failed'), result)
        self.assertTrue(result['changed'], result)
        self.assertEqual(result['rc'], store.tool('--add', '-p', '5', '-o', '7', '-s', 'DebugLevel=9',
                                                  check=False).returncode)
        self.assertIn('DebugLevel', result['msg'])
        self.assertIn('in part', result['msg'])
        # The diff returned is the change between the two files, line for line.
        written = changed_lines(''.join(difflib.unified_diff(before.splitlines(True),
                                                             after.splitlines(True))))
        self.assertEqual(changed_lines(result['diff']['prepared']), written)
        self.assertEqual(written, ['+LogDirectory = "/var/log/billing"'])
        # Run again, only the refusal is left: the task fails and changes nothing.
        again = store.module(**self.ARGS)
        self.assertEqual((again.get('failed'), again['changed']), (True, False), again)
        self.assertNotIn('diff', again)

    def test_failure_in_check_mode_says_what_would_change_and_writes_nothing(self):
        store = self.fresh()
        store.tool('--add', '-p', '5', '-o', '7', '-s', 'DebugLevel=2')
        before = store.files()
        result = store.module(check_mode=True, **self.ARGS)
        self.assertEqual((result.get('failed'), result['changed']), (True, True), result)
        self.assertEqual(changed_lines(result['diff']['prepared']),
                         ['+LogDirectory = "/var/log/billing"'])
        self.assertEqual(store.files(), before)


class Messages(ModuleCase):
    def test_msg_says_changed_would_change_or_no_change(self):
        store = self.fresh()
        target = dict(product='billing', originator='7', settings={'DebugLevel': 3})
        what = 'the settings of originator 7 of product billing'
        for check_mode, expected in ((True, 'Would change %s.'), (False, 'Changed %s.'),
                                     (False, 'No change: %s already as requested.'),
                                     (True, 'No change: %s already as requested.')):
            with self.subTest(expected, check_mode=check_mode):
                self.assertEqual(store.module(check_mode=check_mode, **target)['msg'], expected % what)
        registered = store.module(product='6', names=['reports'], config=store.config + '.6')
        self.assertEqual(registered['msg'], 'Changed the registration of product 6.')
        # config_dir is the command's own store, ahead of the environment's.
        self.assertEqual(registered['cmd'][1:3], ['--store', store.store])
        self.assertEqual(store.module(settings={'JVMPath': '/opt/java'}, check_mode=True)['msg'],
                         'Would change the host-wide settings.')

    def test_a_preview_that_needs_an_earlier_preview_says_so(self):
        store = self.fresh()
        store.tool('--add', '-p', '5', '-o', '7', '-s', 'DebugLevel=2')
        cases = [('product not registered', dict(product='reports', originator='Default'), 'product reports'),
                 ('originator by a name not set yet', dict(product='5', originator='server'),
                  'no originator server')]
        for title, target, missing in cases:
            with self.subTest(title):
                preview = store.module(check_mode=True, settings={'DebugLevel': 1}, **target)
                self.assertTrue(preview.get('failed'), preview)
                self.assertIn(missing, preview['msg'])
                self.assertIn('ansible_check_mode', preview['msg'])
                real = store.module(settings={'DebugLevel': 1}, **target)
                self.assertTrue(real.get('failed'), real)
                self.assertNotIn('check mode', real['msg'])
        # A refusal that no earlier task could have prevented gets no such hint.
        refused = store.module(check_mode=True, product='5', originator='7', settings={'DebugLevel': 9})
        self.assertNotIn('ansible_check_mode', refused['msg'])
        # Nor does a damaged store, whose own failure the hint's lookup must not replace.
        with open(os.path.join(store.store, 'products.cfg'), 'a') as handle:
            handle.write('this line is no part of a store\n')
        direct = store.tool('--add', '-p', '5', '-o', '7', '-s', 'DebugLevel=1', '--dry-run', check=False)
        damaged = store.module(check_mode=True, product='5', originator='7', settings={'DebugLevel': 1})
        self.assertIn('--add', damaged['cmd'], damaged)
        self.assertEqual(damaged['rc'], direct.returncode)
        self.assertEqual(damaged['msg'], (direct.stdout + direct.stderr).strip())


class Exclusive(ModuleCase):
    def test_exclusive_leaves_exactly_the_settings_given(self):
        store = self.fresh()
        store.tool('--add', '-p', '5', '-o', '7', '-s', 'DebugLevel=2', '-s', 'LogToStdout=true',
                   '-s', 'OIDNames=server')
        target = dict(product='5', originator='7', settings={'DebugLevel': 4, 'LogDirectory': '/l'},
                      exclusive=True)
        before = store.files()
        preview = store.module(check_mode=True, **target)
        self.assertEqual(store.files(), before)
        self.assertTrue(preview['changed'])
        self.assertEqual(sorted(preview['removed_settings']), ['LogToStdout', 'OIDNames'])
        result = store.module(**target)
        self.assertTrue(result['changed'], result)
        self.assertEqual(sorted(result['removed_settings']), ['LogToStdout', 'OIDNames'])
        # The preview decides each step on the store as it was; the lines are the same.
        self.assertEqual(sorted(changed_lines(result['diff']['prepared'])),
                         sorted(changed_lines(preview['diff']['prepared'])))
        listing = store.listing('-p', '5', '-o', '7')['settings']
        self.assertEqual(sorted(name for name, entry in listing.items() if entry['stored']),
                         ['DebugLevel', 'LogDirectory'])
        self.assertEqual(listing['DebugLevel']['value'], '4')
        again = store.module(**target)
        self.assertEqual((again['changed'], again['removed_settings']), (False, []), again)

    def test_exclusive_whose_removal_fails_still_reports_what_the_setting_wrote(self):
        # The registry is damaged right after the first command, so the removal that
        # exclusive needs next fails: the task fails, and the change made stays its own.
        store = self.fresh()
        store.tool('--add', '-p', '5', '-o', '7', '-s', 'DebugLevel=2', '-s', 'LogToStdout=true')
        with open(store.config) as handle:
            before = handle.read()
        binary = store.wrapper(after='case " $* " in *" --add "*) echo "this line is no part of a store" '
                                     '>> %s;; esac' % os.path.join(store.store, 'products.cfg'))
        result = store.module(binary=binary, product='5', originator='7', settings={'DebugLevel': 4},
                              exclusive=True)
        with open(store.config) as handle:
            after = handle.read()
        self.assertEqual([command[0] for command in store.commands() if command[0] != '--list'],
                         ['--add', '--remove'])
        self.assertEqual((result.get('failed'), result['changed']), (True, True), result)
        # 27: the registry cannot be parsed.
        self.assertEqual(result['rc'], 27, result)
        self.assertIn('in part', result['msg'])
        self.assertEqual(result['removed_settings'], ['LogToStdout'])
        written = changed_lines(''.join(difflib.unified_diff(before.splitlines(True), after.splitlines(True))))
        self.assertEqual(written, ['-DebugLevel = 2', '+DebugLevel = 4'])
        self.assertEqual(changed_lines(result['diff']['prepared']), written)

    def test_exclusive_removes_only_what_is_not_given(self):
        store = self.fresh()
        cases = [
            ('log set already exact', [['-g', 'audit', '-s', 'FileName=a.log']],
             dict(logset='audit', settings={'FileName': 'a.log'}), False, []),
            ('originator without a record', [], dict(originator='9', settings={'DebugLevel': 1}),
             True, []),
            ('host', [['-s', 'JVMPath=/opt/java', '-s', 'LoggingTools.L10nResourceDir=/opt/l10n']],
             dict(settings={'JVMPath': '/opt/java'}), True, ['LoggingTools.L10nResourceDir']),
        ]
        for title, setup, args, changed, removed in cases:
            with self.subTest(title):
                for command in setup:
                    store.tool('--add', *(['-p', '5'] if 'settings' in args and 'JVMPath' not in
                                          args['settings'] else []) + command)
                if 'JVMPath' not in args['settings']:
                    args = dict(args, product='5')
                result = store.module(exclusive=True, **args)
                self.assertEqual((result['changed'], result['removed_settings']), (changed, removed),
                                 result)
        self.assertFalse(store.listing()['hostWide']['LoggingTools.L10nResourceDir']['stored'])


class Backup(ModuleCase):
    def test_backup_copies_the_file_before_a_change_only(self):
        store = self.fresh()
        store.tool('--add', '-p', '5', '-o', '7', '-s', 'DebugLevel=2')
        os.chmod(store.config, 0o640)
        with open(store.config, 'rb') as handle:
            before = handle.read()
        target = dict(product='5', originator='7', settings={'DebugLevel': 3}, backup=True)
        self.assertNotIn('backup_file', store.module(check_mode=True, **target))
        result = store.module(**target)
        self.assertTrue(result['changed'], result)
        copy = result['backup_file']
        self.assertEqual(os.path.dirname(copy), os.path.dirname(store.config))
        self.assertTrue(os.path.basename(copy).startswith('.billing.cfg.'), copy)
        self.assertEqual(result['backup_files'], [copy])
        with open(copy, 'rb') as handle:
            self.assertEqual(handle.read(), before)
        self.assertEqual(stat.S_IMODE(os.stat(copy).st_mode), 0o640)
        with open(store.config, 'rb') as handle:
            self.assertNotEqual(handle.read(), before)
        files = sorted(os.listdir(store.root))
        again = store.module(**target)
        self.assertNotIn('backup_file', again)
        self.assertEqual(sorted(os.listdir(store.root)), files)

    def test_backup_before_a_removal_and_a_deletion(self):
        for title, args in (('removal', dict(originator='7', state='absent')),
                            ('deletion', dict(state='absent', delete_file=True))):
            with self.subTest(title):
                store = self.fresh()
                if title == 'removal':
                    store.tool('--add', '-p', '5', '-o', '7', '-s', 'DebugLevel=2')
                else:
                    with open(store.config, 'w') as handle:
                        handle.write('# billing\n')
                with open(store.config, 'rb') as handle:
                    before = handle.read()
                result = store.module(product='5', backup=True, **args)
                self.assertTrue(result['changed'], result)
                with open(result['backup_file'], 'rb') as handle:
                    self.assertEqual(handle.read(), before)

    def test_a_user_swapping_its_folder_for_a_link_to_roots_gets_nothing_read_or_made_there(self):
        # The product's own user (nobody) owns the folder of its file. Between the
        # module's decision and the tool's write (after a preview, or right before the
        # change), it puts that folder aside and a link to a folder of root's in its
        # place, where a file of the same name holds root's secret.
        if not shutil.which('setpriv'):
            self.skipTest('the attack needs setpriv, to act as the user nobody')
        store = self.fresh()
        home = self.nobody_home(store)
        conf = os.path.join(home, 'conf')
        as_nobody('mkdir -m 0755 %s && printf "[originator 7]\\nDebugLevel = 1\\n" > %s/app.cfg' % (conf, conf))
        store.tool('--add', '-p', '6', '--names', 'app', '--config', os.path.join(conf, 'app.cfg'))
        secret = os.path.join(store.root, 'secret')
        os.mkdir(secret, 0o700)
        victim = os.path.join(secret, 'app.cfg')
        with open(victim, 'w') as handle:
            handle.write("# root's secret\n[originator 7]\nDebugLevel = 6\n")
        os.chmod(victim, 0o600)
        # A read of the secret would move its access time, set before its change time.
        info = os.stat(victim)
        os.utime(victim, ns=(info.st_mtime_ns - 10 ** 12, info.st_mtime_ns))
        was = os.stat(victim)
        swap = ('[ -L {conf} ] || setpriv --reuid={uid} --regid={uid} --clear-groups sh -c '
                '"mv {conf} {conf}.real && ln -s {secret} {conf}"').format(conf=conf, secret=secret, uid=NOBODY)
        binary = store.wrapper(before='case " $* " in *" --dry-run "*) ;; *" --add "*) %s;; esac' % swap,
                               after='case " $* " in *" --dry-run "*) %s;; esac' % swap)
        result = store.module(binary=binary, product='app', originator='7', settings={'DebugLevel': 3},
                              backup=True)
        self.assertTrue(os.path.islink(conf), 'the user\'s swap did not happen')
        self.assertEqual(os.listdir(secret), ['app.cfg'], 'something was made in root\'s folder')
        now = os.stat(victim)
        self.assertEqual((now.st_atime_ns, now.st_mtime_ns, now.st_ino), (was.st_atime_ns, was.st_mtime_ns, was.st_ino),
                         'root\'s secret was read or written')
        for copy in result.get('backup_files', []) + [result.get('backup_file') or '']:
            self.assertFalse(os.path.realpath(copy).startswith(secret + os.sep), result)
        self.assertNotIn("root's secret", json.dumps(result))
        # The tool met the link on its walk and refused it: nothing changed anywhere.
        self.assertEqual((result.get('failed'), result['changed']), (True, False), result)
        with open(os.path.join(conf + '.real', 'app.cfg')) as handle:
            self.assertEqual(handle.read(), '[originator 7]\nDebugLevel = 1\n')


def billing_state(store, **product):
    """A desired_state of billing (product 5) and the host, as a playbook writes it:
    YAML's types, Default for the default originator."""
    entry = dict(id=5, names=['billing'], path=store.config, originators=[
        dict(id=7, settings=dict(DebugLevel=3, LogToStdout=True, LogFilePermissions='0640')),
        dict(id='Default', settings=dict(AppMsgLogging=True))],
        logSets=[dict(name='audit', settings=dict(FileName='audit=1.log', NumberOfLogFiles=5))])
    entry.update(product)
    return dict(hostWide=dict(JVMPath='/opt/java'), products=[entry])


# What the export gives back of billing_state: the listing's forms of the stored texts.
BILLING_EXPORT = dict(
    hostWide=dict(JVMPath='/opt/java'),
    originators=[dict(id=7, settings=dict(DebugLevel='3', LogToStdout='True', LogFilePermissions='640')),
                 dict(id=112, settings=dict(AppMsgLogging='ON'))],
    logSets=[dict(name='audit', settings=dict(FileName='audit=1.log', NumberOfLogFiles='5'))])


def by_id(records, key='id'):
    return dict((record[key], record['settings']) for record in records)


# desired_state documents the module refuses before the tool runs, and the place and
# cause its message must name.
DOCUMENT_REFUSALS = [
    ('not a mapping of products', lambda s: dict(products=dict(id=5)), 'desired_state.products: must be a list'),
    ('unknown member', lambda s: dict(billing_state(s), hostwide={}), "has no member 'hostwide'"),
    ('unknown member of a product', lambda s: billing_state(s, name='x'),
     "desired_state.products[0]: has no member 'name'"),
    ('product without a path', lambda s: dict(products=[dict(id=5, names=['billing'])]),
     'desired_state.products[0]: needs path'),
    ('relative path', lambda s: billing_state(s, path='billing.cfg'),
     "desired_state.products[0].path: must be an absolute path"),
    ('id that is no number', lambda s: billing_state(s, id='five'),
     'desired_state.products[0].id: must be a whole number'),
    ('id that is a boolean', lambda s: billing_state(s, id=True), 'products[0].id: must be a whole number'),
    ('names as one text', lambda s: billing_state(s, names='billing'), 'products[0].names: must be a list'),
    ('no names', lambda s: billing_state(s, names=[]), 'products[0].names: needs at least one name'),
    ('exclusive that is no boolean', lambda s: billing_state(s, exclusive='always'),
     'products[0].exclusive: must be a boolean'),
    ('file name of an originator', lambda s: billing_state(s, originators=[dict(id=7, settings=dict(FileName='x'))]),
     "products[0].originators[0].settings: 'FileName' is not a setting of an originator"),
    ('host-wide setting of a log set', lambda s: billing_state(
        s, logSets=[dict(name='audit', settings=dict(JVMPath='/opt/java'))]),
     "logSets[0].settings: 'JVMPath' is not a setting of a log set"),
    ('record setting of the host', lambda s: dict(hostWide=dict(DebugLevel=1)),
     "desired_state.hostWide: 'DebugLevel' is not a setting of the host"),
    ('word for a number', lambda s: billing_state(s, originators=[dict(id=7, settings=dict(DebugLevel='three'))]),
     'originators[0].settings.DebugLevel: DebugLevel takes a whole number'),
    ('unquoted mode', lambda s: billing_state(s, originators=[dict(id=7, settings=dict(LogFilePermissions=416))]),
     'LogFilePermissions must be quoted'),
    ('originator without an id', lambda s: billing_state(s, originators=[dict(settings=dict(DebugLevel=1))]),
     'originators[0]: needs id'),
    ('log set without a name', lambda s: billing_state(s, logSets=[dict(name='', settings={})]),
     'logSets[0].name: must be a text that is not empty'),
    ('another format', lambda s: dict(billing_state(s), format='kylogcfg-apply-report'),
     'desired_state.format'),
    ('another version', lambda s: dict(billing_state(s), version=2), 'desired_state.version'),
]

# desired_state documents of the right shape that the tool refuses as a whole, and the
# JSON pointer of the problem its report must name.
TOOL_DOCUMENT_REFUSALS = [
    ('value out of range', lambda s: billing_state(s, originators=[dict(id=7, settings=dict(DebugLevel=9))]),
     '/products/0/originators/0/settings/DebugLevel'),
    ('the same product twice', lambda s: dict(products=billing_state(s)['products'] * 2), '/products/1/id'),
    ('a control character in a name', lambda s: billing_state(s, names=['bill\x1bing']), '/products/0/names/0'),
]


class DesiredState(ModuleCase):
    def test_one_run_previews_applies_and_then_changes_nothing(self):
        store = self.fresh()
        store.tool('--add', '-p', '5', '-o', '9', '-s', 'DebugLevel=1')
        binary = store.wrapper()
        desired = billing_state(store)
        before = store.stamps()
        preview = store.module(check_mode=True, binary=binary, desired_state=desired)
        self.assertEqual((preview.get('failed', False), preview['changed']), (False, True), preview)
        self.assertTrue(preview['report']['dryRun'])
        self.assertEqual(store.stamps(), before)
        self.assertEqual(store.commands(), [['--apply', '-', '--json', '--diff', '--dry-run']])
        result = store.module(binary=binary, desired_state=desired)
        self.assertEqual((result.get('failed', False), result['changed']), (False, True), result)
        self.assertEqual(result['msg'], 'Changed the store to hold desired_state: %d changes.'
                         % result['report']['changes'])
        # One run of the tool for the whole document, and the preview foretold its diff.
        self.assertEqual(store.commands()[1:], [['--apply', '-', '--json', '--diff']])
        self.assertEqual(result['diff'], preview['diff'])
        export = store.export()
        self.assertEqual(export['hostWide'], BILLING_EXPORT['hostWide'])
        [billing] = export['products']
        # A merge: originator 9, which the document does not name, keeps its settings.
        kept = by_id(BILLING_EXPORT['originators'])
        kept[9] = dict(DebugLevel='1')
        self.assertEqual(by_id(billing['originators']), kept)
        self.assertEqual(by_id(billing['logSets'], 'name'), by_id(BILLING_EXPORT['logSets'], 'name'))
        # The diff is the change of the product's file, line for line.
        self.assertIn('+FileName = "audit=1.log"', result['diff']['prepared'].splitlines())
        self.assertIn('+++ %s' % store.config, result['diff']['prepared'].splitlines())
        applied = store.stamps()
        for check_mode in (False, True):
            with self.subTest('again', check_mode=check_mode):
                again = store.module(check_mode=check_mode, desired_state=desired)
                self.assertEqual((again.get('failed', False), again['changed']), (False, False), again)
                self.assertEqual(again['msg'], 'No change: the store already holds desired_state.')
                self.assertNotIn('diff', again)
                self.assertEqual(store.stamps(), applied)

    def test_exclusive_product_keeps_exactly_what_the_document_names(self):
        store = self.fresh()
        store.tool('--add', '-p', '5', '-o', '7', '-s', 'SyslogIdent=billing', '-s', 'DebugLevel=1')
        store.tool('--add', '-p', '5', '-o', '9', '-s', 'DebugLevel=1')
        store.tool('--add', '-p', '5', '-g', 'other', '-s', 'FileName=o.log')
        result = store.module(desired_state=billing_state(store, exclusive=True))
        self.assertTrue(result['changed'], result)
        [billing] = store.export()['products']
        self.assertEqual(by_id(billing['originators']), by_id(BILLING_EXPORT['originators']))
        self.assertEqual(by_id(billing['logSets'], 'name'), by_id(BILLING_EXPORT['logSets'], 'name'))
        [reported] = result['report']['products']
        changes = dict((record['id'], (record['change'], record['removed'])) for record in reported['originators'])
        self.assertEqual(changes[7], ('changed', ['SyslogIdent']))
        self.assertEqual(changes[9][0], 'removed')
        self.assertFalse(store.module(desired_state=billing_state(store, exclusive=True))['changed'])

    def test_backup_of_a_document_is_the_tools_copy_of_each_file_it_replaces(self):
        store = self.fresh()
        store.tool('--add', '-p', '5', '-o', '7', '-s', 'DebugLevel=1')
        os.chmod(store.config, 0o640)
        with open(store.config, 'rb') as handle:
            before = handle.read()
        preview = store.module(check_mode=True, backup=True, desired_state=billing_state(store))
        self.assertTrue(preview['changed'], preview)
        self.assertNotIn('backup_files', preview)
        entries = sorted(os.listdir(store.root))
        result = store.module(backup=True, desired_state=billing_state(store))
        self.assertTrue(result['changed'], result)
        # billing's file is the one file replaced: the registry stays, the host-wide file is new.
        [copy] = result['backup_files']
        self.assertEqual(copy, os.path.join(store.root, os.path.basename(copy)))
        self.assertTrue(os.path.basename(copy).startswith('.billing.cfg.'), copy)
        with open(copy, 'rb') as handle:
            self.assertEqual(handle.read(), before)
        self.assertEqual(stat.S_IMODE(os.stat(copy).st_mode), 0o640)
        self.assertEqual(sorted(os.listdir(store.root)), sorted(entries + [os.path.basename(copy)]))
        again = store.module(backup=True, desired_state=billing_state(store))
        self.assertEqual((again['changed'], 'backup_files' in again), (False, False), again)

    def test_export_of_info_is_a_desired_state_that_changes_nothing(self):
        store = self.fresh()
        self.assertTrue(store.module(desired_state=billing_state(store))['changed'])
        store.tool('--add', '-p', '6', '--names', 'reports', '--config', store.config + '.6')
        for product in (None, 'billing'):
            with self.subTest(product=product):
                info = store.module(name='kylogcfg_info', export=True,
                                    **({} if product is None else dict(product=product)))
                self.assertEqual((info['changed'], info['exists']), (False, True), info)
                self.assertEqual(info['export'], json.loads(store.tool(
                    '--export', *([] if product is None else ['--prodid', product])).stdout))
                self.assertEqual([entry['id'] for entry in info['export']['products']],
                                 [5, 6] if product is None else [5])
                before = store.stamps()
                again = store.module(desired_state=dict(info['export'], exclusive=True))
                self.assertEqual((again.get('failed', False), again['changed']), (False, product is not None),
                                 again)
                if product is None:
                    self.assertEqual(store.stamps(), before)
        # An exclusive document of billing alone unregistered reports, as it says.
        self.assertEqual([entry['id'] for entry in store.export()['products']], [5])
        missing = store.module(name='kylogcfg_info', export=True, product='reports')
        self.assertEqual((missing['exists'], missing['export']['products']), (False, []), missing)
        self.assertEqual(missing['export']['hostWide'], BILLING_EXPORT['hostWide'])
        refused = store.module(name='kylogcfg_info', export=True, product='5', originator='7')
        self.assertTrue(refused.get('failed'), refused)

    def test_the_module_refuses_a_document_of_the_wrong_shape_before_the_tool_runs(self):
        store = self.fresh()
        binary = store.wrapper()
        before = store.stamps()
        for title, document, words in DOCUMENT_REFUSALS:
            with self.subTest(title):
                result = store.module(binary=binary, desired_state=document(store))
                self.assertTrue(result.get('failed'), result)
                self.assertIn(words, result['msg'])
                self.assertIn(words, '\n'.join(result['problems']))
                self.assertEqual(store.commands(), [])
        for title, extra in (('with per-setting options', dict(product='5')),
                             ('with settings', dict(settings={'JVMPath': '/opt/java'})),
                             ('to be absent', dict(state='absent'))):
            with self.subTest(title):
                result = store.module(binary=binary, desired_state=billing_state(store), **extra)
                self.assertTrue(result.get('failed'), result)
                self.assertEqual(store.commands(), [])
        self.assertEqual(store.stamps(), before)

    def test_a_document_the_tool_refuses_writes_nothing_and_says_where(self):
        store = self.fresh()
        before = store.stamps()
        for title, document, pointer in TOOL_DOCUMENT_REFUSALS:
            for check_mode in (False, True):
                with self.subTest(title, check_mode=check_mode):
                    result = store.module(check_mode=check_mode, desired_state=document(store))
                    self.assertEqual((result.get('failed'), result['changed'], result['rc']), (True, False, 1),
                                     result)
                    self.assertFalse(result['report']['applied'])
                    self.assertIn(pointer, [problem['pointer'] for problem in result['problems']])
                    self.assertIn(pointer, result['msg'])
                    self.assertEqual(store.stamps(), before)

    def test_a_failure_before_any_write_is_no_change(self):
        store = self.fresh()
        before = store.stamps()
        with open(os.path.join(store.store, 'store.lock')) as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            result = store.module(desired_state=billing_state(store), lock_timeout=0)
        # 24: the store's lock is held by another process.
        self.assertEqual((result.get('failed'), result['changed'], result['rc']), (True, False, 24), result)
        self.assertNotIn('stay written', result['msg'])
        self.assertEqual(store.stamps(), before)

    def test_a_failure_after_a_write_is_a_change(self):
        store = self.fresh()
        # The folder of reports' file is a full file system, so the commit writes
        # billing's file and then fails to write reports' (product files are written
        # first, in the document's order).
        folder = os.path.join(store.root, 'reports')
        os.mkdir(folder, 0o700)
        if subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=8k,mode=0700', 'tmpfs', folder],
                          capture_output=True).returncode != 0:
            self.skipTest('mount -t tmpfs is refused here: no full file system to write on')
        self.addCleanup(subprocess.run, ['umount', folder])
        filler = os.open(os.path.join(folder, 'filler'), os.O_WRONLY | os.O_CREAT, 0o600)
        try:
            with self.assertRaises(OSError):
                while True:
                    os.write(filler, b'x' * 4096)
        finally:
            os.close(filler)
        desired = billing_state(store)
        desired['products'].append(dict(id=6, names=['reports'], path=os.path.join(folder, 'logging.cfg'),
                                        originators=[dict(id=7, settings=dict(DebugLevel=1))]))
        result = store.module(desired_state=desired)
        self.assertEqual((result.get('failed'), result['changed']), (True, True), result)
        self.assertNotIn(result['rc'], (0, 1, 2), result)
        self.assertIn('files it wrote before the failure stay written', result['msg'])
        with open(store.config) as handle:
            self.assertIn('DebugLevel = 3', handle.read())
        self.assertEqual([entry['id'] for entry in store.listing()['products']], [5])


# Folder names that a product's user may give the folder of its file: terminal escapes,
# a newline that forges the next lines of a diff, and a bidi override.
ODD_FOLDERS = [
    ('escape', 'e\x1b[2J\x1b]0;T\x07x'),
    ('newline and a forged diff', 'n\n--- shadow\n+++ shadow\n@@ -1 +1 @@\n-x'),
    ('bidi override', 'r\u202egfc.'),
]


class OddBytes(ModuleCase):
    def test_a_path_its_user_chose_changes_nothing_of_what_the_module_reports(self):
        if not shutil.which('setpriv'):
            self.skipTest('the product\'s user needs setpriv, to act as the user nobody')
        store = self.fresh()
        home = self.nobody_home(store)
        for number, (title, name) in enumerate(ODD_FOLDERS, 6):
            with self.subTest(title):
                folder = os.path.join(home, name)
                path = os.path.join(folder, 'app.cfg')
                # The user makes its folder and file; the path reaches sh as an argument.
                subprocess.run(['setpriv', '--reuid=%d' % NOBODY, '--regid=%d' % NOBODY, '--clear-groups',
                                'sh', '-c', 'mkdir -m 0755 "$1" && printf "[originator 7]\\nDebugLevel = 1\\n" > "$2"',
                                'sh', folder, path], check=True)
                product = dict(product=str(number), names=['app%d' % number], config=path)
                registered = store.module(**product)
                self.assertEqual((registered.get('failed', False), registered['changed']), (False, True), registered)
                self.assertEqual([entry['path'] for entry in store.listing()['products'] if entry['id'] == number],
                                 [path])
                target = dict(product=str(number), originator='7', settings={'DebugLevel': 3})
                preview = store.module(check_mode=True, **target)
                result = store.module(**target)
                for run in (preview, result):
                    self.assertEqual((run.get('failed', False), run['changed']), (False, True), run)
                    diff = run['diff']['prepared']
                    self.assertEqual(changed_lines(diff), ['-DebugLevel = 1', '+DebugLevel = 3'], diff)
                    # One file's diff: two header lines, a hunk, and no raw control but the
                    # line ends.
                    self.assertEqual([line[:4] for line in diff.splitlines() if line.startswith(('--- ', '+++ '))],
                                     ['--- ', '+++ '], diff)
                    self.assertFalse([char for char in diff if char != '\n' and (
                        ord(char) < 32 or 0x7f <= ord(char) < 0xa0 or char == '\u202e')], diff)
                with open(path) as handle:
                    self.assertIn('DebugLevel = 3', handle.read())
                self.assertFalse(store.module(**target)['changed'])


class Info(ModuleCase):
    def test_info_returns_the_listing_as_data_and_changes_nothing(self):
        store = self.fresh()
        store.tool('--add', '-p', '5', '-o', '7', '-s', 'DebugLevel=3', '-s', 'OIDNames=server')
        store.tool('--add', '-p', '5', '-g', 'audit', '-s', 'FileName=a.log')
        store.tool('--add', '-s', 'JVMPath=/opt/java')
        cases = [
            ('store', dict(), lambda r: r['exists'] and r['products'] == [
                dict(id=5, names=['billing'], path=store.config)]
             and r['host_wide']['JVMPath'] == dict(value='/opt/java', stored=True)
             and not r['host_wide']['LoggingTools.L10nResourceDir']['stored']),
            ('product', dict(product='billing'), lambda r: r['exists'] and r['product'] == 5
             and r['originators'] == [7] and r['log_sets'] == ['audit']),
            ('originator by name', dict(product='5', originator='server'), lambda r: r['exists']
             and r['originator'] == 7 and r['settings']['DebugLevel'] == dict(value='3', stored=True)
             and r['settings']['LogToStdout']['stored'] is False),
            ('log set', dict(product='5', logset='audit'), lambda r: r['exists']
             and r['log_set'] == 'audit' and r['settings']['FileName'] == dict(value='a.log', stored=True)),
            ('log set without a record', dict(product='5', logset='other'), lambda r: not r['exists']
             and not any(entry['stored'] for entry in r['settings'].values())),
            ('originator without a record', dict(product='5', originator='9'),
             lambda r: not r['exists'] and r['settings'] == {}),
            ('product not registered', dict(product='reports'), lambda r: not r['exists']
             and r['originators'] == [] and r['log_sets'] == []),
        ]
        before = store.files()
        for title, args, holds in cases:
            for check_mode in (False, True):
                with self.subTest(title, check_mode=check_mode):
                    result = store.module(name='kylogcfg_info', check_mode=check_mode, **args)
                    self.assertFalse(result.get('failed'), result)
                    self.assertFalse(result['changed'])
                    self.assertTrue(holds(result), result)
        self.assertEqual(store.files(), before)

    def test_info_fails_with_the_tools_message(self):
        store = self.fresh()
        with open(os.path.join(store.store, 'products.cfg'), 'a') as handle:
            handle.write('this line is no part of a store\n')
        result = store.module(name='kylogcfg_info')
        self.assertTrue(result.get('failed'), result)
        direct = store.tool('--list', '--json', check=False)
        self.assertEqual(result['rc'], direct.returncode)
        self.assertNotEqual(result['rc'], 0)
        self.assertIn(direct.stderr.strip(), result['msg'])

if __name__ == '__main__':
    try:
        import ansible  # noqa: F401  (the modules' own code is imported by one case)
    except ImportError:
        if os.path.realpath(ansible_python()) != os.path.realpath(sys.executable):
            os.execv(ansible_python(), [ansible_python()] + sys.argv)
    if len(sys.argv) < 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit(__doc__)
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main()
