# The settings the brellog.logging modules know: which target (an originator, a log
# set, the host) takes each, what type its value has, and the text the tool takes for a
# value that YAML typed, shared by the per-setting options and the state document.
# SPDX-License-Identifier: MIT

from __future__ import absolute_import, division, print_function
__metaclass__ = type

from ansible.module_utils.common.validation import check_type_bool, check_type_int
from ansible.module_utils.six import integer_types, string_types

# What each setting's value is, and which target takes it: every record, originators
# or log sets only, or the host. 'mode' and 'time' are text that YAML would turn into a
# number when unquoted; 'switch' is a boolean stored as ON or OFF.
SETTINGS = {
    'LogDirectory': ('text', 'record'),
    'OIDNames': ('text', 'originator'),
    'L10nLib': ('text', 'record'),
    'L10nResource': ('text', 'record'),
    'L10nResourceDir': ('text', 'record'),
    'DebugLevel': ('int', 'record'),
    'DiagnosticLevel': ('int', 'record'),
    'DynaReloadInSec': ('int', 'record'),
    'LogToStdout': ('bool', 'record'),
    'LogToStderr': ('bool', 'record'),
    'LogToOslog': ('bool', 'record'),
    'RolloverMode': ('text', 'record'),
    'MaxLogFileSizeKB': ('int', 'record'),
    'RolloverAtLocalTime': ('time', 'record'),
    'RolloverPeriodInSeconds': ('int', 'record'),
    'NumberOfLogFiles': ('int', 'record'),
    'AppMsgLogging': ('switch', 'record'),
    'OIDAppMsgLogging': ('text', 'record'),
    'OIDDebugLogging': ('text', 'record'),
    'OIDDiagLogging': ('text', 'record'),
    'FileName': ('text', 'logset'),
    'SyslogIdent': ('text', 'record'),
    'SyslogOpt': ('int', 'record'),
    'SyslogFacility': ('text', 'record'),
    'LogFilePermissions': ('mode', 'record'),
    'LogRecycle': ('bool', 'record'),
    'JVMPath': ('text', 'host'),
    'LoggingTools.L10nResourceDir': ('text', 'host'),
}

QUOTED_EXAMPLE = {'mode': "'0640'", 'time': "'23:30'"}


def takes(target, name):
    """Whether the target (originator, logset or host) takes the setting."""
    where = SETTINGS.get(name, (None, None))[1]
    return where == target or (where == 'record' and target in ('originator', 'logset'))


def setting_text(name, value):
    """The text the tool takes for a value, or raises TypeError saying why there is none."""
    kind = SETTINGS[name][0]
    if value is None:
        raise TypeError('%s has no value; state=absent removes a setting' % name)
    if kind in ('bool', 'switch'):
        try:
            enabled = check_type_bool(value)
        except TypeError:
            raise TypeError('%s takes a boolean, not %r' % (name, value))
        if kind == 'switch':
            return 'ON' if enabled else 'OFF'
        return 'true' if enabled else 'false'
    if isinstance(value, bool):
        raise TypeError('%s takes %s, not the boolean %s; quote the value if it is text'
                        % (name, 'a whole number' if kind == 'int' else 'text', value))
    if kind == 'int':
        try:
            return str(check_type_int(value))
        except (TypeError, ValueError):
            raise TypeError('%s takes a whole number, not %r' % (name, value))
    if kind in QUOTED_EXAMPLE and not isinstance(value, string_types):
        raise TypeError('%s must be quoted, as in %s: %s; YAML reads it unquoted as the number %r'
                        % (name, name, QUOTED_EXAMPLE[kind], value))
    if isinstance(value, integer_types):
        value = str(value)
    if not isinstance(value, string_types):
        raise TypeError('%s takes text, not %r' % (name, value))
    return value


def settings_problems(target, names):
    """Why each of the names is not a setting the target takes: none when all are."""
    where = {'originator': 'an originator', 'logset': 'a log set', 'host': 'the host'}[target]
    known = ', '.join(sorted(key for key in SETTINGS if takes(target, key)))
    return ['%r is not a setting of %s; the settings of %s are: %s' % (name, where, where, known)
            for name in names if not isinstance(name, string_types) or not takes(target, name)]
