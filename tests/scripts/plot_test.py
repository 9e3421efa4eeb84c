#!/usr/bin/env python3
"""The reading side of scripts/plot.py: what it makes of a run's output folder (moves, motion
bands, joints, events), each refusal of a missing or malformed file with its exact message and
status, its message without matplotlib, and mutated traces that must end in a refusal or a
reading, never in a traceback.

    python3 tests/scripts/plot_test.py PLOT_PY
"""
import importlib.util
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

PLOT = None  # the script's path, from the command line
plot = None  # the script as a module

TRACE = """tick,kind,subject,a,b,c,d,e,f
0,event,attitude,attitude roll=0 pitch=0
4,play,PRM:/r1/c1-Joint2:j1,0,0,0,0,0,0
4,play,PRM:/r4/c1-Joint2:j1,10,5,-1,8,0,0
5,calibrate,PRM:/r1/c1-Joint2:j1,512,0,1,-100,100
5,play,PRM:/r1/c1-Joint2:j1,100,50,0,8,0,0
6,event,ball,"ball x=1 y=2 colour=10,20,30"
500,play,PRM:/r4/c1-Joint2:j1,20,15,0,8,0,0
"""

CONSOLE = """ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToFD frame=100
FinishCommand 0x01030001 id=1 mask=0x00000111 name=oStanding frame=100
CdtReply command=0 status=0
ReportPosture 0x01020001 id=-1 mask=0x00000010 name=StandToWalk frame=150
ReportPosture 0x01020001 id=-1 mask=0x00000010 name=oWalking frame=300
ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StayToStand frame=150
"""

LOG = """zelko: Client: Start -> status 0
moves: whole body: id 1 oStanding (a.scn:1 at 100 ms): complete at 800 ms
moves: legs: id 2 oWalking (a.scn:2 at 100 ms): complete at 2400 ms
moves: legs: id 3 oStanding (a.scn:3 at 100 ms): incomplete at 3000 ms: emergency stop at 3000 ms (a.scn:5)
moves: head: id 4 oStanding (a.scn:4 at 1000 ms): not ended when the run ended
moves: tail: id 5 oStanding (a.scn:6 at 9000 ms): not sent: the run ended first
"""


def write_output(folder, trace=TRACE, console=CONSOLE, log=LOG):
    """An output folder; a file given as None is left out."""
    os.makedirs(folder, exist_ok=True)
    for name, text in (("robot-trace.csv", trace), ("Client.console", console),
                       ("kernel.log", log)):
        if text is not None:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(text.encode("utf-8") if isinstance(text, str) else text)


def run_plot(args, env=None):
    result = subprocess.run([sys.executable, PLOT] + args, capture_output=True, text=True,
                            env=env, timeout=60)
    return result.returncode, result.stdout, result.stderr


class OutputFolder(unittest.TestCase):
    """A test with an output folder of its own, self.out, removed after it."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.tmp.name, "out")

    def tearDown(self):
        self.tmp.cleanup()


class Reading(OutputFolder):
    def test_moves_motions_joints_and_events_of_an_output_folder(self):
        write_output(self.out)
        trace, moves, bands = plot.read_output(self.out)
        self.assertEqual({j: tuple(map(list, v)) for j, v in trace.joints.items()}, {
            "PRM:/r1/c1-Joint2:j1": ([4, 5], [0, 100], [0, 50]),
            "PRM:/r4/c1-Joint2:j1": ([4, 500], [10, 20], [5, 15]),
        })
        self.assertEqual(trace.events, [(0, "attitude"), (6, "ball")])
        # A move starts when sent or when the move before it on its part ended; one not ended
        # lasts to the trace's last tick (500 x 8 ms); one never sent is left out.
        self.assertEqual([(m.part, m.label, m.start_ms, m.end_ms, m.outcome) for m in moves], [
            ("whole body", "id 1 oStanding", 100, 800, "complete"),
            ("legs", "id 2 oWalking", 100, 2400, "complete"),
            ("legs", "id 3 oStanding", 2400, 3000, "incomplete"),
            ("head", "id 4 oStanding", 1000, 4000, "not ended"),
        ])
        # A motion starts at the end of the one before it on an overlapping part, or at the start
        # of the move it played for when later (StayToStand: move 4, sent at 1000 ms).
        self.assertEqual(bands, [
            ("whole body", "NToFD", 100, 800),
            ("legs", "StandToWalk", 800, 1200),
            ("legs", "oWalking", 1200, 2400),
            ("head", "StayToStand", 1000, 1200),
        ])

    def test_without_client_and_kernel_log_there_are_no_bands(self):
        write_output(self.out, console=None, log=None)
        trace, moves, bands = plot.read_output(self.out)
        self.assertEqual((len(trace.joints), moves, bands), (2, [], []))

    def test_a_body_part_by_its_locator(self):
        cases = [("PRM:/r1/c1/c2-Joint2:j2", "head"), ("PRM:/r2/c1-Joint2:j1", "legs"),
                 ("PRM:/r5/c1/c2/c3-Joint2:j3", "legs"), ("PRM:/r6/c2-Joint2:j2", "tail"),
                 ("PRM:/r7/c1-Joint2:j1", "other"), ("PRM:/b1-Accel:x", "other")]
        for locator, part in cases:
            self.assertEqual(plot.part_of_locator(locator), part, locator)


class Refusals(OutputFolder):
    def test_each_missing_or_malformed_input_is_named_with_its_reason(self):
        lines = TRACE.splitlines(keepends=True)
        header = lines[0]
        t = os.path.join(self.out, "robot-trace.csv")
        c = os.path.join(self.out, "Client.console")
        k = os.path.join(self.out, "kernel.log")
        cases = [
            ("no trace", {"trace": None}, t + ": cannot read: No such file or directory"),
            ("empty trace", {"trace": ""}, t + ": empty: not a robot trace"),
            ("another header", {"trace": "tick,kind\n" + "".join(lines[1:])},
             t + ":1: not a robot trace: the header is not 'tick,kind,subject,a,b,c,d,e,f'"),
            ("header only", {"trace": header}, t + ": no joint was played: nothing to draw"),
            ("short play record", {"trace": header + "4,play,PRM:/r1/c1-Joint2:j1,0,0\n"},
             t + ":2: a play record has 9 fields, this one 5"),
            ("event with a field more", {"trace": "".join(lines[:2]) + "5,event,push,a,b\n"},
             t + ":3: a event record has 4 fields, this one 5"),
            ("not a number", {"trace": "".join(lines[:3]) + "4,play,j,0,x,0,0,0,0\n"},
             t + ":4: measured of a play record is not a whole number: 'x'"),
            ("not UTF-8", {"trace": (header + "4,play,j,0,\xff,0,0,0,0\n").encode("latin-1")},
             t + ":2: measured of a play record is not a whole number: '\ufffd'"),
            ("unknown kind", {"trace": "".join(lines[:3]) + "4,jump,x\n"},
             t + ":4: unknown record kind 'jump'"),
            ("blank line", {"trace": "".join(lines[:3]) + "\n" + "".join(lines[3:])},
             t + ":4: unknown record kind ''"),
            ("quote not closed", {"trace": "".join(lines[:3]) + '6,event,ball,"ball x=1\n5,a\n'},
             t + ":4: not CSV: unexpected end of data"),
            ("tick going back", {"trace": "".join(lines[:6]) + "4,play,j,0,0,0,0,0,0\n"},
             t + ":7: tick 4 after tick 5"),
            ("report without frame",
             {"console": "CdtReply command=0 status=0\n"
                         "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToFD\n"},
             c + ":2: a ReportPosture line without mask=0x........ name=NAME frame=N"),
            ("moves line cut", {"log": "zelko: x\nmoves: legs: id two\n"},
             k + ":2: a moves line without 'PART: id N NAME (SOURCE at T ms): OUTCOME'"),
            ("unknown outcome",
             {"log": "moves: legs: id 2 oWalking (a.scn:2 at 100 ms): finished at 5 ms\n"},
             k + ":1: unknown outcome of a move: 'finished at 5 ms'"),
        ]
        for name, files, message in cases:
            with self.subTest(name):
                shutil.rmtree(self.out, ignore_errors=True)
                write_output(self.out, **{"trace": TRACE, "console": CONSOLE, "log": LOG, **files})
                self.assertEqual(run_plot([self.out]), (1, "", message + "\n"))

    def test_a_missing_folder_and_an_unplayed_joint(self):
        missing = os.path.join(self.tmp.name, "none")
        self.assertEqual(run_plot([missing]), (1, "", missing + ": no such folder\n"))
        write_output(self.out)
        self.assertEqual(
            run_plot([self.out, "--joints", "PRM:/r1/c1-Joint2:j1,PRM:/r9-Joint2:j1"]),
            (2, "", "plot.py: --joints: " + os.path.join(self.out, "robot-trace.csv") +
             " never played joint PRM:/r9-Joint2:j1\n"))

    def test_without_matplotlib_it_says_so_and_exits_2(self):
        # A matplotlib that cannot be imported stands first on the module path.
        stub = os.path.join(self.tmp.name, "stub", "matplotlib")
        os.makedirs(stub)
        with open(os.path.join(stub, "__init__.py"), "w") as f:
            f.write("raise ImportError('no matplotlib here')\n")
        write_output(self.out)
        env = dict(os.environ, PYTHONPATH=os.path.dirname(stub))
        self.assertEqual(run_plot([self.out], env=env), (
            2, "", "plot.py: matplotlib is not installed for " + sys.executable +
            " (Debian: apt-get install python3-matplotlib)\n"))
        self.assertFalse(os.path.exists(os.path.join(self.out, "robot-plot.png")))


class MutatedTraces(unittest.TestCase):
    """Bytes of a valid output folder's files changed at random: reading ends in a reading or in
    a refusal that names the file, never in another exception."""

    def test_mutations_end_in_a_reading_or_a_refusal(self):
        rng = random.Random(20261218)
        alphabet = b'0123456789,-"\n\r x\xff\x00'
        sources = {"robot-trace.csv": TRACE.encode(), "Client.console": CONSOLE.encode(),
                   "kernel.log": LOG.encode()}
        with tempfile.TemporaryDirectory() as tmp:
            for case in range(600):
                name = rng.choice(sorted(sources))
                data = bytearray(sources[name])
                for _ in range(rng.randint(1, 4)):
                    at = rng.randrange(len(data) + 1)
                    action = rng.randrange(3)
                    if action == 0 and at < len(data):
                        del data[at:at + rng.randint(1, 8)]
                    elif action == 1 and at < len(data):
                        data[at] = rng.choice(alphabet)
                    else:
                        data[at:at] = bytes([rng.choice(alphabet)])
                folder = os.path.join(tmp, str(case))
                files = {"trace": TRACE, "console": CONSOLE, "log": LOG}
                files[{"robot-trace.csv": "trace", "Client.console": "console",
                       "kernel.log": "log"}[name]] = bytes(data)
                write_output(folder, **files)
                try:
                    plot.read_output(folder)
                except plot.InputError as error:
                    self.assertTrue(str(error).startswith(os.path.join(folder, "")), str(error))


def main():
    global PLOT, plot
    PLOT = sys.argv.pop(1)
    spec = importlib.util.spec_from_file_location("plot", PLOT)
    plot = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(plot)
    unittest.main()


if __name__ == "__main__":
    main()
