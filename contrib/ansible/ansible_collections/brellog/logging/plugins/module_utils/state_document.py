# The desired_state option of brellog.logging.kylogcfg: its shape checked before the tool
# runs (members, their types, setting names per target) and its values turned into the
# texts of the tool's state document; the tool checks the ranges, forms and paths of the
# document again, and the store's own rules, when it applies it.
# SPDX-License-Identifier: MIT

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import os

from ansible.module_utils.common.validation import check_type_bool, check_type_int
from ansible.module_utils.six import integer_types, string_types

from ansible_collections.brellog.logging.plugins.module_utils.settings import (
    settings_problems, setting_text)

FORMAT = 'kylogcfg-state'
VERSION = 1

# The default originator, which the per-setting options call Default.
DEFAULT_ORIGINATOR = 112

DOCUMENT_MEMBERS = ('format', 'version', 'exclusive', 'hostWide', 'products')
PRODUCT_MEMBERS = ('id', 'names', 'path', 'exclusive', 'originators', 'logSets')
ORIGINATOR_MEMBERS = ('id', 'settings')
LOGSET_MEMBERS = ('name', 'settings')


class Checked(object):
    """The document being built, and every problem found on the way, each named by
    its place in desired_state."""

    def __init__(self):
        self.problems = []

    def problem(self, place, why):
        self.problems.append('desired_state%s: %s' % (place, why))


def members(checked, place, value, allowed, required=()):
    """The mapping's members, when it is one holding only those allowed and every one
    required; None otherwise."""
    if not isinstance(value, dict):
        checked.problem(place, 'must be a mapping, not %r' % (value,))
        return None
    unknown = sorted(str(name) for name in value if name not in allowed)
    missing = [name for name in required if name not in value]
    for name in unknown:
        checked.problem(place, 'has no member %r; it takes %s' % (name, ', '.join(allowed)))
    for name in missing:
        checked.problem(place, 'needs %s' % name)
    return None if unknown or missing else value


def items(checked, place, value):
    if not isinstance(value, list):
        checked.problem(place, 'must be a list, not %r' % (value,))
        return []
    return value


def whole_number(checked, place, value):
    if isinstance(value, bool) or not isinstance(value, integer_types + string_types):
        checked.problem(place, 'must be a whole number, not %r' % (value,))
        return None
    try:
        return check_type_int(value)
    except (TypeError, ValueError):
        checked.problem(place, 'must be a whole number, not %r' % (value,))
        return None


def boolean(checked, place, value):
    try:
        return check_type_bool(value)
    except TypeError:
        checked.problem(place, 'must be a boolean, not %r' % (value,))
        return None


def text(checked, place, value):
    if not isinstance(value, string_types) or not value:
        checked.problem(place, 'must be a text that is not empty, not %r' % (value,))
        return None
    return value


def settings(checked, place, value, target):
    """The settings as texts of the tool, each name one the target takes."""
    if not isinstance(value, dict):
        checked.problem(place, 'must be a mapping of setting names to values, not %r' % (value,))
        return {}
    for why in settings_problems(target, value):
        checked.problem(place, why)
    texts = {}
    for name, given in value.items():
        if not settings_problems(target, [name]):
            try:
                texts[name] = setting_text(name, given)
            except TypeError as why:
                checked.problem('%s.%s' % (place, name), str(why))
    return texts


def originator(checked, place, value):
    entry = members(checked, place, value, ORIGINATOR_MEMBERS, required=('id',))
    if entry is None:
        return None
    number = entry['id']
    if isinstance(number, string_types) and number.lower() == 'default':
        number = DEFAULT_ORIGINATOR
    else:
        number = whole_number(checked, place + '.id', number)
    return dict(id=number, settings=settings(checked, place + '.settings', entry.get('settings', {}),
                                             'originator'))


def log_set(checked, place, value):
    entry = members(checked, place, value, LOGSET_MEMBERS, required=('name',))
    if entry is None:
        return None
    return dict(name=text(checked, place + '.name', entry['name']),
                settings=settings(checked, place + '.settings', entry.get('settings', {}), 'logset'))


def product(checked, place, value):
    entry = members(checked, place, value, PRODUCT_MEMBERS, required=('id', 'names', 'path'))
    if entry is None:
        return None
    built = dict(id=whole_number(checked, place + '.id', entry['id']))
    names = items(checked, place + '.names', entry['names'])
    if isinstance(entry['names'], list) and not names:
        checked.problem(place + '.names', 'needs at least one name')
    built['names'] = [text(checked, '%s.names[%d]' % (place, index), name) for index, name in enumerate(names)]
    path = text(checked, place + '.path', entry['path'])
    if path is not None and not os.path.isabs(path):
        checked.problem(place + '.path', 'must be an absolute path, not %r' % path)
    built['path'] = path
    if 'exclusive' in entry:
        built['exclusive'] = boolean(checked, place + '.exclusive', entry['exclusive'])
    built['originators'] = [originator(checked, '%s.originators[%d]' % (place, index), record)
                            for index, record in enumerate(items(checked, place + '.originators',
                                                                 entry.get('originators', [])))]
    built['logSets'] = [log_set(checked, '%s.logSets[%d]' % (place, index), record)
                        for index, record in enumerate(items(checked, place + '.logSets',
                                                             entry.get('logSets', [])))]
    return built


def state_document(value):
    """The tool's state document of the desired_state given, and the problems that
    refuse it (empty when it has its shape)."""
    checked = Checked()
    given = members(checked, '', value, DOCUMENT_MEMBERS)
    if given is None:
        return None, checked.problems
    if given.get('format', FORMAT) != FORMAT:
        checked.problem('.format', 'must be %r, or be left out' % FORMAT)
    if given.get('version', VERSION) != VERSION:
        checked.problem('.version', 'must be %d, or be left out' % VERSION)
    document = dict(format=FORMAT, version=VERSION)
    if 'exclusive' in given:
        document['exclusive'] = boolean(checked, '.exclusive', given['exclusive'])
    document['hostWide'] = settings(checked, '.hostWide', given.get('hostWide', {}), 'host')
    document['products'] = [product(checked, '.products[%d]' % index, entry)
                            for index, entry in enumerate(items(checked, '.products', given.get('products', [])))]
    return document, checked.problems
