#!/usr/bin/python
# The brellog.logging.kylogcfg_info module: reads a brellog store through the installed
# kylogcfg tool's JSON listing and returns it as data (products and host-wide settings,
# a product's originators and log sets, or one record's settings), or returns the
# tool's export of the whole store or of one product; it changes nothing.
# SPDX-License-Identifier: MIT

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: kylogcfg_info
short_description: Read a brellog logging configuration store with kylogcfg
version_added: "1.0.0"
description:
  - Returns what C(kylogcfg --list --json) lists, as data.
  - Without I(product), the registered products and the host-wide settings; with
    I(product), the product's originators and log sets; with I(originator) or
    I(logset) as well, the settings of that originator or log set, each with its value
    and whether it is stored or a default.
  - With I(export), the store's state document instead, as C(kylogcfg --export)
    writes it (of one product, and the host-wide settings, with I(product) as well),
    which holds only what is stored, never a default, in the form that
    M(brellog.logging.kylogcfg) takes as I(desired_state).
  - A product that is not registered, or an originator or log set without a record, is
    no failure; C(exists) says so.
options:
  export:
    description:
      - Return the store's state document as C(export), and nothing else.
      - Mutually exclusive with I(originator) and I(logset).
    type: bool
    default: false
    version_added: "1.1.0"
  product:
    description:
      - The product, by its id or by one of its names.
    type: str
  originator:
    description:
      - The originator whose settings are listed, by its number, by one of its
        C(OIDNames), or C(Default) for the default originator (112).
      - Needs I(product); mutually exclusive with I(logset).
    type: str
  logset:
    description:
      - The log set whose settings are listed, by its name; C(Default) is the log set
        Default.
      - Needs I(product); mutually exclusive with I(originator).
    type: str
extends_documentation_fragment:
  - ansible.builtin.action_common_attributes
  - brellog.logging.tool
attributes:
  check_mode:
    support: full
    details: It only reads, so it runs in check mode as in a real run.
  diff_mode:
    support: N/A
    details: It changes nothing.
  platform:
    platforms: posix
requirements:
  - kylogcfg with C(--store), C(--list --json) and C(--export) on the managed host.
seealso:
  - module: brellog.logging.kylogcfg
author:
  - The kylogcfg developers (!UNKNOWN)
'''

EXAMPLES = r'''
- name: Read the registered products and the host-wide settings
  brellog.logging.kylogcfg_info:
  register: store

- name: Show the Java of the host
  ansible.builtin.debug:
    msg: "{{ store.host_wide.JVMPath.value | default('not set', true) }}"

- name: Read the originators and log sets of billing
  brellog.logging.kylogcfg_info:
    product: billing
  register: billing

- name: Read the settings of originator 7
  brellog.logging.kylogcfg_info:
    product: billing
    originator: 7
  register: server

- name: Fail when the debug level is only the default
  ansible.builtin.assert:
    that: server.settings.DebugLevel.stored
'''

RETURN = r'''
export:
  description:
    - The state document that C(kylogcfg --export) writes (format C(kylogcfg-state),
      version 1), see kylogcfg-state(5); with I(product), only that product's in
      C(products).
    - For a product that is not registered, the document with the host-wide settings and
      no products.
  returned: with I(export)
  type: dict
  sample: {"format": "kylogcfg-state", "version": 1, "hostWide": {"JVMPath": "/opt/java"},
           "products": [{"id": 5, "names": [billing], "path": /etc/billing/logging.cfg,
                         "originators": [{"id": 7, "settings": {"DebugLevel": "3"}}],
                         "logSets": []}]}
exists:
  description:
    - Whether the store holds what was asked for; always true without I(product).
    - With I(product), whether it is registered; with I(originator) or I(logset) as
      well, whether the product has a record of that originator or log set.
  returned: always
  type: bool
  sample: true
products:
  description: The registered products, in the order of the registry.
  returned: without I(product)
  type: list
  elements: dict
  contains:
    id:
      description: The product's id.
      type: int
      sample: 5
    names:
      description: The names the product is registered with.
      type: list
      elements: str
      sample: [billing, bill]
    path:
      description: The product's configuration file.
      type: str
      sample: /etc/billing/logging.cfg
host_wide:
  description:
    - The host-wide settings C(JVMPath) and C(LoggingTools.L10nResourceDir), by name,
      each with its C(host_wide.value) and whether it is C(host_wide.stored).
  returned: without I(product)
  type: dict
  sample: {"JVMPath": {"value": "/usr/lib/jvm/default-java", "stored": true}}
  contains:
    value:
      description: The setting's value; null when it is not set.
      type: str
    stored:
      description: Whether the setting is set.
      type: bool
product:
  description: The product's id.
  returned: with I(product), when it is registered
  type: int
  sample: 5
originators:
  description: The originators that have a record in the product's file.
  returned: with I(product) alone; empty when the product is not registered
  type: list
  elements: int
  sample: [7, 112]
log_sets:
  description: The log sets that have a record in the product's file.
  returned: with I(product) alone; empty when the product is not registered
  type: list
  elements: str
  sample: [audit]
originator:
  description: The originator's number, also when it was named by one of its C(OIDNames).
  returned: with I(originator), when the originator has a record
  type: int
  sample: 7
log_set:
  description: The log set's name.
  returned: with I(logset), when the product is registered
  type: str
  sample: audit
settings:
  description:
    - The settings of the originator or log set, by name, each with its
      C(settings.value) and whether it is C(settings.stored) in the product's file or
      is the default that holds when nothing is stored.
    - A log set without a record lists the defaults, none of them stored; an
      originator without a record lists nothing.
  returned: with I(originator) or I(logset); empty when the product is not registered
  type: dict
  sample: {"DebugLevel": {"value": "3", "stored": true}, "LogToStdout": {"value": "False", "stored": false}}
  contains:
    value:
      description: The value, as the tool lists it; null for a text setting without a value.
      type: str
    stored:
      description: Whether the value is stored, rather than the default.
      type: bool
'''

import json

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.brellog.logging.plugins.module_utils.tool import (
    LIST_STATUS_NO_RECORD, TARGET_OPTIONS, TARGET_RULES, TOOL_OPTIONS, Tool, find_product)
from ansible_collections.brellog.logging.plugins.module_utils.state_document import (
    FORMAT as STATE_FORMAT, VERSION as STATE_VERSION)

# Exit status of a listing of an originator that the product has no record of.
TOOL_ERROR_UNKNOWN = 1


def store_facts(tool):
    document = tool.must_list([])
    return dict(exists=True, products=document.get('products', []),
                host_wide=document.get('hostWide', {}))


def product_facts(tool, product):
    document = tool.must_list(['--prodid', product])
    return dict(exists=True, product=document.get('product'),
                originators=document.get('originators', []),
                log_sets=document.get('logSets', []))


def record_facts(tool, product, params):
    if params['originator'] is not None:
        document, rc, refusal = tool.listing(['--prodid', product, '--orgid', params['originator']])
        if document is None:
            if rc != TOOL_ERROR_UNKNOWN:
                cmd, out, err = refusal
                tool.fail(cmd, rc, out, err)
            return dict(exists=False, product=product_facts(tool, product)['product'], settings={})
        return dict(exists=True, product=document.get('product'),
                    originator=document.get('originator'), settings=document.get('settings', {}))
    document = tool.must_list(['--prodid', product, '--logset', params['logset']],
                              accepted=(0, LIST_STATUS_NO_RECORD))
    known = document.get('logSet') in product_facts(tool, product)['log_sets']
    return dict(exists=known, product=document.get('product'),
                log_set=document.get('logSet'), settings=document.get('settings', {}))


def exported(tool, product):
    """The export of the store, or of one product and the host-wide settings."""
    cmd, rc, out, err = tool.run(['--export'] + ([] if product is None else ['--prodid', product]))
    if rc != 0:
        tool.fail(cmd, rc, out, err)
    try:
        document = json.loads(out)
    except ValueError:
        document = None
    if not isinstance(document, dict) or document.get('format') != STATE_FORMAT \
            or document.get('version') != STATE_VERSION:
        tool.module.fail_json(msg='kylogcfg printed no state document of a known version; it needs --export',
                              rc=rc, cmd=cmd, stdout=out, stderr=err)
    return document


def export_facts(tool, product):
    if product is None:
        return dict(exists=True, export=exported(tool, None))
    if find_product(tool, product) is None:
        return dict(exists=False, export=dict(exported(tool, None), products=[]))
    return dict(exists=True, export=exported(tool, product))


def main():
    argument_spec = dict(TARGET_OPTIONS, export=dict(type='bool', default=False), **TOOL_OPTIONS)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True, **TARGET_RULES)
    params = module.params
    tool = Tool(module)
    if params['export']:
        if params['originator'] is not None or params['logset'] is not None:
            module.fail_json(msg='export is the whole store or one product; it takes no originator or logset')
        module.exit_json(changed=False, **export_facts(tool, params['product']))
    if params['product'] is None:
        module.exit_json(changed=False, **store_facts(tool))
    if find_product(tool, params['product']) is None:
        empty = dict(originators=[], log_sets=[]) if params['originator'] is None and \
            params['logset'] is None else dict(settings={})
        module.exit_json(changed=False, exists=False, **empty)
    if params['originator'] is None and params['logset'] is None:
        module.exit_json(changed=False, **product_facts(tool, params['product']))
    module.exit_json(changed=False, **record_facts(tool, params['product'], params))


if __name__ == '__main__':
    main()
