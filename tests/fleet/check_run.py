#!/usr/bin/env python3
# Judges one fleet run from the output of Ansible's json callback: which hosts
# changed, failed or went on, and what the diffs showed. Exits non-zero, saying
# why, when the run is not what the fleet test expects of it.
# SPDX-License-Identifier: MIT
"""check_run.py RESULT.json HOSTS EXPECTATION [ARGS]

EXPECTATION is one of
  all-changed            every host changed something and none failed
  none-changed           no host changed anything and none failed
  one-change DIFFLINE ROOT
                         every host changed exactly one task, and its diff holds
                         DIFFLINE and names the host's own file under ROOT/HOST
  one-failed HOST RC     HOST failed with status RC and the tool's message, and
                         every other host ran every task and none failed
"""
import json
import sys


def load(path):
    with open(path, encoding='utf-8') as handle:
        return json.load(handle)


def host_results(run):
    """Every task result of every host, in play order."""
    results = {}
    for play in run['plays']:
        for task in play['tasks']:
            for host, result in task['hosts'].items():
                results.setdefault(host, []).append(result)
    return results


def task_count(run):
    return sum(len(play['tasks']) for play in run['plays'])


def expect_hosts(run, hosts):
    seen = sorted(run['stats'])
    if seen != sorted(hosts):
        return ['the recap covers %d hosts, not the %d of the inventory' % (len(seen), len(hosts))]
    return ['%s: unreachable' % host for host, stats in run['stats'].items() if stats['unreachable']]


def no_failures(run, spare=()):
    return ['%s: %d failed tasks' % (host, stats['failures'])
            for host, stats in run['stats'].items() if stats['failures'] and host not in spare]


def all_changed(run):
    return no_failures(run) + ['%s: changed nothing' % host
                               for host, stats in run['stats'].items() if not stats['changed']]


def none_changed(run):
    return no_failures(run) + ['%s: changed %d tasks' % (host, stats['changed'])
                               for host, stats in run['stats'].items() if stats['changed']]


def one_change(run, diff_line, root):
    problems = no_failures(run)
    for host, results in host_results(run).items():
        changed = [result for result in results if result.get('changed')]
        if len(changed) != 1:
            problems.append('%s: %d tasks changed, not 1' % (host, len(changed)))
            continue
        prepared = changed[0].get('diff', {}).get('prepared', '')
        if diff_line not in prepared.splitlines():
            problems.append('%s: the diff lacks %r:\n%s' % (host, diff_line, prepared))
        if '+++ %s/%s/' % (root, host) not in prepared:
            problems.append('%s: the diff is not of its own files:\n%s' % (host, prepared))
    return problems


def one_failed(run, victim, status):
    problems = no_failures(run, spare=(victim,))
    stats = run['stats'].get(victim, {})
    if stats.get('failures') != 1:
        problems.append('%s: %s failed tasks, not 1' % (victim, stats.get('failures')))
    failed = [result for result in host_results(run).get(victim, []) if result.get('failed')]
    rc, _, cause = status.partition('/')
    for result in failed:
        if result.get('rc') != int(rc):
            problems.append('%s: failed with status %s, not %s' % (victim, result.get('rc'), rc))
        causes = [problem.get('status') for problem in result.get('problems') or [] if isinstance(problem, dict)]
        if cause and int(cause) not in causes:
            problems.append('%s: the refusal names the statuses %s, not %s' % (victim, causes, cause))
        if not result.get('msg') or '+++ ' in result['msg']:
            problems.append('%s: failed without the tool\'s own message: %r' % (victim, result.get('msg')))
    # A task skipped by its condition (the other way's) still counts as gone through.
    every = task_count(run)
    problems += ['%s: went through %d of %d tasks' % (host, stats['ok'] + stats['skipped'], every)
                 for host, stats in run['stats'].items()
                 if host != victim and stats['ok'] + stats['skipped'] != every]
    return problems


CHECKS = {
    'all-changed': all_changed,
    'none-changed': none_changed,
    'one-change': one_change,
    'one-failed': one_failed,
}


def main(argv):
    if len(argv) < 4 or argv[3] not in CHECKS:
        sys.exit(__doc__)
    run = load(argv[1])
    hosts = argv[2].split(',')
    problems = expect_hosts(run, hosts) + CHECKS[argv[3]](run, *argv[4:])
    for problem in problems:
        print('  ' + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
