#!/usr/bin/python
# The brellog.logging.kylogcfg module: keeps registrations, originator and log set
# settings and the host-wide settings of a brellog store in the declared state by
# driving the installed kylogcfg tool; it checks the options and the types of the
# setting values first, reads what each run changed from the tool's JSON reports, and
# opens no file or path of the store itself (the tool makes the backups too).
# SPDX-License-Identifier: MIT

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: kylogcfg
short_description: Manage a brellog logging configuration store with kylogcfg
version_added: "1.0.0"
description:
  - Registers and unregisters products in a brellog configuration store, sets and
    removes the settings of their originators and log sets, and sets and removes the
    two host-wide settings C(JVMPath) and C(LoggingTools.L10nResourceDir).
  - The options given choose what is managed. I(product) alone is the product's
    registration; I(product) with I(originator) or I(logset) is the settings of that
    originator or log set; neither I(product) nor a target is the host-wide settings.
    An option that does not apply to what is managed, or to the I(state) chosen, is
    refused.
  - With I(desired_state) instead, one task states the whole desired state of one or
    more products, and of the host-wide settings, as one document; the tool applies it
    in one run (C(kylogcfg --apply)), all of it or nothing.
  - Every change goes through the installed C(kylogcfg) tool, with C(--json). Its JSON
    report of the files a run changes decides C(changed) and gives the diff, so a run
    whose result is already stored reports no change, and check mode is the tool's own
    dry run. No text of the tool is parsed, so a path or value with odd bytes cannot
    make a change look like none.
  - To read the store without changing it, use M(brellog.logging.kylogcfg_info).
options:
  desired_state:
    description:
      - The state the store must hold, as the tool's state document (see
        kylogcfg-state(5)), applied by one run of C(kylogcfg --apply - --json), with
        C(--dry-run) in check mode. The tool checks the whole document first and writes
        nothing of it when any part is refused; otherwise it writes each changed file
        once. C(changed) and the diff are those of the tool's JSON report.
      - "Its members: C(products), a list of products, each with C(id), C(names) (a
        list), C(path) (the absolute path of its configuration file), C(exclusive),
        C(originators) (a list of C(id) and C(settings); C(Default) stands for 112) and
        C(logSets) (a list of C(name) and C(settings)); C(hostWide), the host-wide
        settings; and C(exclusive). C(format) and C(version), when given, must be
        C(kylogcfg-state) and 1."
      - "By default only what the document names is set: each product is registered
        with its names and path, each setting named is set, and nothing else is
        touched. A product with C(exclusive: true) also loses the settings, originators
        and log sets that the document does not name; C(exclusive: true) for the whole
        document makes every product exclusive unless it says otherwise, removes the
        host-wide settings not named and unregisters the products not named (their
        files stay)."
      - C(settings) are mappings of setting names to values, typed as for I(settings)
        below (whole numbers, booleans, quoted modes and times of day); a value may
        hold C(=). Before the tool runs, the module refuses a document whose members,
        types or setting names are wrong, naming each place in it; the tool then
        checks ranges, forms, names and paths and lists every problem.
      - The C(export) of M(brellog.logging.kylogcfg_info) is such a document.
      - Mutually exclusive with I(product), I(originator), I(logset), I(names),
        I(config), I(settings), I(exclusive) and I(delete_file); I(state) must be
        C(present).
    type: dict
    version_added: "1.1.0"
  product:
    description:
      - The product, by its id, or by one of its names except to register it.
      - Omit it to manage the host-wide settings.
    type: str
  names:
    description:
      - The names the product is registered with; any of them can later stand for
        the product. Required to register a product, and only for that.
      - A name may not hold a comma.
    type: list
    elements: str
  config:
    description:
      - Absolute path of the product's configuration file. Required to register a
        product, and only for that.
      - A relative path is refused before the tool runs.
    type: path
  originator:
    description:
      - The originator whose settings are managed, by its number, by one of its
        C(OIDNames), or C(Default) for the default originator (112).
      - C(ALL) stands for every originator of the product.
      - Needs I(product); mutually exclusive with I(logset).
    type: str
  logset:
    description:
      - The log set whose settings are managed, by its name; C(Default) is the log set
        Default.
      - C(ALL) stands for every log set of the product, for removals only.
      - Needs I(product); mutually exclusive with I(originator).
    type: str
  settings:
    description:
      - The settings of an originator, a log set or the host, as a mapping of setting
        names to values. Names are case-sensitive; a name that the target does not
        take is refused before the tool runs.
      - "Settings of an originator or a log set, by the type of their value.
        Whole numbers: C(DebugLevel), C(DiagnosticLevel) (0 to 6),
        C(MaxLogFileSizeKB), C(NumberOfLogFiles) (1 or more),
        C(RolloverPeriodInSeconds), C(DynaReloadInSec) (0 or more), C(SyslogOpt).
        Booleans: C(LogToStdout), C(LogToStderr), C(LogToOslog), C(LogRecycle)
        (stored as C(true) or C(false)) and C(AppMsgLogging) (stored as C(ON) or
        C(OFF)). Text: C(LogDirectory), C(L10nLib), C(L10nResource),
        C(L10nResourceDir), C(RolloverMode) (C(None), C(Size), C(Time), C(Period),
        C(SizeOrTime) or C(SizeOrPeriod)), C(SyslogIdent), C(SyslogFacility) (such as
        C(LOG_USER) or C(LOCAL0)), C(OIDAppMsgLogging), C(OIDDebugLogging),
        C(OIDDiagLogging), C(OIDNames) (originators only) and C(FileName) (log sets
        only)."
      - C(LogFilePermissions) (octal, such as C('0640')) and C(RolloverAtLocalTime)
        (C(hh:mm), such as C('23:30')) must be quoted. YAML reads an unquoted C(0640)
        as the number 416 and an unquoted C(23:30) as the number 1410, so a number
        given for them is refused.
      - Host-wide settings (without I(product)), as text; C(JVMPath) and
        C(LoggingTools.L10nResourceDir).
      - The module checks each value's type; the tool checks its range and form, and
        fails the task for a value it refuses after writing the values it took (see
        RETURN and the C(changed) of a failed task).
      - With I(state=present) the settings given are set and the others are left as they
        are, unless I(exclusive) is set. A value cannot hold C(=).
      - With I(state=absent) the settings named are removed; give a list of names, or a
        mapping whose values are all empty (null). Empty or omitted, the whole
        configuration of the originator or log set is removed, or, for the host,
        every host-wide setting.
    type: raw
  exclusive:
    description:
      - With I(state=present), also remove every stored setting of the originator, the
        log set or the host that I(settings) does not name, so that exactly the settings
        given are stored.
      - Not for C(ALL) originators or log sets. For an originator named by one of its
        C(OIDNames), I(settings) must list C(OIDNames), or the next run could not find it.
      - The settings are set first and the others removed next, by two runs of the tool.
    type: bool
    default: false
  state:
    description:
      - C(present) registers the product or sets the settings.
      - C(absent) unregisters the product or removes the settings. Removing what is
        not there (a product not registered, a record or setting not stored) is no
        change.
    type: str
    choices: [present, absent]
    default: present
  delete_file:
    description:
      - With I(state=absent) for a registration, delete the product's configuration
        file as well as its registration (C(kylogcfg --delete)).
      - The tool refuses this while the product still has originators.
    type: bool
    default: false
  backup:
    description:
      - Have the tool copy each file that the change replaces or removes beside
        itself first (C(kylogcfg --backup)), as C(.NAME.STAMP.brellog-backup), that
        is the product's configuration file (its settings, or its deletion with
        I(delete_file)), and with I(delete_file) the registry too, or every file a
        I(desired_state) changes. C(backup_file) is the copy of the product's file and
        C(backup_files) every copy, as the tool's report names them.
      - The tool makes the copy in the folder that its walk to the file holds, with the
        file's owner and mode, never through a path or a link; the module itself opens
        no path.
      - Nothing is copied when the run changes nothing, in check mode, or when the file
        does not exist yet.
    type: bool
    default: false
extends_documentation_fragment:
  - ansible.builtin.action_common_attributes
  - brellog.logging.tool
attributes:
  check_mode:
    support: full
    details:
      - Runs the tool with C(--dry-run), which decides as the real run and writes nothing.
      - A I(desired_state) is previewed whole, the registration of its products with
        their settings, so its preview needs no skip.
      - "Each task is previewed against the store as it is. A task that depends on an
        earlier task of the play (settings of a product that an earlier task would
        register, or of an originator by an C(OIDNames) name that an earlier task would
        set) finds it missing on a host that does not have it yet and fails, saying so.
        Register the earlier task's result and skip the later one while it is only
        previewed, with C(when: not (ansible_check_mode and earlier is changed)), as
        in the last but one example."
  diff_mode:
    support: full
    details: Returns the tool's unified diff of every file the run changes, creates or
      removes; a byte that another user could have written is shown as the tool shows it,
      escaped.
  platform:
    platforms: posix
requirements:
  - kylogcfg with C(--dry-run), C(--diff), C(--store), C(--list --json), C(--json) with
    C(--add), C(--remove) and C(--delete), and, for I(desired_state), C(--apply
    --json); for I(backup), C(--backup); on the managed host.
notes:
  - The store folder and the folders on the way to it must belong to root or to the
    user running the tool, and must not be writable by group or others; the tool
    refuses them otherwise.
  - When the tool fails after writing part of a change (a value out of range among
    several, say), the task fails with C(changed=true) and the diff of what was
    written.
  - A I(desired_state) that the tool refuses changes nothing. When the tool fails while
    it writes the files of an applied document (a full disk, say), it prints no report,
    so the task fails with C(changed=true), since the files written before the failure
    stay written. It fails with C(changed=false) when the tool failed before it could write
    (the store's lock not taken, say).
seealso:
  - module: brellog.logging.kylogcfg_info
author:
  - The kylogcfg developers (!UNKNOWN)
'''

EXAMPLES = r'''
- name: Register the billing product
  brellog.logging.kylogcfg:
    product: 5
    names: [billing, bill]
    config: /etc/billing/logging.cfg

- name: Log the billing server at debug level 3 to /var/log/billing
  brellog.logging.kylogcfg:
    product: billing
    originator: 7
    settings:
      LogDirectory: /var/log/billing
      DebugLevel: 3
      LogToStdout: false
      LogFilePermissions: '0640'

- name: The default originator holds exactly these settings, and no others
  brellog.logging.kylogcfg:
    product: 5
    originator: Default
    settings:
      AppMsgLogging: true
      RolloverAtLocalTime: '23:30'
    exclusive: true
    backup: true

- name: Name the file of the audit log set
  brellog.logging.kylogcfg:
    product: 5
    logset: audit
    settings:
      FileName: audit.log

- name: Point the whole host at its Java
  brellog.logging.kylogcfg:
    settings:
      JVMPath: /usr/lib/jvm/default-java

- name: Stop overriding the debug level of originator 7
  brellog.logging.kylogcfg:
    product: 5
    originator: 7
    settings: [DebugLevel]
    state: absent

- name: Remove the whole audit log set
  brellog.logging.kylogcfg:
    product: 5
    logset: audit
    state: absent

- name: Manage a store of its own, waiting at most 30 seconds for its lock
  brellog.logging.kylogcfg:
    product: 5
    originator: Default
    settings:
      DebugLevel: 1
    config_dir: /srv/brellog/store
    lock_timeout: 30

- name: Register a product and set its settings, also in check mode
  block:
    - name: Register the reports product
      brellog.logging.kylogcfg:
        product: 6
        names: [reports]
        config: /etc/reports/logging.cfg
      register: reports_registration

    - name: Its default originator logs at debug level 2
      brellog.logging.kylogcfg:
        product: reports
        originator: Default
        settings:
          DebugLevel: 2
      # A preview registers nothing: skip what needs the registration until it is real.
      when: not (ansible_check_mode and reports_registration is changed)

- name: Billing holds exactly this, in one run of the tool, and the host its Java
  brellog.logging.kylogcfg:
    desired_state:
      hostWide:
        JVMPath: /usr/lib/jvm/default-java
      products:
        - id: 5
          names: [billing, bill]
          path: /etc/billing/logging.cfg
          # Settings, originators and log sets of billing not named here are removed.
          exclusive: true
          originators:
            - id: 7
              settings:
                LogDirectory: /var/log/billing
                DebugLevel: 3
                LogFilePermissions: '0640'
            - id: Default
              settings:
                AppMsgLogging: true
          logSets:
            - name: audit
              settings:
                FileName: audit.log
  register: billing_state

- name: Show what the apply changed in billing
  ansible.builtin.debug:
    msg: "{{ billing_state.report.products }}"

- name: Unregister the product and delete its configuration file, keeping a copy
  brellog.logging.kylogcfg:
    product: 5
    state: absent
    delete_file: true
    backup: true
'''

RETURN = r'''
report:
  description:
    - With I(desired_state), the tool's JSON report of the apply (format
      C(kylogcfg-apply-report)); see kylogcfg-state(5).
    - C(report.products) says of each product what changed (its registration, each
      originator and log set added, changed or removed, with the settings set and
      removed), C(report.hostWide) the host-wide settings set and removed,
      C(report.changes) how many changes there were, and C(report.files) each file with
      its diff.
  returned: with I(desired_state), when the tool printed its report
  type: dict
  sample: {"format": "kylogcfg-apply-report", "version": 1, "applied": true, "changed": true,
           "changes": 1, "dryRun": false, "hostWide": {"set": [], "removed": []},
           "products": [{"id": 5, "registration": null, "originators": [
             {"id": 7, "change": "changed", "set": [DebugLevel], "removed": []}], "logSets": []}],
           "problems": [], "files": [{"path": /etc/billing/logging.cfg, "diff": "--- ..."}]}
problems:
  description:
    - With I(desired_state), why it was refused; each the module's text naming the place
      in I(desired_state), or the tool's C(pointer), C(fault), C(detail) and C(status).
  returned: when I(desired_state) was refused
  type: list
  elements: raw
  sample: [{"pointer": /products/0/originators/0/settings/DebugLevel, "fault": bad-value,
            "detail": "9"}]
msg:
  description:
    - What happened, of what was managed; C(Changed ...), C(Would change ...) in check
      mode, or C(No change ...).
    - On failure, the tool's own message.
  returned: always
  type: str
  sample: Changed the settings of originator 7 of product billing.
cmd:
  description:
    - The last kylogcfg command that made or would make a change; with I(exclusive),
      the removal when one was needed.
  returned: when the tool was run to change something
  type: list
  elements: str
  sample: [/usr/bin/kylogcfg, --add, --prodid, "5", --orgid, "7", --setting, DebugLevel=3, --json, --diff]
rc:
  description:
    - The exit status of the command in C(cmd).
    - With I(desired_state) only on failure, since the tool's status 2 (changed) would
      make Ansible take the task for failed; C(changed) says it.
  returned: when the tool was run to change something, and on failure
  type: int
  sample: 0
stderr:
  description:
    - The messages of every command run to change something; with C(--json) the tool
      prints them on standard error and its report alone on standard output.
  returned: when the tool was run to change something, and on failure
  type: str
  sample: The configuration was added.
removed_settings:
  description: With I(exclusive), the stored settings that were (or in check mode would be) removed because I(settings) does not name them.
  returned: when I(exclusive) is set
  type: list
  elements: str
  sample: [LogToStdout]
backup_file:
  description: The copy that the tool made for I(backup) of the product's configuration file, as its report names it.
  returned: when I(backup) copied the product's file, also on failure; not with I(desired_state)
  type: str
  sample: /etc/billing/.logging.cfg.20261225T014512.123456.brellog-backup
backup_files:
  description: Every copy that the tool made for I(backup), as its reports name them.
  returned: when I(backup) copied a file, also on failure
  type: list
  elements: str
  sample: [/etc/billing/.logging.cfg.20261225T014512.123456.brellog-backup]
'''

import json
import os

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.brellog.logging.plugins.module_utils.tool import (
    LIST_STATUS_NO_RECORD, TARGET_OPTIONS, TARGET_RULES, TOOL_OPTIONS, Tool, find_product,
    machine_report, product_entry, report_diff)
from ansible_collections.brellog.logging.plugins.module_utils.state_document import state_document
from ansible_collections.brellog.logging.plugins.module_utils.settings import (
    settings_problems, setting_text)

# The default originator: Default on the command line, 112 in listings and files.
DEFAULT_ORIGINATOR = 112

# Exit status of a tool error whose low byte is 1: among others, an originator that
# the product does not know.
TOOL_ERROR_UNKNOWN = 1

# The options of the per-setting tasks, which desired_state stands for as a whole.
PER_SETTING_OPTIONS = ('product', 'originator', 'logset', 'names', 'config', 'settings',
                       'exclusive', 'delete_file')

# The format of the JSON report of --add, --remove and --delete.
CHANGE_REPORT = 'kylogcfg-change-report'

# The format of --apply's JSON report, and the exit statuses of an apply that failed
# before anything could be written: the lock not taken, changes refused to this user,
# and a file changed by another process since it was read.
APPLY_REPORT = 'kylogcfg-apply-report'
NOTHING_WRITTEN = (24, 32, 41)

# The options that apply to each thing managed and state; every other one given is refused.
APPLIES = {
    ('registration', 'present'): ('names', 'config'),
    ('registration', 'absent'): ('delete_file', 'backup'),
    ('record', 'present'): ('settings', 'exclusive', 'backup'),
    ('record', 'absent'): ('settings', 'backup'),
    ('host', 'present'): ('settings', 'exclusive'),
    ('host', 'absent'): ('settings',),
}

# What the option check calls each thing managed.
MANAGED_WORDS = {
    'registration': "a product's registration",
    'record': 'the settings of an originator or a log set',
    'host': 'the host-wide settings',
}


def check_names(module, target, names):
    problems = settings_problems(target, names)
    if problems:
        module.fail_json(msg=problems[0])


def setting_args(module, target):
    """The --setting arguments of a state=present request, each value checked."""
    settings = module.params['settings']
    if not isinstance(settings, dict) or not settings:
        module.fail_json(msg='state=present needs settings, a mapping of names to values')
    check_names(module, target, settings)
    args = []
    for name, value in settings.items():
        try:
            text = setting_text(name, value)
        except TypeError as problem:
            module.fail_json(msg=str(problem))
        # The tool splits --setting at its first "="; a state document has no such limit.
        if '=' in text:
            module.fail_json(msg='the value of %s holds "=", which --setting cannot pass; '
                                 'a desired_state document can' % name)
        args += ['--setting', '%s=%s' % (name, text)]
    return args


def removal_names(module, target):
    """The names of a state=absent request: a list, or a mapping without values."""
    settings = module.params['settings']
    if settings is None:
        return []
    if isinstance(settings, dict):
        valued = sorted(name for name, value in settings.items() if value is not None)
        if valued:
            module.fail_json(msg='state=absent removes settings by name and compares no values, '
                                 'but values are given for %s; list the names instead' % ', '.join(valued))
        names = list(settings)
    elif isinstance(settings, list):
        names = settings
    else:
        module.fail_json(msg='settings must be a mapping of names to values, or a list of names to remove')
    check_names(module, target, names)
    return names


def removal_args(names):
    args = []
    for name in names:
        args += ['--setting', name]
    return args


def still_stored(names, listed):
    return [name for name in names if listed.get(name, {}).get('stored')]


def managed(params):
    if params['product'] is None:
        return 'host'
    if params['originator'] is None and params['logset'] is None:
        return 'registration'
    return 'record'


def describe(params):
    """What a task manages, as the msg names it."""
    kind = managed(params)
    if kind == 'host':
        return 'the host-wide settings'
    if kind == 'registration':
        return 'the registration of product %s' % params['product']
    word, target = ('originator', params['originator']) if params['originator'] is not None \
        else ('log set', params['logset'])
    if target.lower() == 'all':
        return 'the settings of every %s of product %s' % (word, params['product'])
    return 'the settings of %s %s of product %s' % (word, target, params['product'])


def check_options(module):
    """Refuses every option given that does not apply to what is managed and the state."""
    params = module.params
    kind, state = managed(params), params['state']
    for option in ('names', 'config', 'settings', 'delete_file', 'exclusive', 'backup'):
        given = params[option] not in (None, False)
        if given and option not in APPLIES[(kind, state)]:
            module.fail_json(msg='%s does not apply to %s with state=%s'
                                 % (option, MANAGED_WORDS[kind], state))
    if kind == 'registration' and params['backup'] and not params['delete_file']:
        module.fail_json(msg='backup goes with delete_file: a registration alone changes no product file')
    if kind == 'record' and params['exclusive']:
        target = params['originator'] or params['logset']
        if target.lower() == 'all':
            module.fail_json(msg='exclusive needs one originator or log set, not ALL')
        # The next run could not find the originator by a name exclusive removed.
        named = params['originator'] is not None and not target.isdigit() and target.lower() != 'default'
        if named and 'OIDNames' not in (params['settings'] or {}):
            module.fail_json(msg='exclusive would remove OIDNames, by which originator %s is named; '
                                 'list OIDNames in settings, or name the originator by its number' % target)


class Run(object):
    """The commands a task runs, and what they changed and copied, as the tool's JSON
    change reports say."""

    def __init__(self, module, tool):
        self.module = module
        self.tool = tool
        self.result = dict(changed=False)
        self.diff = ''
        self.stderr = []
        # With backup, the registered path of the product's file, whose copy is backup_file.
        self.backup_of = None

    def change(self, args):
        """Runs a change, as a dry run in check mode. The tool's change report names each
        file it changed (or would change) with its diff and its copy, also when it fails
        after writing part of the change, so nothing is read from its text."""
        args = args + ['--json', '--diff']
        # One copy a task: the file as it was before the task, not between its commands.
        if self.backup_of is not None and 'backup_file' not in self.result and not self.module.check_mode:
            args.append('--backup')
        if self.module.check_mode:
            args.append('--dry-run')
        cmd, rc, out, err = self.tool.run(args)
        # With --json the tool's messages are on standard error, and its report alone on
        # standard output.
        self.stderr.append(err)
        self.result.update(cmd=cmd, rc=rc, stderr=''.join(self.stderr))
        report = machine_report(out, CHANGE_REPORT)
        if report is None:
            if rc == 0:
                self.module.fail_json(msg='kylogcfg printed no change report; it needs --json with its changes',
                                      stdout=out, **self.result)
            self.fail(err)
        self.record(report)
        if rc != 0:
            self.fail(err)

    def record(self, report):
        if report.get('changed'):
            self.result['changed'] = True
        self.diff += report_diff(report)
        for entry in report.get('files') or []:
            if entry.get('backup'):
                self.result.setdefault('backup_files', []).append(entry['backup'])
                if entry.get('path') == self.backup_of:
                    self.result['backup_file'] = entry['backup']

    def fail(self, err):
        message = err.strip() or 'kylogcfg exited with status %d' % self.result['rc']
        if self.result['changed']:
            message += ('\nThe change was made in part before the tool failed%s; see the diff.'
                        % (' (in check mode: would be)' if self.module.check_mode else ''))
        if self.module.check_mode:
            message += preview_hint(self.module, self.tool)
        self.finish(failed=True, msg=message)

    def finish(self, msg=None, failed=False):
        result = dict(self.result)
        if msg is None:
            what = describe(self.module.params)
            if not result['changed']:
                msg = 'No change: %s already as requested.' % what
            elif self.module.check_mode:
                msg = 'Would change %s.' % what
            else:
                msg = 'Changed %s.' % what
        if self.module._diff and self.diff.strip():
            result['diff'] = dict(prepared=self.diff)
        if failed:
            self.module.fail_json(msg=msg, **result)
        self.module.exit_json(msg=msg, **result)

    def unchanged(self, why):
        self.finish(msg='No change: %s.' % why)


def preview_hint(module, tool):
    """Why a previewed task may fail where the real run would not: the earlier tasks of
    the play changed nothing."""
    params = module.params
    if managed(params) != 'record':
        return ''
    # The hint must not hide the failure: a store that cannot be listed gets none.
    listing = tool.listing([])[0]
    if listing is None:
        return ''
    if product_entry(listing, params['product']) is None:
        missing = 'product %s is not registered' % params['product']
    elif params['originator'] is not None and \
            not originator_known(tool, params['product'], params['originator']):
        missing = 'product %s has no originator %s' % (params['product'], params['originator'])
    else:
        return ''
    return ('\nIn check mode nothing is written, and %s in this host\'s store. If an earlier '
            'task of the play would create it, this failure is only the preview\'s: register '
            'that task\'s result and skip this task while it is previewed, with '
            '"when: not (ansible_check_mode and <result> is changed)".' % missing)


def originator_known(tool, product, originator):
    if originator.isdigit() or originator.lower() in ('default', 'all'):
        return True
    document, rc = tool.listing(['--prodid', product, '--orgid', originator])[:2]
    return document is not None or rc != TOOL_ERROR_UNKNOWN


def manage_registration(module, run):
    params = module.params
    product = params['product']
    if params['state'] == 'present':
        names = params['names'] or []
        if not names or not params['config']:
            module.fail_json(msg='registering a product needs names and config')
        for name in names:
            if ',' in name:
                module.fail_json(msg='product name %r holds a comma, which separates names' % name)
        # The tool would make it absolute against the module's working folder, which is
        # no folder the administrator chose.
        if not os.path.isabs(params['config']):
            module.fail_json(msg='config must be an absolute path, not %r' % params['config'])
        run.change(['--add', '--prodid', product, '--names', ','.join(names),
                    '--config', params['config']])
        return
    entry = find_product(run.tool, product)
    if entry is None:
        run.unchanged('product %s is not registered' % product)
    if params['backup']:
        run.backup_of = entry.get('path')
    # --delete must come before --prodid: the tool ignores a product named before it.
    run.change(['--delete' if params['delete_file'] else '--remove', '--prodid', product])


def record_exists(tool, product, flag, target):
    records = tool.must_list(['--prodid', product])
    if flag == '--orgid':
        known = records.get('originators', [])
        if target.lower() == 'all':
            return bool(known)
        if target.lower() == 'default':
            return DEFAULT_ORIGINATOR in known
        if target.isdigit():
            return int(target) in known
        # An OIDName: the tool knows which number it stands for.
        document, rc, refusal = tool.listing(['--prodid', product, flag, target])
        if document is None:
            if rc == TOOL_ERROR_UNKNOWN:
                return False
            cmd, out, err = refusal
            tool.fail(cmd, rc, out, err)
        return document.get('originator') in known
    known = records.get('logSets', [])
    if target.lower() == 'all':
        return bool(known)
    return ('Default' if target.lower() == 'default' else target) in known


def stored_settings(tool, base):
    return tool.must_list(base, accepted=(0, LIST_STATUS_NO_RECORD)).get('settings', {})


def manage_record(module, run):
    params = module.params
    product = params['product']
    flag, target, kind = ('--orgid', params['originator'], 'originator') \
        if params['originator'] is not None else ('--logset', params['logset'], 'logset')
    base = ['--prodid', product, flag, target]
    if params['state'] == 'present':
        args = setting_args(module, kind)
        entry = find_product(run.tool, product) if params['backup'] or params['exclusive'] else None
        if params['backup'] and entry is not None:
            run.backup_of = entry.get('path')
        extra = []
        if params['exclusive']:
            if entry is not None and record_exists(run.tool, product, flag, target):
                listed = stored_settings(run.tool, base)
                extra = [name for name in still_stored(list(listed), listed)
                         if name not in params['settings']]
            run.result['removed_settings'] = extra
        run.change(['--add'] + base + args)
        if extra:
            run.change(['--remove'] + base + removal_args(extra))
        return
    names = removal_names(module, kind)
    entry = find_product(run.tool, product)
    if entry is None:
        run.unchanged('product %s is not registered' % product)
    if not record_exists(run.tool, product, flag, target):
        run.unchanged('no configuration is stored for %s' % describe(params)[len('the settings of '):])
    if names and target.lower() != 'all':
        names = still_stored(names, stored_settings(run.tool, base))
        if not names:
            run.unchanged('none of the settings named is stored')
    if params['backup']:
        run.backup_of = entry.get('path')
    run.change(['--remove'] + base + removal_args(names))


def manage_host(module, run):
    params = module.params
    if params['state'] == 'present':
        args = setting_args(module, 'host')
        extra = []
        if params['exclusive']:
            listed = run.tool.must_list([]).get('hostWide', {})
            extra = [name for name in still_stored(list(listed), listed) if name not in params['settings']]
            run.result['removed_settings'] = extra
        run.change(['--add'] + args)
        if extra:
            run.change(['--remove'] + removal_args(extra))
        return
    names = removal_names(module, 'host')
    listed = run.tool.must_list([]).get('hostWide', {})
    names = still_stored(names or list(listed), listed)
    if not names:
        run.unchanged('none of the host-wide settings named is set')
    run.change(['--remove'] + removal_args(names))


def state_message(module, report):
    """What a document's apply did, by the count of changes the tool reports."""
    count = report.get('changes', 0)
    if not report.get('changed'):
        return 'No change: the store already holds desired_state.'
    what = '%d change%s' % (count, '' if count == 1 else 's')
    if module.check_mode:
        return 'Would change the store to hold desired_state: %s.' % what
    return 'Changed the store to hold desired_state: %s.' % what


def manage_desired_state(module, tool):
    """The whole document in one run of the tool, which checks it whole and writes all of
    it or nothing; changed and the diff are the tool's report's, never read from text."""
    document, problems = state_document(module.params['desired_state'])
    if problems:
        module.fail_json(msg='desired_state is refused before the tool runs:\n' + '\n'.join(problems),
                         problems=problems)
    args = ['--apply', '-', '--json', '--diff']
    if module.params['backup'] and not module.check_mode:
        args.append('--backup')
    if module.check_mode:
        args.append('--dry-run')
    cmd, rc, out, err = tool.run(args, data=json.dumps(document))
    report = machine_report(out, APPLY_REPORT)
    result = dict(cmd=cmd, rc=rc, stderr=err, changed=False)
    if report is None:
        # No report: the tool failed before or while it wrote the unit. Only statuses that
        # come before the first write say that nothing was written.
        result['changed'] = rc not in NOTHING_WRITTEN and not module.check_mode
        message = err.strip() or 'kylogcfg exited with status %d and printed no report' % rc
        if result['changed']:
            message += ('\nThe tool failed while it wrote the store: the files it wrote before the '
                        'failure stay written, so the task counts as changed.')
        module.fail_json(msg=message, **result)
    if report.get('status') is not None:
        # The unit could not begin, or its commit failed: the report names what was
        # written before the failure, which stays written.
        result.update(changed=report.get('changed') is True, report=report)
        diff = report_diff(report)
        if module._diff and diff:
            result['diff'] = dict(prepared=diff)
        message = err.strip() or 'kylogcfg exited with status %d' % rc
        if result['changed']:
            message += ('\nThe tool failed while it wrote the store: the files it wrote before the '
                        'failure stay written, so the task counts as changed.')
        module.fail_json(msg=message, **result)
    if (rc, report.get('changed')) not in ((0, False), (2, True), (1, False)):
        module.fail_json(msg='kylogcfg exited with status %d, which its report does not explain' % rc,
                         report=report, **result)
    result.update(changed=report['changed'], report=report)
    backups = [entry['backup'] for entry in report.get('files') or [] if entry.get('backup')]
    if backups:
        result['backup_files'] = backups
    diff = report_diff(report)
    if module._diff and diff:
        result['diff'] = dict(prepared=diff)
    if rc == 1:
        result['problems'] = report.get('problems', [])
        module.fail_json(msg=err.strip() or 'kylogcfg refused desired_state', **result)
    # Ansible takes a task with an rc other than 0 for failed: 2 (changed) is the report's.
    del result['rc']
    module.exit_json(msg=state_message(module, report), **result)


def main():
    argument_spec = dict(
        desired_state=dict(type='dict'),
        names=dict(type='list', elements='str'),
        config=dict(type='path'),
        settings=dict(type='raw'),
        exclusive=dict(type='bool', default=False),
        state=dict(type='str', choices=['present', 'absent'], default='present'),
        delete_file=dict(type='bool', default=False),
        backup=dict(type='bool', default=False),
    )
    argument_spec.update(TARGET_OPTIONS)
    argument_spec.update(TOOL_OPTIONS)
    rules = dict(TARGET_RULES)
    rules['mutually_exclusive'] = rules['mutually_exclusive'] + [
        ('desired_state', option) for option in PER_SETTING_OPTIONS]
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True, **rules)
    if module.params['desired_state'] is not None:
        if module.params['state'] != 'present':
            module.fail_json(msg='desired_state is a state to be present; '
                                 'to remove, leave it out of the document and make that exclusive')
        manage_desired_state(module, Tool(module))
    check_options(module)
    run = Run(module, Tool(module))
    kind = managed(module.params)
    if kind == 'host':
        manage_host(module, run)
    elif kind == 'registration':
        manage_registration(module, run)
    else:
        manage_record(module, run)
    run.finish()


if __name__ == '__main__':
    main()
