#!/usr/bin/env python3
"""Soak of the embedded engine's recovery from killed programs (run by hand; not part of the tests).

Three long-lived programs of the suite (build/bench/engine_soak, "work") change one company
database at once through the embedded engine in the suite's shared mode. Each round one of them is
killed with SIGKILL at a random moment (the first seldom, so that it lives through many kills of
the others; a killed program is replaced at the next round), the two others must go on (each
commits again) within a bound, and the database is checked as the kill left it:
  - the two others are held between two transactions, still attached, and programs of the suite
    check the database beside them: the rules every committed state keeps (engine_soak "check":
    counters match their rows, each entry has its notes, indexes find what a scan finds) and the
    engine's online validation of every table and index (engine_soak "validate"); then the two go on;
  - every --quiet-every rounds, and at the end, all programs are stopped and a copy of the database
    file is checked with `gfix -v -full -n` (which needs the database to itself) and the rules.
Firebird 3.0.11's validation reports index entries missing for some records of a database caught
in the middle of work that a killed program did, though every committed row is there and found
through its indexes. So a validation error is looked at again after a sweep (garbage collection):
one that is gone concerned no committed data and is counted apart; one that stays, and a broken
rule, is damage.
A program that takes over a mutex of the engine whose holder died says so on its standard error
("took over the database engine's shared mutex in <file> ..."): a kill that one of the others
reports that way was a kill inside that mutex.

Usage: scripts/soak-kills.py [--rounds 300] [--page-size 4096] [--build build] [--seed N] [--folder F]
Give it at most the cores it may use, e.g. `taskset -c 5-7 scripts/soak-kills.py`. It ends with
the figures: kills, kills inside a mutex (and in which shared memory), how long the others took to
go on (median, 95th percentile, max), checks passed and failed. The database is kept in the folder
(with a copy of the file as each damage found it, damaged-<round>.fdb, and the checks' output)
when something failed; else the folder is removed.
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

# Where the engine's tools write the details of a validation (Debian's Firebird 3).
FIREBIRD_LOG = "/var/log/firebird/firebird3.0.log"
OFFLINE_RESULT = re.compile(r"Validation finished: (\d+) errors, (\d+) warnings")
TAKEOVER = re.compile(r"took over the database engine's shared mutex in (.*) from a process that died")
WHO = ("p0", "p1", "p2")
# How long a program may take to pause, end or attach.
WITHIN = 60


class Program:
    """One long-lived working program: counts its commits and keeps what it says on standard error."""

    def __init__(self, soak, database, who, seed, env):
        self.who = who
        self.started = time.monotonic()
        self.commits = 0
        self.errors = []  # (time, line)
        self.ready = threading.Event()
        self.paused = threading.Event()
        self.process = subprocess.Popen([soak, "work", database, who, str(seed)], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1)
        threading.Thread(target=self._read_output, daemon=True).start()
        threading.Thread(target=self._read_errors, daemon=True).start()

    def _read_output(self):
        for line in self.process.stdout:
            if line.startswith("ready"):
                self.ready.set()
            elif line.startswith("paused"):
                self.paused.set()
            else:
                self.commits += 1

    def _read_errors(self):
        for line in self.process.stderr:
            self.errors.append((time.monotonic(), line.rstrip("\n")))

    def tell(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def pause(self):
        """Holds it between two transactions; True once it says it is held."""
        self.paused.clear()
        self.tell("pause")
        return self.paused.wait(WITHIN)

    def kill(self):
        self.process.kill()
        self.process.wait()  # reaped: the engine takes a process that is not reaped yet for alive

    def end(self):
        """Closes its input (it detaches and ends); True when it ended in time."""
        self.process.stdin.close()
        try:
            self.process.wait(WITHIN)
            return True
        except subprocess.TimeoutExpired:
            self.kill()
            return False


class Soak:
    def __init__(self, args):
        self.args = args
        self.random = random.Random(args.seed)
        self.soak = os.path.join(args.build, "bench", "engine_soak")
        self.folder = args.folder or tempfile.mkdtemp(prefix="zyn719-soak-")
        os.makedirs(self.folder, mode=0o700, exist_ok=True)
        root = os.path.join(self.folder, "engine")
        os.makedirs(root, mode=0o700, exist_ok=True)
        self.env = dict(os.environ, ZYN719_TEST_ENGINE_ROOT=root)
        # gfix runs on copies only, with a lock folder of its own.
        tool_lock = os.path.join(self.folder, "tool-lock")
        os.makedirs(tool_lock, mode=0o700, exist_ok=True)
        self.tool_env = dict(os.environ, FIREBIRD_LOCK=tool_lock, FIREBIRD_TMP=tool_lock)
        self.database = os.path.join(self.folder, "company.fdb")
        self.programs = {}
        self.finished = []  # programs ended, for their standard error
        self.kills = 0
        self.mutex_kills = 0
        self.takeover_files = {}
        self.go_on = []  # seconds until both others committed again
        self.ages = []  # seconds the killed program had lived
        self.checks_passed = 0
        self.checks_failed = []  # (label, failures)
        self.collected = []  # (label, what the validation said) for errors a sweep made go away
        self.quiet_checks = 0

    def run_tool(self, command, env=None):
        done = subprocess.run(command, env=env or self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=600)
        return done.returncode, done.stdout.strip()

    def start(self, who):
        program = Program(self.soak, self.database, who, self.random.getrandbits(31), self.env)
        if not program.ready.wait(WITHIN):
            raise SystemExit(f"{who} did not attach: {[line for _, line in program.errors]}")
        self.programs[who] = program

    def takeovers_since(self, moment):
        lines = []
        for program in list(self.programs.values()) + self.finished:
            lines += [line for at, line in program.errors if at >= moment and TAKEOVER.search(line)]
        return lines

    def online_validation(self, database):
        """The engine's online validation beside the attached programs: whether it found errors, what it said."""
        code, said = self.run_tool([self.soak, "validate", database])
        errors = [line for line in said.splitlines() if "ERRORS found" in line or " Error: " in line]
        return code != 0 or bool(errors), f"validate ({code}): " + " | ".join(errors or said.splitlines()[-3:])

    def gfix(self, database):
        """gfix -v -full -n on a file no program has open: whether it found errors, what it said."""
        logged = os.path.getsize(FIREBIRD_LOG) if os.path.exists(FIREBIRD_LOG) else None
        code, said = self.run_tool(["gfix", "-v", "-full", "-n", "-user", "SYSDBA", "-password", "masterkey", database],
                                   self.tool_env)
        # Its details go to the engine's log; entries of other programs may lie between, the file's own name it.
        entries = []
        if logged is not None:
            with open(FIREBIRD_LOG, errors="replace") as log:
                log.seek(logged)
                entries = [" ".join(entry.split()) for entry in log.read().split("\n\n") if f"Database: {database}" in entry]
        errors = sum(int(found.group(1)) for found in map(OFFLINE_RESULT.search, entries) if found)
        failed = code != 0 or errors > 0 or any("Number of" in line and "error" in line for line in said.splitlines())
        noted = " | ".join(entry for entry in entries if "Validation started" not in entry)
        return failed, " ".join(f"gfix ({code}): {said} {noted}".split())

    def check(self, label, database, validation, sweep_env):
        """The rules and a validation of the database; a validation error is looked at again after a sweep."""
        failures = []
        code, said = self.run_tool([self.soak, "check", database])
        if code != 0:
            failures.append(f"rules: {said}")
        failed, said = validation(database)
        kept = os.path.join(self.folder, f"damaged-{label}.fdb")
        if failed or failures:
            shutil.copyfile(database, kept)
        if failed:
            self.run_tool(["gfix", "-sweep", "-user", "SYSDBA", "-password", "masterkey", database], sweep_env) \
                if sweep_env else self.run_tool([self.soak, "sweep", database])
            still, after = validation(database)
            if still:
                failures.append(f"{said} || after a sweep: {after}")
            else:
                self.collected.append((label, said))
                print(f"  validation errors after {label}, gone after a sweep: {said}", flush=True)
        if failures:
            with open(kept + ".txt", "w") as note:
                note.write("\n".join(failures) + "\n")
            self.checks_failed.append((label, failures))
            print(f"  DAMAGE after {label}: " + " | ".join(failures), flush=True)
        else:
            self.checks_passed += 1
            if os.path.exists(kept):
                os.remove(kept)

    def check_beside_programs(self, label):
        held = [program for program in self.programs.values() if program.pause()]
        if len(held) != len(self.programs):
            self.checks_failed.append((label, ["a program was not held between two transactions in time"]))
        self.check(label, self.database, self.online_validation, None)
        for program in held:
            program.tell("go")

    def quiet_check(self, label):
        for program in self.programs.values():
            if not program.end():
                self.checks_failed.append((label, [f"{program.who} did not end within {WITHIN} s"]))
            self.finished.append(program)
        self.programs = {}
        copy = os.path.join(self.folder, f"copy-{label}.fdb")
        shutil.copyfile(self.database, copy)
        self.check(label, copy, self.gfix, self.tool_env)
        os.remove(copy)
        self.quiet_checks += 1

    def round(self, number):
        for who in WHO:
            if who not in self.programs:
                self.start(who)
        time.sleep(self.random.uniform(self.args.work_min, self.args.work_max))
        # p0 is killed seldom, so that it lives through many kills of the others.
        victim = self.programs.pop(self.random.choices(WHO, weights=(1, 4, 4))[0])
        before = {who: program.commits for who, program in self.programs.items()}
        killed_at = time.monotonic()
        victim.kill()
        self.finished.append(victim)
        self.kills += 1
        self.ages.append(killed_at - victim.started)
        waiting = dict(before)
        while waiting and time.monotonic() - killed_at < self.args.bound:
            for who in list(waiting):
                program = self.programs[who]
                if program.commits > waiting[who]:
                    del waiting[who]
                elif program.process.poll() is not None:
                    raise SystemExit(f"round {number}: {who} ended ({program.process.returncode}): "
                                     f"{[line for _, line in program.errors][-5:]}")
            time.sleep(0.002)
        took = time.monotonic() - killed_at
        if waiting:
            raise SystemExit(f"round {number}: {sorted(waiting)} did not go on within {self.args.bound} s of the kill "
                             f"of {victim.who}; the programs are left running for a look: "
                             f"{ {w: p.process.pid for w, p in self.programs.items()} }")
        self.go_on.append(took)
        self.check_beside_programs(f"kill-{number}")
        taken = self.takeovers_since(killed_at)
        if taken:
            self.mutex_kills += 1
            for line in taken:
                name = os.path.basename(TAKEOVER.search(line).group(1))
                kind = re.sub(r"_[0-9a-f]+$", "_*", name) if name else "(no file)"
                self.takeover_files[kind] = self.takeover_files.get(kind, 0) + 1
        print(f"round {number}: killed {victim.who} after {self.ages[-1]:.1f} s of its life; others went on within "
              f"{took:.3f} s; {'inside a mutex: ' + '; '.join(taken) if taken else 'no mutex taken over'}", flush=True)
        if self.args.quiet_every and number % self.args.quiet_every == 0:
            self.quiet_check(f"quiet-{number}")

    def figures(self, started):
        ordered = sorted(self.go_on)
        percentile = ordered[min(len(ordered) - 1, int(0.95 * len(ordered)))] if ordered else 0
        print()
        print(f"rounds: {self.kills} kills in {time.monotonic() - started:.0f} s (page size {self.args.page_size}, "
              f"seed {self.args.seed})")
        print(f"killed programs had lived: median {statistics.median(self.ages) if self.ages else 0:.1f} s, "
              f"max {max(self.ages, default=0):.1f} s")
        print(f"kills inside a mutex (another program took it over): {self.mutex_kills} "
              f"({', '.join(f'{k}: {v}' for k, v in sorted(self.takeover_files.items())) or 'none'})")
        print(f"the others went on after: median {statistics.median(ordered) if ordered else 0:.3f} s, "
              f"95th percentile {percentile:.3f} s, max {max(ordered, default=0):.3f} s")
        commits = sum(p.commits for p in list(self.programs.values()) + self.finished)
        print(f"transactions committed: {commits}")
        print(f"checks passed: {self.checks_passed} ({self.quiet_checks} with every program stopped, gfix -v -full; "
              f"the others beside the programs, online validation); failed: {len(self.checks_failed)}")
        print(f"  of those passed, with validation errors that a sweep made go away: {len(self.collected)}")
        for label, failures in self.checks_failed:
            print(f"  failed {label}: {' | '.join(failures)}")

    def main(self):
        started = time.monotonic()
        code, said = self.run_tool([self.soak, "create", self.database, self.args.script, str(self.args.page_size)])
        if code != 0:
            raise SystemExit(f"the company database was not made: {said}")
        print(f"soak in {self.folder}, page size {self.args.page_size}, seed {self.args.seed}", flush=True)
        try:
            for number in range(1, self.args.rounds + 1):
                self.round(number)
            self.quiet_check("end")
        finally:
            self.figures(started)
        if not self.checks_failed and not self.args.keep:
            shutil.rmtree(self.folder)
        return 1 if self.checks_failed else 0


def main():
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=300, help="kills (default 300)")
    parser.add_argument("--build", default=os.path.join(repo, "build"), help="the build folder")
    parser.add_argument("--script", default=os.path.join(repo, "sqlscript", "SQLScript.sql"),
                        help="the company database's creation script")
    parser.add_argument("--page-size", type=int, default=4096,
                        help="the database's page size (default 4096, the size the desktop makes company databases with)")
    parser.add_argument("--folder", help="where the database and the engine's root go (default: a new temporary folder)")
    parser.add_argument("--seed", type=int, default=random.randrange(1 << 31))
    parser.add_argument("--work-min", type=float, default=0.2, help="least seconds of work before a kill")
    parser.add_argument("--work-max", type=float, default=6.0, help="most seconds of work before a kill")
    parser.add_argument("--bound", type=float, default=60.0,
                        help="seconds the others may take to go on before the soak stops as held back")
    parser.add_argument("--quiet-every", type=int, default=50,
                        help="rounds between checks with every program stopped (0: only at the end)")
    parser.add_argument("--keep", action="store_true", help="keep the folder even when nothing failed")
    return Soak(parser.parse_args()).main()


if __name__ == "__main__":
    sys.exit(main())
