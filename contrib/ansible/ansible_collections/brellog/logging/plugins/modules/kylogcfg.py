#!/usr/bin/python
# The brellog.logging.kylogcfg module: keeps registrations, originator and log set
# settings and the host-wide settings of a brellog store in the declared state by
# driving the installed kylogcfg tool, never by touching the store's files.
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
  - Every read and change goes through the installed C(kylogcfg) tool. Its diff of the
    files a run changes decides C(changed), so a run whose result is already stored
    reports no change, and check mode is the tool's own dry run.
  - The tool runs with C(LC_ALL=C.UTF-8), so its messages, returned on failure, are in
    English.
options:
  product:
    description:
      - The product, by its id, or by one of its names except to register it.
      - Omit it to manage the host-wide settings.
    type: str
  names:
    description:
      - The names the product is registered with; any of them can later stand for
        the product. Required to register a product.
      - A name may not hold a comma.
    type: list
    elements: str
  config:
    description:
      - Absolute path of the product's configuration file. Required to register a
        product.
    type: path
  originator:
    description:
      - The originator whose settings are managed, by its number, by one of its
        C(OIDNames), or C(Default) for the default originator (112).
      - C(ALL) stands for every originator of the product, for removals only.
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
      - The settings, as a mapping of setting names to values, for an originator, a log
        set or the host. C(kylogcfg --help) lists the names and the values each takes.
      - With I(state=present) the settings given are set and the others are left as they
        are. Booleans become C(ON) or C(OFF) for C(AppMsgLogging) and C(true) or
        C(false) for every other setting; numbers become decimal text.
      - With I(state=absent) the settings named are removed and their values are
        ignored; a list of names is taken as well. Empty or omitted, the whole
        configuration of the originator or log set is removed, or, for the host,
        every host-wide setting.
      - A value cannot hold C(=).
    type: raw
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
  binary:
    description:
      - The kylogcfg program, by name (looked for on C(PATH)) or by path.
    type: str
    default: kylogcfg
  config_dir:
    description:
      - The store folder, passed to the tool as C(BRELLOG_CONFIG_DIR).
      - Unset, the tool uses C(BRELLOG_CONFIG_DIR) from the environment, or its built-in
        store.
    type: path
  lock_timeout:
    description:
      - Seconds the tool waits for another process's lock on the store, passed as
        C(BRELLOG_LOCK_TIMEOUT); C(0) tries once.
      - Unset, the tool's default holds.
    type: int
extends_documentation_fragment:
  - ansible.builtin.action_common_attributes
attributes:
  check_mode:
    support: full
    details: Runs the tool with C(--dry-run), which decides as the real run and writes nothing.
  diff_mode:
    support: full
    details: Returns the tool's unified diff of every file the run changes, creates or removes.
  platform:
    platforms: posix
requirements:
  - kylogcfg with C(--dry-run), C(--diff) and C(--list --json) on the managed host.
notes:
  - The store folder and the folders on the way to it must belong to root or to the
    user running the tool, and must not be writable by group or others; the tool
    refuses them otherwise.
  - In check mode nothing is registered, so a later task that sets the settings of a
    product that the same play would register fails with the tool's status 21 (not
    registered) on a host that does not have the product yet.
author:
  - The kylogcfg developers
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

- name: Turn application message logging on for the default originator
  brellog.logging.kylogcfg:
    product: 5
    originator: Default
    settings:
      AppMsgLogging: true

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

- name: Unregister the product and delete its configuration file
  brellog.logging.kylogcfg:
    product: 5
    state: absent
    delete_file: true
'''

RETURN = r'''
cmd:
  description: The kylogcfg command that made or would make the change; absent when nothing needed running.
  returned: when the tool was run to change something
  type: list
  elements: str
  sample: [/usr/bin/kylogcfg, --add, --prodid, "5", --orgid, "7", --setting, DebugLevel=3, --diff]
rc:
  description: The tool's exit status.
  returned: when the tool was run to change something, and on failure
  type: int
  sample: 0
stdout:
  description: The tool's messages on standard output, without the diff.
  returned: when the tool was run to change something, and on failure
  type: str
  sample: The configuration was added.
stderr:
  description: The tool's messages on standard error.
  returned: when the tool was run to change something, and on failure
  type: str
  sample: ""
msg:
  description: What was done, or, on failure, the tool's own message.
  returned: always
  type: str
  sample: The configuration was added.
'''

import json

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.six import integer_types, string_types

# The default originator: Default on the command line, 112 in listings and files.
DEFAULT_ORIGINATOR = 112

# Exit status of a tool error whose low byte is 1: among others, an originator
# that the product does not know. Only name lookups read it.
TOOL_ERROR_UNKNOWN = 1

# A log set without a record still lists its defaults, and says so with this status.
LIST_STATUS_NO_RECORD = 6


def tool_value(name, value):
    """The text the tool takes for a value that YAML may have typed."""
    if isinstance(value, bool):
        if name == 'AppMsgLogging':
            return 'ON' if value else 'OFF'
        return 'true' if value else 'false'
    if isinstance(value, integer_types):
        return str(value)
    if isinstance(value, float):
        return str(int(value)) if value.is_integer() else repr(value)
    if isinstance(value, string_types):
        return value
    return None


def split_diff(stdout):
    """Splits the tool's output into its messages and the diff printed after them."""
    lines = stdout.splitlines(True)
    for index in range(len(lines) - 1):
        if lines[index].startswith('--- ') and lines[index + 1].startswith('+++ '):
            return ''.join(lines[:index]), ''.join(lines[index:])
    return stdout, ''


class Kylogcfg(object):
    """The installed tool, run without a shell, with English messages."""

    def __init__(self, module):
        self.module = module
        self.binary = module.get_bin_path(module.params['binary'], required=True)
        self.environ = {'LC_ALL': 'C.UTF-8', 'LANG': 'C.UTF-8', 'LANGUAGE': ''}
        if module.params['config_dir'] is not None:
            self.environ['BRELLOG_CONFIG_DIR'] = module.params['config_dir']
        if module.params['lock_timeout'] is not None:
            self.environ['BRELLOG_LOCK_TIMEOUT'] = str(module.params['lock_timeout'])

    def run(self, args):
        cmd = [self.binary] + args
        # Values are passed as given: '~' or '$X' in a path is the administrator's text.
        rc, out, err = self.module.run_command(cmd, environ_update=self.environ,
                                               expand_user_and_vars=False)
        return cmd, rc, out, err

    def fail(self, cmd, rc, out, err, what):
        message = '\n'.join(part.strip() for part in (out, err) if part.strip())
        self.module.fail_json(msg=message or '%s: kylogcfg exited with status %d' % (what, rc),
                              rc=rc, cmd=cmd, stdout=out, stderr=err)

    def listing(self, args, accepted=(0,)):
        """The tool's JSON listing as (document, rc, None), or (None, rc, (cmd, out,
        err)) when the tool refused it, for the caller to judge."""
        cmd, rc, out, err = self.run(['--list', '--json'] + args)
        if rc not in accepted:
            return None, rc, (cmd, out, err)
        try:
            document = json.loads(out)
        except ValueError:
            self.module.fail_json(msg='kylogcfg printed no JSON listing; it needs --list --json',
                                  rc=rc, cmd=cmd, stdout=out, stderr=err)
        if not isinstance(document, dict) or document.get('version') != 1:
            self.module.fail_json(msg='kylogcfg printed a JSON listing of an unknown version',
                                  rc=rc, cmd=cmd, stdout=out, stderr=err)
        return document, rc, None

    def must_list(self, args, accepted=(0,)):
        document, rc, refusal = self.listing(args, accepted)
        if document is None:
            cmd, out, err = refusal
            self.fail(cmd, rc, out, err, 'listing')
        return document

    def change(self, args):
        """Runs a change, as a dry run in check mode, and reports whether the files
        change: the tool rewrites nothing that already holds the result."""
        if self.module.check_mode:
            args = args + ['--dry-run']
        cmd, rc, out, err = self.run(args + ['--diff'])
        messages, diff = split_diff(out)
        if rc != 0:
            self.fail(cmd, rc, messages, err, 'change')
        result = dict(changed=bool(diff.strip()), cmd=cmd, rc=rc, stdout=messages, stderr=err,
                      msg=messages.strip() or err.strip())
        if self.module._diff and result['changed']:
            result['diff'] = dict(prepared=diff)
        return result


def unchanged(module, msg):
    module.exit_json(changed=False, msg=msg)


def find_product(tool, product):
    # The tool reads an id as a number (05 is 5) and a name as written.
    for entry in tool.must_list([]).get('products', []):
        if product.isdigit() and int(product) == entry.get('id') or product in entry.get('names', []):
            return entry
    return None


def setting_names(module):
    settings = module.params['settings']
    if settings is None:
        return []
    if isinstance(settings, dict):
        names = list(settings)
    elif isinstance(settings, list):
        names = settings
    else:
        module.fail_json(msg='settings must be a mapping of names to values, or a list of names to remove')
    for name in names:
        if not isinstance(name, string_types) or not name or '=' in name:
            module.fail_json(msg='setting name %r is not a name the tool takes' % (name,))
    return names


def setting_args(module):
    settings = module.params['settings']
    if not isinstance(settings, dict) or not settings:
        module.fail_json(msg='state=present needs settings, a mapping of names to values')
    args = []
    for name in setting_names(module):
        value = tool_value(name, settings[name])
        if value is None:
            module.fail_json(msg='the value of %s must be text, a number or a boolean' % name)
        args += ['--setting', '%s=%s' % (name, value)]
    return args


def removal_args(names):
    args = []
    for name in names:
        args += ['--setting', name]
    return args


def still_stored(names, listed):
    """The names to remove: those stored, and those the listing does not know, so
    that the tool refuses a misspelt name with its own message."""
    return [name for name in names if name not in listed or listed[name].get('stored')]


def manage_registration(module, tool):
    params = module.params
    product = params['product']
    if params['settings']:
        module.fail_json(msg='settings need originator or logset with a product, '
                             'and no product for the host-wide settings')
    if params['state'] == 'present':
        if params['delete_file']:
            module.fail_json(msg='delete_file goes with state=absent')
        names = params['names'] or []
        if not names or not params['config']:
            module.fail_json(msg='registering a product needs names and config')
        for name in names:
            if ',' in name:
                module.fail_json(msg='product name %r holds a comma, which separates names' % name)
        return tool.change(['--add', '--prodid', product, '--names', ','.join(names),
                            '--config', params['config']])
    if find_product(tool, product) is None:
        unchanged(module, 'product %s is not registered' % product)
    # --delete must come before --prodid: the tool ignores a product named before it.
    operation = '--delete' if params['delete_file'] else '--remove'
    return tool.change([operation, '--prodid', product])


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
            tool.fail(cmd, rc, out, err, 'listing')
        return document.get('originator') in known
    known = records.get('logSets', [])
    if target.lower() == 'all':
        return bool(known)
    return ('Default' if target.lower() == 'default' else target) in known


def manage_record(module, tool):
    params = module.params
    product = params['product']
    flag, target = ('--orgid', params['originator']) if params['originator'] is not None \
        else ('--logset', params['logset'])
    if params['names'] or params['config'] or params['delete_file']:
        module.fail_json(msg='names, config and delete_file belong to a registration, '
                             'without originator or logset')
    base = ['--prodid', product, flag, target]
    if params['state'] == 'present':
        return tool.change(['--add'] + base + setting_args(module))
    names = setting_names(module)
    if find_product(tool, product) is None:
        unchanged(module, 'product %s is not registered' % product)
    if not record_exists(tool, product, flag, target):
        unchanged(module, 'no configuration is stored for %s %s of product %s'
                  % ('originator' if flag == '--orgid' else 'log set', target, product))
    if names and target.lower() != 'all':
        listed = tool.must_list(base, accepted=(0, LIST_STATUS_NO_RECORD)).get('settings', {})
        names = still_stored(names, listed)
        if not names:
            unchanged(module, 'none of the settings named is stored')
    return tool.change(['--remove'] + base + removal_args(names))


def manage_host(module, tool):
    params = module.params
    if params['names'] or params['config'] or params['delete_file']:
        module.fail_json(msg='names, config and delete_file belong to a registration, '
                             'which needs product')
    if params['state'] == 'present':
        return tool.change(['--add'] + setting_args(module))
    listed = tool.must_list([]).get('hostWide', {})
    names = still_stored(setting_names(module) or list(listed), listed)
    if not names:
        unchanged(module, 'none of the host-wide settings named is set')
    return tool.change(['--remove'] + removal_args(names))


def main():
    module = AnsibleModule(
        argument_spec=dict(
            product=dict(type='str'),
            names=dict(type='list', elements='str'),
            config=dict(type='path'),
            originator=dict(type='str'),
            logset=dict(type='str'),
            settings=dict(type='raw'),
            state=dict(type='str', choices=['present', 'absent'], default='present'),
            delete_file=dict(type='bool', default=False),
            binary=dict(type='str', default='kylogcfg'),
            config_dir=dict(type='path'),
            lock_timeout=dict(type='int'),
        ),
        mutually_exclusive=[('originator', 'logset')],
        required_by=dict(originator='product', logset='product'),
        supports_check_mode=True,
    )
    tool = Kylogcfg(module)
    if module.params['product'] is None:
        result = manage_host(module, tool)
    elif module.params['originator'] is None and module.params['logset'] is None:
        result = manage_registration(module, tool)
    else:
        result = manage_record(module, tool)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
