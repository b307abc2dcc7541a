# The brellog.logging modules' shared documentation: the options by which each of them
# reaches a host's kylogcfg and its store, and how that tool is run; the options
# themselves are TOOL_OPTIONS of module_utils/tool.py.
# SPDX-License-Identifier: MIT

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
options:
  binary:
    description:
      - The kylogcfg program, by name (looked for on C(PATH)) or by path.
    type: str
    default: kylogcfg
  config_dir:
    description:
      - The store folder, passed to the tool as C(--store), which comes before
        C(BRELLOG_CONFIG_DIR) of the environment.
      - Unset, the tool uses C(BRELLOG_CONFIG_DIR) from the environment, or its built-in
        store.
    type: path
  lock_timeout:
    description:
      - Seconds the tool waits for another process's lock on the store, passed as
        C(BRELLOG_LOCK_TIMEOUT); C(0) tries once.
      - Unset, the tool's default holds.
    type: int
notes:
  - The tool runs with C(LC_ALL=C.UTF-8), so its messages, returned on failure, are in
    English.
'''
