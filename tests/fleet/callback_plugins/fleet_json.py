# The fleet test's stdout callback: once the playbook is done, one JSON document of
# every task's result on every host and the recap, laid out as the ansible.posix
# json callback lays them out, since ansible-core alone ships no JSON callback.
# SPDX-License-Identifier: MIT
from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
name: fleet_json
type: stdout
short_description: One JSON document of every result and the recap
description:
  - Prints nothing while the playbook runs, then one JSON document with a C(plays)
    list (each play's C(tasks), each with its results by host) and the C(stats)
    of every host.
'''

import json

from ansible.plugins.callback import CallbackBase


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = 'stdout'
    CALLBACK_NAME = 'fleet_json'

    def __init__(self):
        super(CallbackModule, self).__init__()
        self.plays = []
        self.tasks = {}

    def v2_playbook_on_play_start(self, play):
        self.plays.append({'play': {'name': play.get_name()}, 'tasks': []})

    def v2_playbook_on_task_start(self, task, is_conditional):
        entry = {'task': {'name': task.get_name()}, 'hosts': {}}
        self.plays[-1]['tasks'].append(entry)
        # Results are filed by task, not by arrival: a slow host's result may come in
        # after the next task has been announced under another strategy.
        self.tasks[task._uuid] = entry

    v2_playbook_on_handler_task_start = v2_playbook_on_task_start

    def record(self, result, **flags):
        outcome = dict(result._result)
        outcome.update(flags)
        self.tasks[result._task._uuid]['hosts'][result._host.get_name()] = outcome

    def v2_runner_on_ok(self, result):
        self.record(result)

    def v2_runner_on_failed(self, result, ignore_errors=False):
        self.record(result, failed=True)

    def v2_runner_on_unreachable(self, result):
        self.record(result, unreachable=True)

    def v2_runner_on_skipped(self, result):
        self.record(result, skipped=True)

    def v2_playbook_on_stats(self, stats):
        recap = dict((host, stats.summarize(host)) for host in sorted(stats.processed))
        self._display.display(json.dumps({'plays': self.plays, 'stats': recap},
                                         indent=2, sort_keys=True, default=str))
