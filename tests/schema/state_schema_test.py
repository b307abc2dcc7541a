#!/usr/bin/env python3
# The installed JSON Schema of the state document against the tool: the schema is itself
# valid, the document that kylogcfg --export writes of a store with every kind of record
# and value validates against it, and documents that --apply refuses for their shape
# (an unknown member, another version, a control character in a name, a setting of the
# other kind of record, a relative path) do not.
# Usage: state_schema_test.py <kylogcfg> <state.schema.json>
# SPDX-License-Identifier: MIT
import copy
import json
import os
import subprocess
import sys
import tempfile

try:
    import jsonschema
except ImportError:
    # Debian's python3-jsonschema, when the python3 on the PATH is another one.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

tool, schema_path = sys.argv[1], sys.argv[2]
with open(schema_path, encoding="utf-8") as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)

with tempfile.TemporaryDirectory() as scratch:
    os.chmod(scratch, 0o700)
    env = dict(os.environ, BRELLOG_CONFIG_DIR=os.path.join(scratch, "store"), LC_ALL="C.UTF-8")

    def run(*args):
        result = subprocess.run([tool, *args], env=env, capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"FAIL: kylogcfg {' '.join(args)} exited {result.returncode}: {result.stderr}")
        return result.stdout

    path = os.path.join(scratch, "billing.cfg")
    run("--add", "-p", "1001", "-n", "billing,bill", "-c", path)
    run("--add", "-p", "1001", "-o", "7", "-s", "DebugLevel=3", "-s", "LogToStdout=true", "-s",
        "RolloverAtLocalTime=23:30", "-s", "LogFilePermissions=0640", "-s", "RolloverMode=Size", "-s",
        "SyslogFacility=LOCAL3", "-s", "SyslogIdent=b\tl", "-s", "OIDDiagLogging=1")
    run("--add", "-p", "1001", "-o", "Default", "-s", "OIDNames=front,back", "-s", "AppMsgLogging=ON",
        "-s", "L10nLib=libx.so")
    run("--add", "-p", "1001", "-g", "audit", "-s", "FileName=audit.log", "-s", "OIDDebugLogging=7")
    run("--add", "-s", "JVMPath=/usr/bin/java", "-s", "LoggingTools.L10nResourceDir=/usr/share/x")
    exported = json.loads(run("--export"))

errors = [e.message for e in validator.iter_errors(exported)]
if errors:
    sys.exit("FAIL: the export does not validate: " + "; ".join(errors))
if not exported["products"][0]["originators"] or not exported["products"][0]["logSets"]:
    sys.exit("FAIL: the export holds no records, so it proves little")


def spoiled(change):
    document = copy.deepcopy(exported)
    change(document)
    return document


refused = {
    "an unknown member": spoiled(lambda d: d.update(colour=1)),
    "another version": spoiled(lambda d: d.update(version=2)),
    "a control character in a name": spoiled(lambda d: d["products"][0]["names"].append("a\u001b")),
    "a comma in a name": spoiled(lambda d: d["products"][0]["names"].append("a,b")),
    "FileName in an originator": spoiled(lambda d: d["products"][0]["originators"][0]["settings"].update(FileName="x")),
    "a number as a value": spoiled(lambda d: d["products"][0]["originators"][0]["settings"].update(DebugLevel=3)),
    "a relative path": spoiled(lambda d: d["products"][0].update(path="billing.cfg")),
    "an id of 0": spoiled(lambda d: d["products"][0].update(id=0)),
}
passed = [name for name, document in refused.items() if validator.is_valid(document)]
if passed:
    sys.exit("FAIL: the schema takes " + ", ".join(passed))
print(f"The export validates against the schema, which refuses all {len(refused)} spoiled documents.")
