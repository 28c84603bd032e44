#!/usr/bin/env python3
"""Adds up the GoogleTest results the test shards wrote (tests/results/*.xml in the test
build tree): how many tests ran, passed, failed and were skipped, per program and in all,
and the slowest tests and shards.

Usage: test-summary.py <results directory> [number of slowest to list, default 10]
Exits 1 when a test failed or no result was found."""
import collections
import pathlib
import sys
import xml.etree.ElementTree as ET


def main():
    results = pathlib.Path(sys.argv[1])
    slowest = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    per_program = collections.defaultdict(lambda: collections.Counter())
    tests = []
    shards = []
    for path in sorted(results.glob("*.xml")):
        program = path.stem.rsplit("-", 1)[0]
        root = ET.parse(path).getroot()
        shards.append((float(root.get("time", "0")), path.stem))
        for case in root.iter("testcase"):
            if case.get("status") == "notrun":
                continue
            counts = per_program[program]
            counts["run"] += 1
            if case.find("failure") is not None:
                counts["failed"] += 1
            elif case.get("result") == "skipped" or case.find("skipped") is not None:
                counts["skipped"] += 1
            tests.append((float(case.get("time", "0")), f"{program} {case.get('classname')}.{case.get('name')}"))
    if not per_program:
        print(f"no test results in {results}")
        return 1
    total = sum(per_program.values(), collections.Counter())
    for program in sorted(per_program):
        c = per_program[program]
        print(f"{program:32} {c['run']:5} tests, {c['failed']} failed, {c['skipped']} skipped")
    print(f"{'all':32} {total['run']:5} tests, {total['failed']} failed, {total['skipped']} skipped"
          f" in {len(shards)} shards")
    print(f"slowest tests:")
    for seconds, name in sorted(tests, reverse=True)[:slowest]:
        print(f"  {seconds:8.2f} s  {name}")
    print(f"slowest shards:")
    for seconds, name in sorted(shards, reverse=True)[:slowest]:
        print(f"  {seconds:8.2f} s  {name}")
    return 1 if total["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
