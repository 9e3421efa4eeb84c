#!/usr/bin/env python3
"""Draws what the robot did in a run, from the run's output folder, as one PNG.

    python3 scripts/plot.py OUT_DIR [-o FILE.png] [--joints LOCATOR,LOCATOR...]

The picture, over virtual time in seconds:
  - bands: per body part the moves the scenario sent (kernel.log's "moves:" lines; green complete,
    red incomplete, grey not ended) and the motions that played (Client.console's ReportPosture
    lines), and the simulated robot's own scenario events (the trace's event records);
  - per body part (head, legs, tail) the commanded angle of each of its joints, in degrees, from
    the trace's play records;
  - per joint named with --joints (its locator, as in the trace) the measured angle against the
    commanded one.

A move's band runs from when it was sent, or from the end of the move before it on the same body
part when that is later, to when it ended. A motion's band ends at its last joint frame (the
ReportPosture's frame) and begins at the end of the motion before it on an overlapping body part
(the whole body overlaps every part), or, when later, at the start of the move it played for (the
move of an overlapping part whose band holds the motion's end).

robot-trace.csv must be there; kernel.log and Client.console are read when they are (a run
without the scripted client has no moves). The picture goes to OUT_DIR/robot-plot.png unless -o
names another file. matplotlib (Debian: python3-matplotlib) is needed only for the drawing; the
files are read and checked first.

Exit status: 0 the picture was written; 1 an input file is missing or malformed ("FILE:LINE:
reason", or "FILE: reason") or the picture cannot be written; 2 a wrong command line, a joint of
--joints that the trace never played, or matplotlib missing.
"""
import argparse
import array
import bisect
import csv
import os
import re
import sys

TICK_MS = 8  # one tick of the simulated robot
DEGREES_PER_MICRORADIAN = 180.0 / 3.141592653589793 / 1000000.0
TRACE_HEADER = ["tick", "kind", "subject", "a", "b", "c", "d", "e", "f"]

# The trace's records: the number of fields of each kind, and the names of its whole-number fields
# by position (the others are text).
RECORDS = {
    "play": (9, {0: "tick", 3: "command", 4: "measured", 5: "drive", 6: "P", 7: "I", 8: "D"}),
    "event": (4, {0: "tick"}),
    "calibrate": (8, {0: "tick", 3: "control", 4: "x0", 5: "s0", 6: "xmin", 7: "xmax"}),
}

# Body masks and the parts' names, as Kinex and the kernel's "moves:" lines name them.
PARTS = [("whole body", 0x111), ("head", 0x100), ("legs", 0x010), ("tail", 0x001)]
PART_OF_MASK = {mask: name for name, mask in PARTS}
MASK_OF_PART = {name: mask for name, mask in PARTS}

REPORT_LINE = re.compile(
    r"ReportPosture 0x[0-9a-f]{8} id=-?\d+ mask=0x([0-9a-f]{8}) name=(.*) frame=(-?\d+)")
MOVE_LINE = re.compile(
    r"moves: (whole body|head|legs|tail|mask 0x[0-9a-f]{8}): id (-?\d+) (\S*) "
    r"\((.*?) at (\d+) ms\): (.*)")
MOVE_END = re.compile(r"(complete|incomplete) at (\d+) ms(: .*)?")
MOVE_OPEN = ("not ended when the run ended", "no answer: ")
MOVE_UNSENT = "not sent: the run ended first"


class InputError(Exception):
    """An input file that is missing or malformed: the message names it and the reason."""


def fail(path, line, reason):
    where = "%s:%d" % (path, line) if line else path
    raise InputError("%s: %s" % (where, reason))


def open_text(path):
    """The file as text; bytes that are not UTF-8 read as U+FFFD, so a number holding one is
    refused with its line and a name holding one is drawn as it reads."""
    try:
        return open(path, newline="", encoding="utf-8", errors="replace")
    except OSError as error:
        fail(path, 0, "cannot read: " + (error.strerror or str(error)))


def lines_of(path):
    """The lines of a text file with their numbers, without their line ends."""
    with open_text(path) as f:
        for number, line in enumerate(f, 1):
            yield number, line.rstrip("\r\n")


def part_of_locator(locator):
    """The body part a joint belongs to, by its locator's first element (docs/motions.md)."""
    match = re.match(r"PRM:/r(\d+)/", locator)
    number = int(match.group(1)) if match else 0
    if number == 1:
        return "head"
    if 2 <= number <= 5:
        return "legs"
    if number == 6:
        return "tail"
    return "other"


class Trace:
    def __init__(self):
        # locator -> (ticks, commands, measured), 64-bit arrays, in the order first played
        self.joints = {}
        self.events = []  # (tick, verb)
        self.last_tick = 0


def checked_record(path, line, row):
    kind = row[1] if len(row) > 1 else ""
    if kind not in RECORDS:
        fail(path, line, "unknown record kind '%s'" % kind)
    count, numbers = RECORDS[kind]
    if len(row) != count:
        fail(path, line, "a %s record has %d fields, this one %d" % (kind, count, len(row)))
    values = {}
    for position, name in numbers.items():
        text = row[position]
        if not re.fullmatch(r"-?\d+", text):
            fail(path, line, "%s of a %s record is not a whole number: '%s'" % (name, kind, text))
        values[name] = int(text)
    return kind, values


def read_trace(path):
    trace = Trace()
    with open_text(path) as f:
        reader = csv.reader(f, strict=True)
        while True:
            # A record is named by its first line (a quoted field may hold line breaks).
            line = reader.line_num + 1
            try:
                row = next(reader)
            except StopIteration:
                break
            except csv.Error as error:
                fail(path, line, "not CSV: %s" % error)
            if line > 1:
                add_record(trace, path, line, row)
            elif row != TRACE_HEADER:
                fail(path, 1, "not a robot trace: the header is not '%s'" % ",".join(TRACE_HEADER))
        if reader.line_num == 0:
            fail(path, 0, "empty: not a robot trace")
    if not trace.joints:
        fail(path, 0, "no joint was played: nothing to draw")
    return trace


def add_record(trace, path, line, row):
    kind, values = checked_record(path, line, row)
    tick = values["tick"]
    if tick < trace.last_tick:
        fail(path, line, "tick %d after tick %d" % (tick, trace.last_tick))
    trace.last_tick = tick
    if kind == "play":
        ticks, commands, measured = trace.joints.setdefault(
            row[2], (array.array("q"), array.array("q"), array.array("q")))
        ticks.append(tick)
        commands.append(values["command"])
        measured.append(values["measured"])
    elif kind == "event":
        trace.events.append((tick, row[2]))


def read_motions(path):
    """Client.console's ReportPosture lines: (mask, name, frame) in the order received."""
    motions = []
    for number, line in lines_of(path):
        if not line.startswith("ReportPosture "):
            continue
        match = REPORT_LINE.fullmatch(line)
        if match is None:
            fail(path, number, "a ReportPosture line without mask=0x........ name=NAME frame=N")
        motions.append((int(match.group(1), 16), match.group(2), int(match.group(3))))
    return motions


class Move:
    def __init__(self, part, label, sent_ms, end_ms, outcome):
        self.part, self.label, self.sent_ms, self.end_ms, self.outcome = (
            part, label, sent_ms, end_ms, outcome)
        self.start_ms = sent_ms


def read_moves(path, run_end_ms):
    """kernel.log's "moves:" lines, per body part in the order sent; a move not ended lasts to the
    run's end, one never sent is left out."""
    moves = []
    for number, line in lines_of(path):
        if not line.startswith("moves: "):
            continue
        match = MOVE_LINE.fullmatch(line)
        if match is None:
            fail(path, number, "a moves line without 'PART: id N NAME (SOURCE at T ms): OUTCOME'")
        part, ident, name, _, sent, outcome = match.groups()
        label = "id %s %s" % (ident, name)
        if outcome == MOVE_UNSENT:
            continue
        end = MOVE_END.fullmatch(outcome)
        if end is not None:
            moves.append(Move(part, label, int(sent), int(end.group(2)), end.group(1)))
        elif outcome.startswith(MOVE_OPEN):
            moves.append(Move(part, label, int(sent), max(run_end_ms, int(sent)), "not ended"))
        else:
            fail(path, number, "unknown outcome of a move: '%s'" % outcome)
    # A move waits behind the moves of its body part sent before it.
    previous_end = {}
    for move in moves:
        move.start_ms = min(max(move.sent_ms, previous_end.get(move.part, 0)), move.end_ms)
        previous_end[move.part] = move.end_ms
    return moves


def mask_of_part(part):
    return MASK_OF_PART[part] if part in MASK_OF_PART else int(part.split()[1], 16)


def mask_bits(mask):
    return [1 << bit for bit in range(32) if mask >> bit & 1]


def motion_bands(motions, moves):
    """(part name, motion name, start ms, end ms) of each motion; see the page's head. A long run
    repeats a looping motion many thousand times, so each motion looks only at the last end of
    each mask bit and at the moves that may hold its end."""
    by_end = {}  # mask bit -> ([end ms], [start ms]) of its moves, by end
    for move in sorted(moves, key=lambda m: m.end_ms):
        for bit in mask_bits(mask_of_part(move.part)):
            ends, starts = by_end.setdefault(bit, ([], []))
            ends.append(move.end_ms)
            starts.append(move.start_ms)
    last_end = {}  # mask bit -> end ms of the last motion that moved it
    bands = []
    for mask, name, frame in motions:
        end_ms = frame * TICK_MS
        bits = mask_bits(mask)
        start_ms = max([last_end.get(bit, 0) for bit in bits] + [0])
        for bit in bits:
            ends, starts = by_end.get(bit, ([], []))
            # The moves ending at or after the motion's end, while they started before it.
            for at in range(bisect.bisect_left(ends, end_ms), len(ends)):
                if starts[at] >= end_ms:
                    break
                start_ms = max(start_ms, starts[at])
        start_ms = min(start_ms, end_ms)
        for bit in bits:
            last_end[bit] = max(last_end.get(bit, 0), end_ms)
        bands.append((PART_OF_MASK.get(mask, "mask 0x%08x" % mask), name, start_ms, end_ms))
    return bands


def read_output(out_dir):
    if not os.path.isdir(out_dir):
        fail(out_dir, 0, "no such folder")
    trace = read_trace(os.path.join(out_dir, "robot-trace.csv"))
    run_end_ms = trace.last_tick * TICK_MS
    log = os.path.join(out_dir, "kernel.log")
    moves = read_moves(log, run_end_ms) if os.path.exists(log) else []
    console = os.path.join(out_dir, "Client.console")
    motions = read_motions(console) if os.path.exists(console) else []
    return trace, moves, motion_bands(motions, moves)


def seconds(ms):
    return ms / 1000.0


def draw_bands(axes, moves, bands, events, lanes, run_ms):
    colours = {"complete": "#8fd18f", "incomplete": "#f08c8c", "not ended": "#c8c8c8"}
    # A band narrower than a hundredth of the run goes without its name, which would hide others.
    named = max(run_ms, 1) / 100.0
    for move in moves:
        y = lanes[(move.part, "moves")]
        width = seconds(move.end_ms - move.start_ms)
        axes.broken_barh([(seconds(move.start_ms), width)], (y - 0.4, 0.8),
                         facecolors=colours[move.outcome], edgecolors="black", linewidth=0.5)
        if move.end_ms - move.start_ms >= named:
            axes.text(seconds(move.start_ms), y, " " + move.label, va="center", fontsize=7)
    for index, (part, name, start, end) in enumerate(bands):
        y = lanes[(part, "motions")]
        axes.broken_barh([(seconds(start), seconds(end - start))], (y - 0.4, 0.8),
                         facecolors="#9ec5e8" if index % 2 == 0 else "#c9b3e0",
                         edgecolors="black", linewidth=0.5)
        if end - start >= named:
            axes.text(seconds(start), y, " " + name, va="center", fontsize=7)
    if events:
        y = lanes[("scenario", "events")]
        for tick, verb in events:
            axes.plot([seconds(tick * TICK_MS)], [y], marker="v", color="black", markersize=5)
            axes.text(seconds(tick * TICK_MS), y + 0.3, verb, fontsize=7, rotation=30)
    axes.set_yticks(list(lanes.values()))
    axes.set_yticklabels(["%s %s" % key for key in lanes])
    axes.set_ylim(-0.7, len(lanes) - 0.3)
    axes.invert_yaxis()
    axes.set_title("moves (green complete, red incomplete, grey not ended), motions and "
                   "the robot's scenario events")


def band_lanes(moves, bands, events):
    names = [name for name, _ in PARTS]
    extra = sorted(({m.part for m in moves} | {b[0] for b in bands}) - set(names))
    lanes = {}
    for part in names + extra:
        if any(m.part == part for m in moves):
            lanes[(part, "moves")] = len(lanes)
        if any(b[0] == part for b in bands):
            lanes[(part, "motions")] = len(lanes)
    if events:
        lanes[("scenario", "events")] = len(lanes)
    return lanes


def draw(trace, moves, bands, joints, png):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as pyplot
    except ImportError:
        print("plot.py: matplotlib is not installed for %s (Debian: apt-get install "
              "python3-matplotlib)" % sys.executable, file=sys.stderr)
        return 2
    by_part = {}
    for locator in trace.joints:
        by_part.setdefault(part_of_locator(locator), []).append(locator)
    parts = [p for p in ("head", "legs", "tail", "other") if p in by_part]
    lanes = band_lanes(moves, bands, trace.events)
    heights = ([max(1.5, 0.35 * len(lanes))] if lanes else []) + [2.5] * (len(parts) + len(joints))
    figure, axes = pyplot.subplots(len(heights), 1, sharex=True, squeeze=False,
                                   figsize=(14, sum(heights) + 1),
                                   gridspec_kw={"height_ratios": heights})
    axes = [row[0] for row in axes]
    if lanes:
        draw_bands(axes.pop(0), moves, bands, trace.events, lanes, trace.last_tick * TICK_MS)
    for part in parts:
        panel = axes.pop(0)
        for locator in by_part[part]:
            ticks, commands, _ = trace.joints[locator]
            panel.plot([seconds(t * TICK_MS) for t in ticks],
                       [c * DEGREES_PER_MICRORADIAN for c in commands], linewidth=0.8,
                       label=locator)
        shade_motions(panel, bands, part)
        panel.set_title("%s: commanded joint angles" % part)
        panel.set_ylabel("degrees")
        panel.legend(fontsize=6, ncol=4 if len(by_part[part]) > 4 else 1, loc="upper left")
    for locator in joints:
        panel = axes.pop(0)
        ticks, commands, measured = trace.joints[locator]
        times = [seconds(t * TICK_MS) for t in ticks]
        panel.plot(times, [c * DEGREES_PER_MICRORADIAN for c in commands], linewidth=0.8,
                   label="commanded")
        panel.plot(times, [m * DEGREES_PER_MICRORADIAN for m in measured], linewidth=0.8,
                   label="measured")
        shade_motions(panel, bands, part_of_locator(locator))
        panel.set_title("%s: measured against commanded" % locator)
        panel.set_ylabel("degrees")
        panel.legend(fontsize=7, loc="upper left")
    figure.axes[-1].set_xlabel("virtual time (s)")
    figure.tight_layout()
    try:
        figure.savefig(png, format="png", dpi=100)
    except OSError as error:
        print("%s: cannot write: %s" % (png, error.strerror or error), file=sys.stderr)
        return 1
    print("wrote %s" % png)
    return 0


def shade_motions(panel, bands, part):
    """The motions that moved this part (its own and the whole body's) behind its curves."""
    for part_name, _, start, end in bands:
        if part_name in (part, "whole body"):
            panel.axvspan(seconds(start), seconds(end), color="#9ec5e8", alpha=0.15, linewidth=0)


def main(argv):
    parser = argparse.ArgumentParser(
        prog="plot.py", description="Draws a run's joint angles, moves and motions as a PNG.")
    parser.add_argument("out_dir", metavar="OUT_DIR", help="the run's output folder")
    parser.add_argument("-o", dest="png", metavar="FILE.png",
                        help="the picture (default OUT_DIR/robot-plot.png)")
    parser.add_argument("--joints", default="", metavar="LOCATOR,LOCATOR",
                        help="joints to draw measured against commanded, by locator")
    args = parser.parse_args(argv)
    joints = [j for j in args.joints.split(",") if j]
    try:
        trace, moves, bands = read_output(args.out_dir)
    except InputError as error:
        print(error, file=sys.stderr)
        return 1
    trace_path = os.path.join(args.out_dir, "robot-trace.csv")
    for locator in joints:
        if locator not in trace.joints:
            print("plot.py: --joints: %s never played joint %s" % (trace_path, locator),
                  file=sys.stderr)
            return 2
    return draw(trace, moves, bands, joints,
                args.png or os.path.join(args.out_dir, "robot-plot.png"))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
