# The brellog.logging modules' way to the installed kylogcfg: the options they share and
# the rules those keep, how the tool is run (no shell, English messages, the chosen
# store), its JSON listing, and its JSON reports of what a change did.
# SPDX-License-Identifier: MIT

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

# The options every module of the collection takes to reach a host's store.
TOOL_OPTIONS = dict(
    binary=dict(type='str', default='kylogcfg'),
    config_dir=dict(type='path'),
    lock_timeout=dict(type='int'),
)

# The options that name what a module works on: a product, or one originator or one
# log set of it; and the rules they keep, as AnsibleModule arguments.
TARGET_OPTIONS = dict(
    product=dict(type='str'),
    originator=dict(type='str'),
    logset=dict(type='str'),
)
TARGET_RULES = dict(
    mutually_exclusive=[('originator', 'logset')],
    required_by=dict(originator='product', logset='product'),
)

# The version of the JSON listing these modules read, and of the tool's reports.
LISTING_VERSION = 1
REPORT_VERSION = 1

# A log set without a record still lists its defaults, and says so with this status.
LIST_STATUS_NO_RECORD = 6


class Tool(object):
    """The installed kylogcfg, run without a shell, with English messages, on the
    store chosen by config_dir (the tool's --store, ahead of its environment)."""

    def __init__(self, module):
        self.module = module
        self.binary = module.get_bin_path(module.params['binary'], required=True)
        self.store = [] if module.params['config_dir'] is None else ['--store', module.params['config_dir']]
        self.environ = {'LC_ALL': 'C.UTF-8', 'LANG': 'C.UTF-8', 'LANGUAGE': ''}
        if module.params['lock_timeout'] is not None:
            self.environ['BRELLOG_LOCK_TIMEOUT'] = str(module.params['lock_timeout'])

    def run(self, args, data=None):
        """Runs the tool with the arguments, and the data on its standard input."""
        cmd = [self.binary] + self.store + args
        # Values are passed as given: '~' or '$X' in a path is the administrator's text.
        rc, out, err = self.module.run_command(cmd, environ_update=self.environ, data=data,
                                               expand_user_and_vars=False)
        return cmd, rc, out, err

    def fail(self, cmd, rc, out, err, **extra):
        message = '\n'.join(part.strip() for part in (out, err) if part.strip())
        self.module.fail_json(msg=message or 'kylogcfg exited with status %d' % rc,
                              rc=rc, cmd=cmd, stdout=out, stderr=err, **extra)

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
        if not isinstance(document, dict) or document.get('version') != LISTING_VERSION:
            self.module.fail_json(msg='kylogcfg printed a JSON listing of an unknown version',
                                  rc=rc, cmd=cmd, stdout=out, stderr=err)
        return document, rc, None

    def must_list(self, args, accepted=(0,)):
        document, rc, refusal = self.listing(args, accepted)
        if document is None:
            cmd, out, err = refusal
            self.fail(cmd, rc, out, err)
        return document


def machine_report(stdout, report_format):
    """The tool's JSON report of that format on its standard output, or None when it
    printed none (it prints none when it failed before it could say what it did)."""
    try:
        report = json.loads(stdout)
    except ValueError:
        return None
    if not isinstance(report, dict) or report.get('format') != report_format \
            or report.get('version') != REPORT_VERSION:
        return None
    return report


def report_diff(report):
    """The diff texts of every file of a report, in its order."""
    return ''.join(entry.get('diff') or '' for entry in report.get('files') or [])


def product_entry(listing, product):
    """The product's entry in a listing of the store (id, names, path), or None when
    the store does not register it. The tool reads an id as a number (05 is 5) and a
    name as written."""
    for entry in listing.get('products', []):
        if product.isdigit() and int(product) == entry.get('id') or product in entry.get('names', []):
            return entry
    return None


def find_product(tool, product):
    """The product's entry, from a listing that must succeed."""
    return product_entry(tool.must_list([]), product)
