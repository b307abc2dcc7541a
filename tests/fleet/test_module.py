#!/usr/bin/env python3
# Cases of the brellog.logging modules run on their own against the real tool, one
# fresh store each: how kylogcfg words typed values and refuses wrong ones, when a
# removal is no change, how it fails (also after writing part of a change), its msg,
# exclusive and backup, and what kylogcfg_info returns. The fleet test and the
# collection's integration targets cover the playbook side; this covers the decisions.
# SPDX-License-Identifier: MIT
"""usage: test_module.py <path to kylogcfg> [unittest options]"""
import difflib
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
                if name != 'args.json':
                    with open(os.path.join(folder, name), 'rb') as handle:
                        found[os.path.relpath(os.path.join(folder, name), self.root)] = handle.read()
        return found

    def listing(self, *args):
        return json.loads(self.tool('--list', '--json', *args, check=False).stdout)

    def module(self, check_mode=False, name='kylogcfg', **args):
        args = dict(args, binary=TOOL, config_dir=self.store,
                    _ansible_check_mode=check_mode, _ansible_diff=True)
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
                    for line in (direct.stdout + direct.stderr).splitlines():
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
        self.assertTrue(os.path.basename(copy).startswith('billing.cfg.'))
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

    def test_backup_copies_nothing_through_a_link(self):
        store = self.fresh()
        secret = os.path.join(store.root, 'secret')
        with open(secret, 'w') as handle:
            handle.write('[originator 7]\nDebugLevel = 1\n')
        if os.path.lexists(store.config):
            os.unlink(store.config)
        os.symlink(secret, store.config)
        result = store.module(product='5', originator='7', settings={'DebugLevel': 3}, backup=True)
        self.assertTrue(result.get('failed'), result)
        self.assertNotIn('backup_file', result)
        self.assertEqual(sorted(os.listdir(store.root)), ['args.json', 'billing.cfg', 'secret', 'store'])

    def test_the_copy_refuses_links_and_special_files(self):
        # The tool refuses such product files as well; the copy must not rely on it.
        sys.path.insert(0, COLLECTIONS)
        sys.dont_write_bytecode = True  # nothing of this run may land in the collection's tree
        from ansible_collections.brellog.logging.plugins.modules.kylogcfg import backup_copy
        root = tempfile.mkdtemp(prefix='kylog-backup.')
        self.addCleanup(shutil.rmtree, root)
        secret = os.path.join(root, 'secret')
        with open(secret, 'w') as handle:
            handle.write('not to be copied\n')
        os.symlink(secret, os.path.join(root, 'link.cfg'))
        os.mkfifo(os.path.join(root, 'fifo.cfg'))
        for name in ('link.cfg', 'fifo.cfg'):
            with self.subTest(name):
                with self.assertRaises(OSError):
                    backup_copy(os.path.join(root, name))
        self.assertIsNone(backup_copy(os.path.join(root, 'missing.cfg')))
        self.assertEqual(sorted(os.listdir(root)), ['fifo.cfg', 'link.cfg', 'secret'])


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
