"""Runs the comparison of list views and writes docs/benchmarks.md with its plots.

Every figure is taken from several processes: the benchmark program (ours and the Qt lists that run
inside it) three times with 30 interleaved repetitions of each benchmark; each stored peer program
three times with its own repetitions; each owner-data peer in five processes of its own, one run of
the count a process. A figure is then the fastest and the median of all its repetitions. Each
process runs under a time and a memory limit, so one that crashes or hangs is reported and the run
goes on. Started by `./bench --report`; Debian's Python runs it, for Debian's matplotlib.
"""

import argparse
import datetime
import json
import os
import platform
import random
import re
import resource
import signal
import statistics
import subprocess
import sys
import tempfile
import textwrap
import threading
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

FILL_ROWS = [10000, 100000, 1000000]
OWNER_DATA_COUNTS = [10000, 1000000, 20000000, 100000000, 2147483647]
SORT_ROWS = [100000, 1000000, 10000000]
# QTreeWidget's sort of 10,000,000 rows would take minutes and more memory than its process has.
QT_SORT_ROWS = [100000, 1000000]
FIRST_FILL_ROWS = [1000000, 10000000]
MEMORY_ROWS = 1000000
# The "Populate!" techniques, ours at three counts and the Qt lists' own versions of them at two.
TECHNIQUE_ROWS = [10000, 100000, 1000000]
QT_TECHNIQUE_ROWS = [10000, 100000]

# How often each figure is taken: processes of the benchmark program and of each stored peer, and
# the repetitions inside each.
ROUNDS = 3
REPETITIONS = 30
# Fewer repetitions where one takes a second or more (the list made and filled before the timed
# refill included), so that the report stays under 20 minutes; the report says which.
FEWER_REPETITIONS = {
    "BM_QTreeWidgetFill/100000": 10, "BM_QStandardItemModelFill/100000": 10,
    "BM_QTreeWidgetFill/1000000": 3, "BM_QStandardItemModelFill/1000000": 3, "BM_BaselineRows/1000000": 10,
    "BM_FirstFill/10000000": 3, "BM_FreshWriteLimit/10000000": 5,
    "BM_FreshProcessPopulate/1000000": 10, "BM_FreshProcessPopulate/10000000": 3,
    "BM_FreshProcessWriteLimit/1000000": 10, "BM_FreshProcessWriteLimit/10000000": 3,
    "BM_StoredFill/10000000": 5,
    "BM_SortByCaption/1000000": 5, "BM_BaselineSort/1000000": 5,
    "BM_SortByCaption/10000000": 2, "BM_BaselineSort/10000000": 1,
    "BM_QTreeWidgetSort/100000": 3, "BM_QTreeWidgetSort/1000000": 1,
    "BM_HeaderClickSort/1000000": 5,
    "BM_QTreeWidgetFillTechniques/rows:100000/techniques:1": 3,
    "BM_QTreeWidgetFillTechniques/rows:100000/techniques:2": 3,
    "BM_QTreeWidgetFillTechniques/rows:100000/techniques:3": 3,
    "BM_QStandardItemModelFillTechniques/rows:100000/techniques:1": 3,
    "BM_QStandardItemModelFillTechniques/rows:10000/techniques:2": 5,
    "BM_QStandardItemModelFillTechniques/rows:10000/techniques:3": 5,
    **{f"BM_Populate/rows:1000000/techniques:{bits}": 10 for bits in range(8)},
    "BM_StartToWindow": 1, "BM_QtWindowStartToWindow": 1,
}
# Measured in the first of the rounds only, to keep the report under 20 minutes: a repetition takes
# seconds, std::stable_sort's a quarter of a minute.
FIRST_ROUND_ONLY = {"BM_SortByCaption/10000000", "BM_BaselineSort/10000000"}
# The figures of memory do not vary from run to run: one a process.
ONCE = {"BM_StoredRowMemory", "BM_BaselineRowMemory", "BM_QTreeWidgetRowMemory", "BM_QStandardItemModelRowMemory"}
# Processes of each owner-data peer per count: each runs the count set up to five times and
# reports its median.
PEER_PROCESSES = 5
# A stored peer's fill stops repeating once its refills took 10 s, after three at least.
PEER_REPETITIONS = {10000: REPETITIONS, 100000: REPETITIONS, 1000000: 10}
# Untimed repaints before a peer's timed ones, where its first ones are not what a program gets:
# a JVM compiles the paint's code only after it ran many times.
WARM_UP_PAINTS = {"JTable": 3000}
# Our repaint run again on the report's X server, as the peers there draw.
ON_X = "@x"

RUN_TIMEOUT_S = 1800
PEER_TIMEOUT_S = 300
# The benchmark program's address space, and each peer's (as the benchmark program gives its own).
RUN_ADDRESS_SPACE = 12 << 30
PEER_ADDRESS_SPACE = 6 << 30

BASELINE = "a std::vector of std::string rows (the program's own array)"
OURS = "ours (TListView)"
OURS_OWNER = "ours (owner-data TListView)"


def bench_list(name, **more):
    return dict(bench=name, **more)


def peer_list(name):
    return {"peer": name}


# Each kind of work: ours first, then the others, as (label, where its figures come from).
FILL = [(OURS, bench_list("BM_StoredFill")), (BASELINE, bench_list("BM_BaselineRows")),
        ("Qt 6 QTreeWidget", bench_list("BM_QTreeWidgetFill")),
        ("Qt 6 QStandardItemModel + QTableView", bench_list("BM_QStandardItemModelFill")),
        ("FLTK 1.3 Fl_Browser", peer_list("Fltk")),
        ("GTK 3 GtkTreeView + GtkListStore", peer_list("GtkTreeView")),
        ("Swing JTable + DefaultTableModel", peer_list("JTable")),
        ("Tk 8.6 ttk::treeview", peer_list("TtkTreeview"))]
MEMORY = [(OURS, bench_list("BM_StoredRowMemory")), (BASELINE, bench_list("BM_BaselineRowMemory")),
          ("Qt 6 QTreeWidget", bench_list("BM_QTreeWidgetRowMemory")),
          ("Qt 6 QStandardItemModel + QTableView", bench_list("BM_QStandardItemModelRowMemory")),
          ("FLTK 1.3 Fl_Browser", peer_list("Fltk")),
          ("GTK 3 GtkTreeView + GtkListStore", peer_list("GtkTreeView")),
          ("Swing JTable + DefaultTableModel (Java heap)", peer_list("JTable")),
          ("Tk 8.6 ttk::treeview", peer_list("TtkTreeview"))]
OWNER_DATA = [(OURS_OWNER, bench_list("BM_OwnerDataCount")),
              ("Qt 6 QTableView + QAbstractTableModel", bench_list("BM_QTableViewOwnerDataCount")),
              ("Qt Quick TableView + QAbstractTableModel", bench_list("BM_QuickTableViewOwnerDataCount")),
              ("GTK 4 GtkColumnView + GListModel", bench_list("BM_GtkColumnViewOwnerDataCount")),
              ("GTK 3 GtkTreeView + own GtkTreeModel", bench_list("BM_GtkTreeViewOwnerDataCount")),
              ("FLTK 1.3 Fl_Table_Row", bench_list("BM_FltkOwnerDataCount")),
              ("Swing JTable + AbstractTableModel", bench_list("BM_JTableOwnerDataCount")),
              ("Dear ImGui table + ImGuiListClipper, vertices only", bench_list("BM_ImGuiTableOwnerDataCount")),
              ("Dear ImGui table + ImGuiListClipper, drawn (OpenGL, software)", bench_list("BM_ImGuiTableGlOwnerDataCount"))]
SCROLL_OURS = "BM_OwnerDataScrollToEnd"
# The least a refill of 1,000,000 rows can cost for its memory, for scale beside the fill.
KEPT_WRITE_LIMIT = "BM_KeptWriteLimit"
# Both kinds of first fill: a program just started, each repetition a new process, and a process that
# has filled before, its memory given back to the system; each beside its write limit.
FIRST_FILL = [("a new program's first \"Populate!\" (a new process each)", bench_list("BM_FreshProcessPopulate")),
              ("the same, as its window shows it (whole ms)", bench_list("BM_FreshProcessPopulate", counter="window_ms")),
              ("the same program's second \"Populate!\"", bench_list("BM_FreshProcessPopulate", counter="second_populate_ms")),
              ("a new process writing 144 bytes a row into fresh memory", bench_list("BM_FreshProcessWriteLimit")),
              ("ours, first fill in a process that filled before (TListView)", bench_list("BM_FirstFill")),
              ("the same process writing 144 bytes a row into fresh memory", bench_list("BM_FreshWriteLimit"))]
SORT = [("ours (CustomSort)", bench_list("BM_SortByCaption")), ("std::stable_sort, same items", bench_list("BM_BaselineSort")),
        ("Qt 6 QTreeWidget::sortItems", bench_list("BM_QTreeWidgetSort"))]
# Each repaint with where it is drawn: into an image in memory, on the X server (counted until the
# server has drawn it), or not drawn at all.
INTO_IMAGE, ON_X_SERVER, NOT_DRAWN = "into an image", "on the X server", "not drawn"
PAINT = [(OURS_OWNER, bench_list("BM_OwnerDataPaint"), INTO_IMAGE),
         (OURS_OWNER, bench_list("BM_OwnerDataPaint", suffix=ON_X), ON_X_SERVER),
         ("Qt 6 QTableView + QAbstractTableModel", bench_list("BM_QTableViewPaint"), INTO_IMAGE),
         ("Qt Quick TableView (software renderer), texts alternating", peer_list("QuickTableView"), INTO_IMAGE),
         ("GTK 3 GtkTreeView + own GtkTreeModel", peer_list("GtkTreeView"), ON_X_SERVER),
         ("FLTK 1.3 Fl_Table_Row", peer_list("Fltk"), ON_X_SERVER),
         ("Swing JTable, after 3,000 untimed paints", peer_list("JTable"), INTO_IMAGE),
         ("Dear ImGui table, vertices only", peer_list("ImGuiTable"), NOT_DRAWN),
         ("Dear ImGui table (OpenGL, software)", peer_list("ImGuiTableGl"), ON_X_SERVER),
         ("Tk 8.6 ttk::treeview (stored rows)", peer_list("TtkTreeview"), ON_X_SERVER)]
# "Populate!" with each combination of its techniques, as bits: 1 BeginUpdate/EndUpdate, 2 list
# style (vsList), 4 AllocBy set to the count.
TECHNIQUE_NAMES = ["BeginUpdate/EndUpdate", "vsList", "AllocBy"]


def technique_label(bits, names=TECHNIQUE_NAMES):
    return " + ".join(name for index, name in enumerate(names) if bits >> index & 1) or "none"


TECHNIQUES = [(technique_label(bits), bench_list("BM_Populate", techniques=bits)) for bits in range(8)]
HEADER_CLICK = [("header click: sort by \"test\" and repaint", bench_list("BM_HeaderClickSort"))]
# The same ideas on the Qt lists: 1 updates suspended (setUpdatesEnabled(false)), 2 room for the
# rows made first (QTreeWidget: all items added in one call; QStandardItemModel: setRowCount, then
# setItem). Without either, the plain fill of the fill table.
QT_TECHNIQUE_NAMES = ["updates suspended", "rows reserved"]
QT_TECHNIQUES = {
    "Qt 6 QTreeWidget": [(technique_label(bits, QT_TECHNIQUE_NAMES),
                          bench_list("BM_QTreeWidgetFillTechniques", techniques=bits) if bits else bench_list("BM_QTreeWidgetFill"))
                         for bits in range(4)],
    "Qt 6 QStandardItemModel + QTableView": [
        (technique_label(bits, QT_TECHNIQUE_NAMES),
         bench_list("BM_QStandardItemModelFillTechniques", techniques=bits) if bits else bench_list("BM_QStandardItemModelFill"))
        for bits in range(4)],
}
START = [("lvbench", bench_list("BM_StartToWindow")), ("minimal Qt Widgets window", bench_list("BM_QtWindowStartToWindow"))]


# ---------------------------------------------------------------------------------------------
# Running


def in_process_names():
    """The benchmarks of ours and of the lists inside the benchmark program, with their arguments."""
    names = []
    for _, source in FILL:
        if "bench" in source:
            names += [f"{source['bench']}/{rows}" for rows in FILL_ROWS]
    names += [f"{source['bench']}/{MEMORY_ROWS}" for _, source in MEMORY if "bench" in source]
    names.append("BM_StoredRowMemory/10000000")
    names.append(f"{KEPT_WRITE_LIMIT}/1000000")
    for _, source in FIRST_FILL:
        names += [f"{source['bench']}/{rows}" for rows in FIRST_FILL_ROWS]
    names.append("BM_StoredFill/10000000")
    names += [f"BM_OwnerDataCount/{count}" for count in OWNER_DATA_COUNTS]
    names += [f"{SCROLL_OURS}/{count}" for count in OWNER_DATA_COUNTS]
    for _, source in SORT:
        names += [f"{source['bench']}/{rows}" for rows in (QT_SORT_ROWS if "QTree" in source["bench"] else SORT_ROWS)]
    names += [f"{source['bench']}/10000" for _, source, _ in PAINT if "bench" in source and "suffix" not in source]
    names += [source["bench"] for _, source in START]
    names += [key_of(source, "", rows) for _, source in TECHNIQUES for rows in TECHNIQUE_ROWS]
    names += [key_of(source, "", rows) for _, source in HEADER_CLICK for rows in TECHNIQUE_ROWS]
    names += [key_of(source, "", rows) for kinds in QT_TECHNIQUES.values() for _, source in kinds[1:]
              for rows in QT_TECHNIQUE_ROWS]
    # Each name once, in the order first given.
    return list(dict.fromkeys(names))


def listed_benchmarks(bench):
    """The benchmarks the program has, by the names the report uses; None when it cannot list them."""
    try:
        done = subprocess.run([bench, "--benchmark_list_tests=true"], env=dict(os.environ, QT_QPA_PLATFORM="offscreen"),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=120,
                              preexec_fn=limit_memory(RUN_ADDRESS_SPACE), check=False)
    except (OSError, subprocess.TimeoutExpired):
        return None
    return {short_name(line.strip()) for line in done.stdout.splitlines() if line.startswith("BM_")} or None


def peer_process_names(peers):
    """The owner-data peers that the benchmark program runs in processes of their own."""
    names = [f"BM_QTableViewOwnerDataCount/{count}" for count in OWNER_DATA_COUNTS]
    for name, peer in peers.items():
        if peer["ownerdata"]:
            names += [f"BM_{name}OwnerDataCount/{count}" for count in OWNER_DATA_COUNTS]
    return names


def family(name):
    return name.split("/")[0]


def repetitions_of(name):
    if family(name) in ONCE:
        return 1
    return FEWER_REPETITIONS.get(name, REPETITIONS)


def limit_memory(limit):
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


def bench_pattern(names):
    return "^(" + "|".join(re.escape(name) for name in names) + ")(/iterations:1)?(/manual_time)?$"


def short_name(run_name):
    return re.sub(r"(/iterations:1)?(/repeats:\d+)?(/manual_time)?$", "", run_name)


def run_bench(bench, names, repetitions, json_path, on_line, platform_env=None):
    """Runs the named benchmarks in one process, as ./bench does, their repetitions interleaved; calls
    on_line with each repetition's console line. platform_env: the variables of another Qt platform
    than offscreen. The return code, or None after the time ran out."""
    env = dict(os.environ, **(platform_env or {"QT_QPA_PLATFORM": "offscreen"}))
    argv = [bench, f"--benchmark_filter={bench_pattern(names)}", "--benchmark_color=false",
            f"--benchmark_repetitions={repetitions}", "--benchmark_min_time=0.01",
            "--benchmark_enable_random_interleaving=true", "--benchmark_display_aggregates_only=false",
            f"--benchmark_out={json_path}", "--benchmark_out_format=json"]
    with open(json_path + ".err", "w", encoding="utf-8") as errors, \
            subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=errors, text=True,
                             preexec_fn=limit_memory(RUN_ADDRESS_SPACE)) as process:
        deadline = time.monotonic() + RUN_TIMEOUT_S
        timer = threading.Timer(RUN_TIMEOUT_S, process.kill)
        timer.start()
        try:
            for line in process.stdout:
                if line.startswith("BM_") and not re.match(r"\S+_(mean|median|stddev|cv) ", line):
                    on_line(line)
        finally:
            timer.cancel()
        code = process.wait()
        return None if time.monotonic() >= deadline else code


class Figures:
    """Every repetition of every figure, by key: a benchmark's name, or peer:what/argument."""

    def __init__(self):
        self.values = {}    # key -> [ms]
        self.counters = {}  # key -> {counter: [value]}
        self.errors = {}    # key -> the first error seen
        self.skipped = {}   # key -> why repetitions were not run ("not repeated: ...")
        self.labels = {}
        self.context = {}

    def add(self, key, ms=None, counters=None):
        if ms is not None:
            self.values.setdefault(key, []).append(ms)
        for name, value in (counters or {}).items():
            self.counters.setdefault(key, {}).setdefault(name, []).append(value)

    def add_error(self, key, message):
        if message.startswith("not repeated: "):
            self.skipped.setdefault(key, message)
        else:
            self.errors.setdefault(key, message)

    def read_bench_json(self, json_path, suffix=""):
        """The figures of a benchmark program's JSON output, each key with suffix added; counters in
        microseconds (name_us) become milliseconds (name_ms), as the tables give them."""
        try:
            with open(json_path, encoding="utf-8") as out:
                data = json.load(out)
        except (OSError, ValueError):
            return set()
        self.context = data.get("context", self.context)
        seen = set()
        standard = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
                    "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
                    "error_occurred", "error_message", "label", "aggregate_name", "aggregate_unit"}
        for entry in data.get("benchmarks", []):
            if entry.get("run_type") == "aggregate":
                continue
            key = short_name(entry.get("run_name", entry["name"])) + suffix
            seen.add(key)
            if entry.get("error_occurred"):
                self.add_error(key, entry.get("error_message", "error"))
                continue
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry.get("time_unit", "ms")]
            counters = {}
            for name, value in entry.items():
                if name in standard or not isinstance(value, (int, float)):
                    continue
                if name.endswith("_us"):
                    name, value = name[:-len("_us")] + "_ms", value / 1000
                counters[name] = value
            self.add(key, entry["real_time"] * scale, counters)
            if entry.get("label"):
                self.labels[key] = entry["label"]
        return seen

    def stats(self, key, counter=None):
        """(fastest, median, p10, p90, n) of a figure's repetitions, or None."""
        values = self.values.get(key) if counter is None else self.counters.get(key, {}).get(counter)
        if not values:
            return None
        ordered = sorted(values)
        n = len(ordered)
        return (ordered[0], statistics.median(ordered), ordered[int(0.1 * (n - 1))], ordered[int(0.9 * (n - 1))], n)

    def to_json(self):
        return {"values": self.values, "counters": self.counters, "errors": self.errors, "skipped": self.skipped,
                "labels": self.labels, "context": self.context}

    @classmethod
    def from_json(cls, data):
        figures = cls()
        for name in ("values", "counters", "errors", "skipped", "labels", "context"):
            setattr(figures, name, data.get(name, {}))
        return figures


def run_bench_round(bench, names, figures, scratch, progress, repetitions_for=repetitions_of, suffix="",
                    platform_env=None):
    """The named benchmarks in one process a number of repetitions, then whatever a failed process
    left unmeasured one benchmark a process, so a crash or a hang costs only its own figure."""
    groups = {}
    for name in names:
        # A memory figure in a process of its own: memory freed by an earlier benchmark and reused
        # would not show as resident memory added.
        groups.setdefault((repetitions_for(name), name if family(name) in ONCE else ""), []).append(name)

    def on_line(line):
        fields = line.split()
        name = short_name(fields[0])
        error = re.search(r"ERROR OCCURRED: '(.*)'", line)
        if error:
            progress.say_once(f"{name}{suffix}: {error.group(1)}")
        progress.advance(name + suffix)

    for (repetitions, _), group in sorted(groups.items()):
        json_path = os.path.join(scratch, "benchmarks.json")
        if os.path.exists(json_path):
            os.remove(json_path)
        code = run_bench(bench, group, repetitions, json_path, on_line, platform_env)
        seen = figures.read_bench_json(json_path, suffix)
        missing = [name for name in group if name + suffix not in seen]
        if missing:
            progress.say(f"the benchmark program {'timed out' if code is None else f'ended with {code}'}; "
                         f"{len(missing)} benchmarks again, one a process")
        for name in missing:
            os.remove(json_path) if os.path.exists(json_path) else None
            code = run_bench(bench, [name], repetitions, json_path, on_line, platform_env)
            if name + suffix not in figures.read_bench_json(json_path, suffix):
                reason = f"killed at the time limit ({RUN_TIMEOUT_S} s)" if code is None else describe_code(code)
                words = last_words(json_path) if code is not None else ""
                reason += f": {words}" if words else ""
                figures.add_error(name + suffix, f"breaks: {reason}")
                progress.say(f"{name}{suffix}: breaks: {reason}")


class Progress:
    """One line: the measurements done of those planned, the share of the expected time done, and the
    time left, from the time each kind of measurement took so far. On a terminal the line is written
    again in place; into a log it is printed as a line of its own at each further per cent. Messages
    (breaks, retries) are printed as lines of their own."""

    def __init__(self, planned, weight_of):
        self.weight_of = weight_of
        self.total = len(planned)
        self.total_weight = sum(weight_of(key) for key in planned) or 1
        self.done = 0
        self.done_weight = 0
        self.started = time.monotonic()
        self.terminal = sys.stdout.isatty()
        self.last_percent = -1
        self.width = 0
        self.said = set()
        self.loads = [os.getloadavg()[0]]
        self.last_load = time.monotonic()

    def advance(self, key, count=1):
        self.done += count
        self.done_weight += count * self.weight_of(key)
        if time.monotonic() - self.last_load >= 10:
            self.loads.append(os.getloadavg()[0])
            self.last_load = time.monotonic()
        self.show()

    def line(self):
        share = min(self.done_weight / self.total_weight, 1)
        elapsed = time.monotonic() - self.started
        left = elapsed * (1 - share) / share if share > 0 else None
        # The first measurements say too little of the rest.
        left_text = (f"about {int(left // 60)} min {int(left % 60):02d} s left" if left is not None and share >= 0.01
                     else "time left: estimating")
        return f"{min(self.done, self.total):,} of {self.total:,} measurements, {share:.0%}, {left_text}"

    def show(self):
        text = self.line()
        if self.terminal:
            sys.stdout.write("\r" + text.ljust(self.width))
            self.width = len(text)
            sys.stdout.flush()
            return
        percent = int(100 * min(self.done_weight / self.total_weight, 1))
        if percent != self.last_percent:
            self.last_percent = percent
            print(text, flush=True)

    def say_once(self, message):
        if message not in self.said:
            self.said.add(message)
            self.say(message)

    def say(self, message):
        if self.terminal:
            sys.stdout.write("\r" + " " * self.width + "\r")
            self.width = 0
        print(message, flush=True)
        if self.terminal:
            self.show()

    def finish(self):
        if self.terminal:
            sys.stdout.write("\n")
        self.loads.append(os.getloadavg()[0])


def last_words(json_path):
    """The last line the benchmark program wrote to stderr that is not one of its usual notices: why
    it ended, where it says."""
    try:
        with open(json_path + ".err", encoding="utf-8", errors="replace") as errors:
            lines = [line.strip() for line in errors if line.strip()]
    except OSError:
        return ""
    usual = ("***WARNING***", "QStandardPaths:")
    lines = [line for line in lines if not line.startswith(usual)]
    return lines[-1][:300] if lines else ""


def describe_code(code):
    if code < 0:
        try:
            return f"crash ({signal.Signals(-code).name})"
        except ValueError:
            return f"crash (signal {-code})"
    return f"exit code {code}"


class XServer:
    """A private Xvfb for the peers the report runs itself."""

    def __init__(self):
        self.process = None
        self.display = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        try:
            self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                             "-nolisten", "tcp"], pass_fds=(write_end,),
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except OSError:
            return self
        os.close(write_end)
        with os.fdopen(read_end) as display_fd:
            number = display_fd.readline().strip()
        if number:
            self.display = f":{number}"
        return self

    def __exit__(self, *exc):
        if self.process:
            self.process.terminate()
            self.process.wait()


def run_peer(peer, args, display):
    """One process of a peer program: its key=value lines (every value of each key, in order), and
    how it broke, None where it finished."""
    env = {name: value for name, value in os.environ.items() if name not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY")}
    env.update(entry.split("=", 1) for entry in peer["environment"])
    if peer["x"]:
        if not display:
            return {}, "not run: no Xvfb"
        env["DISPLAY"] = display
    try:
        done = subprocess.run(peer["argv"] + [str(arg) for arg in args], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, timeout=PEER_TIMEOUT_S,
                              preexec_fn=limit_memory(PEER_ADDRESS_SPACE), check=False)
    except subprocess.TimeoutExpired:
        return {}, f"killed at the time limit ({PEER_TIMEOUT_S} s)"
    values = {}
    for line in done.stdout.splitlines():
        if "=" in line:
            key, value = line.split("=", 1)
            try:
                values.setdefault(key, []).append(float(value))
            except ValueError:
                pass
    if done.returncode != 0:
        return values, describe_code(done.returncode)
    if "done" not in values:
        return values, "ended before it finished"
    return values, None


def stored_peer_work(peers):
    """What the report runs of each peer itself in a round: the stored fill and the repaint."""
    work = []
    for _, source in FILL:
        if "peer" in source and source["peer"] in peers:
            work += [(source["peer"], "fill", rows) for rows in FILL_ROWS]
    work += [(source["peer"], "paint", REPETITIONS) for _, source, _ in PAINT if "peer" in source and source["peer"] in peers]
    return work


def peer_key(name, what, argument):
    return f"{name}:{what}/{argument}"


def run_peer_round(peers, work, figures, display, progress):
    for name, what, argument in work:
        args = [what, argument] + ([PEER_REPETITIONS[argument]] if what == "fill" else [])
        if what == "paint" and name in WARM_UP_PAINTS:
            args.append(WARM_UP_PAINTS[name])
        key = peer_key(name, what, argument)
        values, broke = run_peer(peers[name], args, display)
        if broke:
            progress.say_once(f"{key}: breaks: {broke}")
            figures.add_error(key, f"breaks: {broke}")
        for ms in values.get(f"{what}_ms", []):
            figures.add(key, ms)
        for counter in ("rows_shown",):
            if counter in values:
                figures.add(key, None, {counter: values[counter][-1]})
        progress.advance(key)


def run_peer_memory(peers, figures, display, progress):
    for _, source in MEMORY:
        if "peer" not in source or source["peer"] not in peers:
            continue
        key = peer_key(source["peer"], "memory", MEMORY_ROWS)
        values, broke = run_peer(peers[source["peer"]], ["memory", MEMORY_ROWS], display)
        if broke:
            progress.say(f"{key}: breaks: {broke}")
            figures.add_error(key, f"breaks: {broke}")
        figures.add(key, None, {name: values[name][-1] for name in ("heap_bytes_per_row", "rss_bytes_per_row") if name in values})
        progress.advance(key)


def memory_peer_keys(peers):
    return [peer_key(source["peer"], "memory", MEMORY_ROWS) for _, source in MEMORY
            if "peer" in source and source["peer"] in peers]


def expected_seconds(previous):
    """How long one measurement of a key takes, from an earlier report's figures where it has them:
    a repetition of a benchmark, a peer's process, an owner-data peer's process."""
    def weight(key):
        stats = previous.stats(key) if previous else None
        ms = stats[1] if stats else None
        if ":" in key:
            name, rest = key.split(":", 1)
            what, argument = rest.split("/")
            if what == "fill":
                return 0.5 + min(PEER_REPETITIONS.get(int(argument), REPETITIONS) * (ms or 100), 10000 + 3 * (ms or 0)) / 1000
            if what == "paint":
                return 1 + (REPETITIONS + WARM_UP_PAINTS.get(name, 0)) * (ms or 3) / 1000
            return 3
        if "OwnerDataCount" in key and not key.startswith("BM_OwnerDataCount"):
            return 1 + 10 * (ms or 200) / 1000
        if family(key) in ("BM_FreshProcessPopulate", "BM_FreshProcessWriteLimit", "BM_StartToWindow",
                           "BM_QtWindowStartToWindow"):
            return 0.4 + (ms or 100) / 1000 * (12 if "Start" in key else 2)
        # A repetition runs for 10 ms at least, and the benchmark's own set-up before it.
        return 0.02 + max(ms or 20, 10) / 1000
    return weight


def round_names(names, round_number):
    return [name for name in names if round_number == 0 or name not in FIRST_ROUND_ONLY]


def run_all(bench, peers, scratch, previous=None):
    figures = Figures()
    started = time.monotonic()
    work = stored_peer_work(peers)
    names = in_process_names()
    listed = listed_benchmarks(bench)
    if listed is not None:
        names = [name for name in names if name in listed]
    peer_names = peer_process_names(peers)
    x_names = [f"{source['bench']}/10000" for _, source, _ in PAINT if source.get("suffix") == ON_X]
    # Every measurement planned, by its key: a repetition of a benchmark, or a peer's process.
    planned = []
    for round_number in range(ROUNDS):
        planned += [name for name in round_names(names, round_number) for _ in range(repetitions_of(name))]
        planned += [peer_key(*item) for item in work]
        planned += [name + ON_X for name in x_names for _ in range(REPETITIONS)]
    planned += memory_peer_keys(peers)
    planned += [name for name in peer_names for _ in range(PEER_PROCESSES)]
    progress = Progress(planned, expected_seconds(previous))
    with XServer() as server:
        if server.display is None:
            progress.say("Xvfb did not start: the peers on X are not measured")
        for round_number in range(ROUNDS):
            run_bench_round(bench, round_names(names, round_number), figures, scratch, progress)
            order = list(work)
            random.Random(round_number).shuffle(order)
            run_peer_round(peers, order, figures, server.display, progress)
            if server.display:
                run_bench_round(bench, x_names, figures, scratch, progress, suffix=ON_X,
                                platform_env={"QT_QPA_PLATFORM": "xcb", "DISPLAY": server.display})
        run_peer_memory(peers, figures, server.display, progress)
    # One of ours whose process crashed in a round (the machine's memory taken by other work, say) runs
    # once more, in a process of its own.
    crashed = [name for name in names if figures.errors.get(name, "").startswith("breaks: crash")]
    if crashed:
        progress.say(f"{len(crashed)} benchmarks whose process crashed, once more: {', '.join(crashed)}")
        for name in crashed:
            first_error = figures.errors.pop(name)
            run_bench_round(bench, [name], figures, scratch, progress)
            if not figures.stats(name) and not figures.counters.get(name):
                figures.errors[name] = first_error
    run_bench_round(bench, peer_names, figures, scratch, progress, lambda name: PEER_PROCESSES)
    progress.finish()
    print(f"measured in {(time.monotonic() - started) / 60:.1f} minutes", flush=True)
    figures.context["report_minutes"] = round((time.monotonic() - started) / 60, 1)
    loads = progress.loads
    figures.context["load_average"] = {"start": loads[0], "end": loads[-1], "least": min(loads), "most": max(loads)}
    return figures


# ---------------------------------------------------------------------------------------------
# Writing


def key_of(source, what, argument):
    if "bench" in source:
        if "techniques" in source:
            return f"{source['bench']}/rows:{argument}/techniques:{source['techniques']}"
        return (source["bench"] if argument is None else f"{source['bench']}/{argument}") + source.get("suffix", "")
    return peer_key(source["peer"], what, argument)


def number(value):
    if value >= 100:
        return f"{value:,.0f}"
    if value >= 10:
        return f"{value:.1f}"
    if value >= 1:
        return f"{value:.2f}"
    return f"{value:.3g}"


class Notes:
    """The footnotes of tables: each break or gap said once in full, below the first table that has it;
    tables of the same lists share their notes."""

    def __init__(self):
        self.items = []
        self.rendered = 0

    def mark(self, text):
        if text not in self.items:
            self.items.append(text)
        return f"[{self.items.index(text) + 1}]"

    def render(self):
        """The notes added since the last render."""
        new = self.items[self.rendered:]
        first = self.rendered + 1
        self.rendered = len(self.items)
        return "".join(f"\n[{n}] {text}" + "  " for n, text in enumerate(new, first)) + ("\n" if new else "")


def broke(figures, key):
    message = figures.errors.get(key, "")
    return message[len("breaks: "):] if message.startswith("breaks: ") else (message or None)


def where(label, argument):
    return f"{label} at {argument:,}" if isinstance(argument, int) else label


def time_cell(figures, key, notes, label, argument, counter=None, unit="ms"):
    stats = figures.stats(key, counter)
    if stats:
        fastest, median, p10, p90, n = stats
        cell = f"{number(fastest)} / {number(median)} {unit}"
        if n >= 5 and p90 > 2 * p10:
            cell += f" (spread {number(p10)}-{number(p90)})"
        if key in figures.skipped:
            cell += " " + notes.mark(f"{where(label, argument)}: {figures.skipped[key]}; the figure is of one process.")
        return cell
    reason = broke(figures, key)
    if reason:
        return "breaks " + notes.mark(f"{where(label, argument)}: {reason}.")
    return "-"


def ratio_cell(figures, key, ours_key, counter=None, ours_counter=None):
    peer, ours = figures.stats(key, counter), figures.stats(ours_key, ours_counter)
    if not peer or not ours or not ours[0] or not ours[1]:
        return "-"
    return f"{ratio_number(peer[0] / ours[0])}x / {ratio_number(peer[1] / ours[1])}x"


def ratio_number(value):
    return f"{value:,.0f}" if value >= 100 else f"{value:.1f}" if value >= 10 else f"{value:.2f}"


def source_counter(source):
    return source.get("counter")


def time_table(figures, kinds, what, arguments, head, counter_of=source_counter, key_for=key_of, notes=None,
               first="list", ratio_head="ratio to ours"):
    """A row for each list, a column pair (fastest / median, ratio to the first row) for each argument."""
    notes = notes or Notes()
    header = [first]
    for argument in arguments:
        header += [head(argument), ratio_head]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    ours_source = kinds[0][1]
    for index, (label, source) in enumerate(kinds):
        cells = [label]
        for argument in arguments:
            key = key_for(source, what, argument)
            counter = counter_of(source)
            cells.append(time_cell(figures, key, notes, label, argument, counter))
            cells.append("1" if index == 0 else ratio_cell(figures, key, key_for(ours_source, what, argument), counter,
                                                           counter_of(ours_source)))
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines) + "\n" + notes.render()


def scroll_key(source, what, count):
    if source["bench"] == "BM_OwnerDataCount":
        return f"{SCROLL_OURS}/{count}"
    return f"{source['bench']}/{count}"


def scroll_counter(source):
    return None if source["bench"] == "BM_OwnerDataCount" else "scroll_to_end_ms"


def memory_table(figures):
    notes = Notes()
    lines = ["| list | heap bytes a row | ratio to ours | resident bytes a row | ratio to ours |", "|---|---|---|---|---|"]
    ours = figures.counters.get(f"BM_StoredRowMemory/{MEMORY_ROWS}", {})

    def first(values):
        return values[0] if values else None

    for label, source in MEMORY:
        key = key_of(source, "memory", MEMORY_ROWS)
        counters = figures.counters.get(key, {})
        heap = first(counters.get("bytes_per_row") or counters.get("heap_bytes_per_row"))
        rss = first(counters.get("rss_bytes_per_row"))
        ours_heap, ours_rss = first(ours.get("bytes_per_row")), first(ours.get("rss_bytes_per_row"))
        reason = broke(figures, key)
        if heap is None and rss is None:
            lines.append(f"| {label} | " + ("breaks " + notes.mark(f"{label}: {reason}.") if reason else "-") + " | - | - | - |")
            continue
        cells = [label,
                 f"{heap:,.1f} B" if heap is not None else "not measured " + notes.mark(
                     "A Tcl script cannot read the C allocator's count: the resident memory is its figure."),
                 f"{heap / ours_heap:.2f}x" if heap is not None and ours_heap and source != MEMORY[0][1] else ("1" if source == MEMORY[0][1] else "-"),
                 f"{rss:,.1f} B" if rss is not None else "-",
                 f"{rss / ours_rss:.2f}x" if rss is not None and ours_rss and source != MEMORY[0][1] else ("1" if source == MEMORY[0][1] else "-")]
        lines.append("| " + " | ".join(cells) + " |")
    big = figures.counters.get("BM_StoredRowMemory/10000000", {})
    if big.get("bytes_per_row"):
        rss = big.get("rss_bytes_per_row")
        lines.append(f"| ours at 10,000,000 rows | {big['bytes_per_row'][0]:,.1f} B | | "
                     + (f"{rss[0]:,.1f} B" if rss else "-") + " | |")
    return "\n".join(lines) + "\n" + notes.render()


def size_text(count):
    if abs(count) >= 10 << 20:
        return f"{count / (1 << 20):,.0f} MiB"
    if abs(count) >= 10 << 10:
        return f"{count / (1 << 10):,.0f} KiB"
    return f"{count:,.0f} B"


def owner_memory_table(figures, notes):
    """What the first count set added to each list's process, the median of its processes: resident
    memory for every list, and heap where the allocator's count can be read."""
    header = ["list"] + [f"{count:,}" for count in OWNER_DATA_COUNTS]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for label, source in OWNER_DATA:
        cells = [label]
        for count in OWNER_DATA_COUNTS:
            key = f"{source['bench']}/{count}"
            rss = figures.stats(key, "rss_kib_added")
            heap = figures.stats(key, "heap_bytes_added")
            if rss or heap:
                parts = [f"{size_text(rss[1] * 1024)} resident" if rss else "resident not read"]
                parts.append(f"{size_text(heap[1])} heap" if heap else "heap not read")
                cells.append(", ".join(parts))
            else:
                reason = broke(figures, key)
                cells.append("breaks " + notes.mark(f"{label} at {count:,}: {reason}.") if reason else "-")
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines) + "\n" + notes.render()


def paint_keys(source, drawn):
    """A repaint row's key, and the key of ours drawn the same way (into an image for a list not
    drawn at all)."""
    ours = {drawn: key_of(source, "paint", 10000) for label, source, drawn in PAINT if label == OURS_OWNER}
    return (key_of(source, "paint", 10000 if "bench" in source else REPETITIONS),
            ours.get(drawn, ours[INTO_IMAGE]))


def paint_table(figures):
    """The repaints with where each is drawn; each ratio is to ours drawn the same way (into an image
    for a list not drawn at all)."""
    notes = Notes()
    lines = ["| list | drawn | 10,000 rows | ratio to ours drawn alike |", "|---|---|---|---|"]
    for label, source, drawn in PAINT:
        key, ours_key = paint_keys(source, drawn)
        ratio = "1" if key == ours_key else ratio_cell(figures, key, ours_key)
        lines.append(f"| {label} | {drawn} | {time_cell(figures, key, notes, label, None)} | {ratio} |")
    return "\n".join(lines) + "\n" + notes.render()


def short_reason(reason):
    """A break's few words for a plot."""
    if reason.startswith("scrolled to the end"):
        return "last row not shown"
    if reason.startswith("killed at the time limit"):
        return "time limit"
    if reason.startswith("shows "):
        return "fewer rows than a page"
    if reason.startswith("crash ("):
        return reason[len("crash ("):-1]
    return reason.split(",")[0]


def plot_lines(figures, kinds, what, arguments, path, title, xlabel, ylabel, key_for=key_of):
    """A line of the fastest figures for each list (its medians as small dots), ending at its last
    figure. Where a list breaks, a strip under the plot marks the count with an X in the list's own
    row and says why: nothing is drawn at a height no figure has."""
    lines, breaks = [], []
    for index, (label, source) in enumerate(kinds):
        xs, ys, medians = [], [], []
        for argument in arguments:
            key = key_for(source, what, argument)
            stats = figures.stats(key)
            reason = broke(figures, key)
            if reason and not stats:
                breaks.append((index, label, argument, reason))
                break
            if not stats:
                break
            xs.append(argument)
            ys.append(stats[0])
            medians.append(stats[1])
        if xs:
            lines.append((index, label, xs, ys, medians))
    if breaks:
        fig, (ax, strip) = plt.subplots(2, 1, sharex=True, figsize=(12, 5.5 + 0.22 * len(breaks)), dpi=100,
                                        gridspec_kw={"height_ratios": [5.5, 0.5 + 0.22 * len(breaks)]})
    else:
        fig, ax = plt.subplots(figsize=(12, 5.5), dpi=100)
    for index, label, xs, ys, medians in lines:
        color = f"C{index % 10}"
        style = "-" if index < 10 else "--"
        ax.plot(xs, ys, marker="o", color=color, linestyle=style, label=label)
        ax.plot(xs, medians, marker=".", linestyle="none", color=color, alpha=0.5)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_ylabel(ylabel)
    ax.set_title(title)
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=8, loc="center left", bbox_to_anchor=(1.01, 0.5))
    if breaks:
        for row, (index, label, argument, reason) in enumerate(breaks):
            color = f"C{index % 10}"
            strip.plot([argument], [row], marker="X", markersize=9, color=color, linestyle="none")
            strip.annotate(f"{label}: {short_reason(reason)}", (argument, row),
                           textcoords="offset points", xytext=(-9, 0), ha="right", va="center", color=color, fontsize=7)
        strip.set_ylim(len(breaks) - 0.5, -0.5)
        strip.set_yticks([])
        strip.set_xscale("log")
        strip.grid(True, axis="x", which="major", alpha=0.3)
        strip.set_title("where a list breaks (no figure: the line above ends before it)", fontsize=8, loc="left")
        strip.set_xlabel(xlabel)
    else:
        ax.set_xlabel(xlabel)
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def plot_memory(figures, path):
    fig, ax = plt.subplots(figsize=(10, 4.8), dpi=100)
    labels, heaps, rsss = [], [], []
    for label, source in MEMORY:
        counters = figures.counters.get(key_of(source, "memory", MEMORY_ROWS), {})
        heap = counters.get("bytes_per_row") or counters.get("heap_bytes_per_row")
        rss = counters.get("rss_bytes_per_row")
        if heap or rss:
            labels.append(textwrap.fill(label, 16, break_long_words=False))
            heaps.append(heap[0] if heap else 0)
            rsss.append(rss[0] if rss else 0)
    positions = range(len(labels))
    width = 0.4
    heap_bars = ax.bar([p - width / 2 for p in positions], heaps, width, label="heap")
    rss_bars = ax.bar([p + width / 2 for p in positions], rsss, width, label="resident")
    ax.bar_label(heap_bars, labels=[f"{v:,.0f}" if v else "not read" for v in heaps], fontsize=7)
    ax.bar_label(rss_bars, labels=[f"{v:,.0f}" if v else "" for v in rsss], fontsize=7)
    ax.set_xticks(list(positions))
    ax.set_xticklabels(labels, fontsize=7)
    ax.set_ylabel("bytes per stored row")
    ax.set_title(f"Memory of {MEMORY_ROWS:,} stored rows: heap and resident memory added")
    ax.legend()
    ax.margins(y=0.15)
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def plot_first_fill(figures, path):
    """For each count, a bar of the fastest figure of each kind of first fill on a linear scale of
    its own, the median as a black mark."""
    kinds = [(label, source) for label, source in FIRST_FILL if source.get("counter") != "window_ms"]
    fig, axes = plt.subplots(1, len(FIRST_FILL_ROWS), figsize=(12, 1.2 + 0.45 * len(kinds)), dpi=100, sharey=True,
                             squeeze=False)
    positions = list(range(len(kinds)))
    for ax, rows in zip(axes[0], FIRST_FILL_ROWS):
        fastest, medians = [], []
        for label, source in kinds:
            stats = figures.stats(key_of(source, "fill", rows), source.get("counter"))
            fastest.append(stats[0] if stats else 0)
            medians.append(stats[1] if stats else 0)
        bars = ax.barh(positions, fastest, color=[f"C{index}" for index in positions])
        ax.plot(medians, positions, marker="|", markersize=14, linestyle="none", color="black")
        ax.bar_label(bars, labels=[f"{v:,.0f} ms" if v >= 10 else f"{v:.1f} ms" if v else "-" for v in fastest],
                     fontsize=7, padding=3)
        ax.set_title(f"{rows:,} rows", fontsize=9)
        ax.set_xlabel("time [ms] (bar: fastest, black: median)", fontsize=8)
        ax.margins(x=0.2)
    axes[0][0].set_yticks(positions)
    axes[0][0].set_yticklabels([textwrap.fill(label, 44) for label, _ in kinds], fontsize=7)
    axes[0][0].invert_yaxis()
    fig.suptitle("First fill: a new program, and a process that filled before, each beside its write limit", fontsize=10)
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def command_output(argv):
    try:
        return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              check=False).stdout.strip()
    except OSError:
        return ""


def package_version(package):
    return command_output(["dpkg-query", "-W", "-f=${Version}", package]) or "not installed"


def read_text(path):
    try:
        with open(path, encoding="utf-8") as file:
            return file.read().strip()
    except OSError:
        return ""


def cpu_caches():
    """The first CPU's caches as sysfs gives them: level, type, size in bytes and the CPUs sharing it."""
    base = "/sys/devices/system/cpu/cpu0/cache"
    for index in sorted(os.listdir(base)) if os.path.isdir(base) else []:
        folder = os.path.join(base, index)
        level, kind, size, shared = (read_text(os.path.join(folder, name))
                                     for name in ("level", "type", "size", "shared_cpu_list"))
        if level and size:
            yield level, kind, size_bytes(size), shared


def cpu_facts():
    """The processor as /proc/cpuinfo and sysfs give it: model, family, model number and stepping, the
    clock the kernel reports, and each cache level with how many CPUs share one."""
    fields = {}
    with open("/proc/cpuinfo", encoding="utf-8") as info:
        for line in info:
            if not line.strip():
                break
            if ":" in line:
                key, value = line.split(":", 1)
                fields[key.strip()] = value.strip()
    model = fields.get("model name", "unknown")
    numbers = ", ".join(f"{name} {fields[key]}" for name, key in (("family", "cpu family"), ("model", "model"),
                                                                    ("stepping", "stepping")) if key in fields)
    hypervisor = ""
    for line in command_output(["lscpu"]).splitlines():
        if line.startswith("Hypervisor vendor:"):
            hypervisor = line.split(":", 1)[1].strip()
    caches = []
    for level, kind, size, shared in cpu_caches():
        sharing = sum(int(end) - int(start) + 1 for start, _, end in (part.partition("-") if "-" in part else (part, "", part)
                                                                      for part in shared.split(",") if part))
        size = binary_size(size)
        name = f"L{level}" + {"Data": "d", "Instruction": "i"}.get(kind, "")
        caches.append(f"{name} {size}" + (" per CPU" if sharing <= 1 else f" shared by {sharing} CPUs"))
    clock = fields.get("cpu MHz")
    return {
        "CPU": model + (f" ({numbers})" if numbers else "") + (f", virtual CPUs under {hypervisor}" if hypervisor else ""),
        "caches": ", ".join(caches) or "unknown",
        "clock": f"{float(clock):,.0f} MHz, as /proc/cpuinfo gives it for the virtual CPUs" if clock else "unknown",
    }


def size_bytes(size):
    """sysfs's 48K or 32768K in bytes."""
    unit = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}.get(size[-1:], 1)
    return int(size.rstrip("KMG")) * unit


def binary_size(count):
    for unit, shift in (("GiB", 30), ("MiB", 20), ("KiB", 10)):
        if count >= 1 << shift and count % (1 << shift) == 0:
            return f"{count >> shift} {unit}"
    return f"{count:,} B"


def l3_bytes():
    return next((size for level, _, size, _ in cpu_caches() if level == "3"), None)


def machine(figures):
    with open("/proc/meminfo", encoding="utf-8") as info:
        total_kb = int(next(line for line in info if line.startswith("MemTotal")).split()[1])
    distribution = "Linux"
    if os.path.exists("/etc/os-release"):
        with open("/etc/os-release", encoding="utf-8") as release:
            fields = dict(line.rstrip("\n").split("=", 1) for line in release if "=" in line)
        distribution = fields.get("PRETTY_NAME", distribution).strip('"')
    build_type = figures.context.get("library_build_type", "")
    load = figures.context.get("load_average")
    cpus = os.cpu_count()
    facts = cpu_facts()
    facts.update({
        "cores": str(cpus),
        "memory": f"{total_kb / 1024 / 1024:.1f} GiB",
        "system": f"{distribution}, kernel {platform.release()}",
        "load": (f"the 1-minute load average was {load['start']:.1f} at the start and {load['end']:.1f} at the end, "
                 f"between {load['least']:.1f} and {load['most']:.1f} through the run, on {cpus} CPUs: other engineers' "
                 "builds and tests ran beside it, so the figures are noisier than on a quiet machine"
                 if load else "shared with other work: other builds ran on the machine during the run"),
        "Qt": command_output(["pkg-config", "--modversion", "Qt6Widgets"]) or "unknown",
        "GTK": f"4: {command_output(['pkg-config', '--modversion', 'gtk4']) or 'not installed'}, "
               f"3: {command_output(['pkg-config', '--modversion', 'gtk+-3.0']) or 'not installed'}",
        "FLTK": package_version("libfltk1.3-dev"),
        "Java": command_output(["sh", "-c", "java -version 2>&1 | head -1"]) or "not installed",
        "Dear ImGui": command_output(["pkg-config", "--modversion", "imgui"]) or "not installed",
        "Tk": package_version("tk8.6"),
        "OpenGL": "Mesa " + package_version("libgl1-mesa-dri") + ", software (llvmpipe) on Xvfb",
        "Google Benchmark": package_version("libbenchmark-dev") + (
            ", Debian's build, which calls itself DEBUG" if build_type == "debug" else ""),
        "collation (the sorts)": next((os.environ[name] for name in ("LC_ALL", "LC_COLLATE", "LANG")
                                       if os.environ.get(name)), "C (no locale set)"),
    })
    return facts


def spread_text(values):
    """How far apart a set of figures lie: the largest over the smallest, as a percentage above it."""
    values = [value for value in values if value]
    if len(values) < 2:
        return None
    return f"{(max(values) / min(values) - 1) * 100:.0f}%"


def techniques_section(figures):
    out = ["## Stored rows: the techniques of \"Populate!\"\n"]
    out.append("The program's point is to show what the three techniques of a fill do: BeginUpdate/EndUpdate "
               "around it, the fill in list style (vsList) and back to report style after it, and AllocBy, "
               "which tells the list in advance how many rows to make room for (here the item count itself). "
               "Each combination is a click on \"Populate!\" in the shown main form: the handler's time, the "
               "span the window shows in whole milliseconds next to \"Time [ticks]:\" (the paint that follows "
               "is outside it). The ratios are to the fill without any technique.\n")
    out.append(time_table(figures, TECHNIQUES, "populate", TECHNIQUE_ROWS, lambda rows: f"{rows:,} rows",
                          first="techniques switched on", ratio_head="ratio to none"))
    summary = []
    for rows in TECHNIQUE_ROWS:
        fastest, medians = [], []
        for _, source in TECHNIQUES:
            stats = figures.stats(key_of(source, "populate", rows))
            if stats:
                fastest.append(stats[0])
                medians.append(stats[1])
        if spread_text(fastest):
            summary.append(f"at {rows:,} rows within {spread_text(fastest)} of one another on their fastest "
                           f"repetitions ({spread_text(medians)} on their medians)")
    if summary:
        out.append("The eight combinations lie " + "; ".join(summary) + ".\n")
    out.append("**Why our list needs none of them.** Adding a row neither paints nor lays out anything: the list "
               "notes that rows were appended and counts them once, when the event loop next paints, which is "
               "one paint after the whole fill whether repainting was suspended or not (what BeginUpdate/EndUpdate "
               "would save). A switch to list style and back costs a fixed time whatever the count, as nothing "
               "is laid out per row: it shows as a ratio only where the fill itself is short (vsList). The rows go into large blocks of their own and the list of their positions "
               "grows in place, its memory extended by the kernel instead of copied, so room made in advance "
               "saves nothing worth measuring (AllocBy). In the Qt lists, which do work for every row added, the "
               "same ideas change what a fill costs; the tables below show by how much, and which way.\n")
    out.append("The header click, as the window handles it: a click on the \"test\" column of a freshly filled "
               "list sorts it by caption and repaints it.\n")
    lines = ["| | " + " | ".join(f"{rows:,} rows" for rows in TECHNIQUE_ROWS) + " |", "|---|" + "---|" * len(TECHNIQUE_ROWS)]
    notes = Notes()
    for label, source in HEADER_CLICK:
        lines.append(f"| {label} | " + " | ".join(time_cell(figures, key_of(source, "sort", rows), notes, label, rows)
                                                  for rows in TECHNIQUE_ROWS) + " |")
    out.append("\n".join(lines) + "\n" + notes.render())
    out.append("**The same ideas on the Qt lists**, where Qt has them: the view's updates suspended "
               "(`setUpdatesEnabled(false)` for the fill), and room for the rows made first (`QTreeWidget`: "
               "all items made, then added in one `addTopLevelItems` call; `QStandardItemModel`: `setRowCount`, "
               "then each cell set in place with `setItem`). Measured as the fill table's refill; the ratios are "
               "to the list's own plain fill. `QStandardItemModel` with its rows made first is measured at "
               "10,000 rows only: each `setItem` then costs time in proportion to the rows, and a fill of "
               "100,000 takes about half a minute.\n")
    for list_label, kinds in QT_TECHNIQUES.items():
        out.append(time_table(figures, kinds, "fill", QT_TECHNIQUE_ROWS, lambda rows: f"{rows:,} rows",
                              first=list_label, ratio_head="ratio to plain"))
    return out


def sort_jump(figures):
    """Why the ratio to std::stable_sort grows with the count, from the rows' bytes and the L3 cache."""
    memory = figures.counters.get(f"BM_StoredRowMemory/{MEMORY_ROWS}", {}).get("bytes_per_row")
    l3 = l3_bytes()
    if not memory or not l3:
        return []
    per_row = memory[0]
    ratios = []
    for rows in SORT_ROWS:
        ours, theirs = figures.stats(f"BM_SortByCaption/{rows}"), figures.stats(f"BM_BaselineSort/{rows}")
        if ours and theirs:
            ratios.append(f"{ratio_number(theirs[0] / ours[0])}x at {rows:,}")
    sizes = [f"{rows * per_row / 1e6:,.1f} MB at {rows:,} rows" for rows in SORT_ROWS]
    fits = [rows for rows in SORT_ROWS if rows * per_row <= l3]
    return [f"**Why the ratio to `std::stable_sort` grows with the count** ({', '.join(ratios)}): the items "
            f"take {per_row:.1f} bytes a row (the memory table), {', '.join(sizes)}, against an L3 cache of "
            f"{binary_size(l3)}. "
            + (f"Up to {fits[-1]:,} rows they fit it, and both sorts find their items there; " if fits else "")
            + "beyond it they do not, and a comparison that reaches an item through its pointer, in an order "
            "the processor cannot foresee, waits for main memory. Only our sort fetches ahead: while its merge "
            "compares two items it asks for those 16 places further on, so they are in the cache when it comes "
            "to them; `std::stable_sort` waits at nearly every comparison.\n"]


def ratio_range(ratios):
    low, high = min(ratios), max(ratios)
    return f"{ratio_number(low)}x" if ratio_number(low) == ratio_number(high) else f"{ratio_number(low)}x to {ratio_number(high)}x"


def in_short(figures):
    """What this report's own figures say, list by list: where another list is ahead of ours (a ratio
    under 1 on its fastest or its median repetition), and how far the nearest other list is behind
    ours where none is."""
    tables = [("stored fill", FILL, "fill", FILL_ROWS, source_counter, key_of),
              ("owner-data count set", OWNER_DATA, "count", OWNER_DATA_COUNTS, source_counter, key_of),
              ("scroll to the end", OWNER_DATA, "scroll", OWNER_DATA_COUNTS, scroll_counter, scroll_key),
              ("sort", SORT, "sort", SORT_ROWS, source_counter, key_of),
              ("start-up", START, "start", [None], source_counter, key_of)]
    out = []
    for title, kinds, what, arguments, counter_of, key_for in tables:
        ours_source = kinds[0][1]
        ahead, behind = [], []
        for label, source in kinds[1:]:
            for argument in arguments:
                theirs = figures.stats(key_for(source, what, argument), counter_of(source))
                ours = figures.stats(key_for(ours_source, what, argument), counter_of(ours_source))
                if not theirs or not ours or not ours[0] or not ours[1]:
                    continue
                pair = (theirs[0] / ours[0], theirs[1] / ours[1])
                (ahead if min(pair) < 1 else behind).append((label, argument, pair))
        for label in dict.fromkeys(label for label, _, _ in ahead):
            cells = [(argument, pair) for name, argument, pair in ahead if name == label]
            where_text = ", ".join(f"{argument:,}" for argument, _ in cells if argument is not None)
            out.append(f"- **{title}**: {label} is ahead of ours or level with it"
                       + (f" at {where_text}" if where_text else "")
                       + f" ({ratio_range([ratio for _, pair in cells for ratio in pair])}, fastest and median).")
        if behind and not any(label for label, _, _ in ahead if label != BASELINE):
            others = [item for item in behind if item[0] != BASELINE]
            if others:
                nearest = min(others, key=lambda item: min(item[2]))
                ratios = [ratio for label, _, pair in others if label == nearest[0] for ratio in pair]
                out.append(f"- **{title}**: every other list is behind ours; the nearest, {nearest[0]}, takes "
                           f"{ratio_range(ratios)} our time.")
    paint_ahead = []
    for label, source, drawn in PAINT:
        if label == OURS_OWNER:
            continue
        theirs, mine = (figures.stats(key) for key in paint_keys(source, drawn))
        if theirs and mine and min(theirs[0] / mine[0], theirs[1] / mine[1]) < 1:
            paint_ahead.append(f"{label} ({drawn}, {ratio_range([theirs[0] / mine[0], theirs[1] / mine[1]])})")
    if paint_ahead:
        out.append("- **repaint**, against ours drawn alike: ahead of ours or level: " + "; ".join(paint_ahead) + ".")
    shown = [label for label, source in OWNER_DATA
             if figures.stats(f"{source['bench']}/{OWNER_DATA_COUNTS[-1]}")
             or figures.stats(f"{SCROLL_OURS if source['bench'] == 'BM_OwnerDataCount' else source['bench']}/{OWNER_DATA_COUNTS[-1]}")]
    if shown:
        out.append(f"- **{OWNER_DATA_COUNTS[-1]:,} rows of owner data** shown and scrolled to the last row without "
                   f"a break: {', '.join(shown)}.")
    return out


def write_markdown(figures, path):
    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    facts = machine(figures)
    start_label = next((label for label in figures.labels.values() if label.startswith(("window", "no window"))), "")
    minutes = figures.context.get("report_minutes")
    out = []
    out.append("# Benchmarks: our list view and what you would use instead\n")
    out.append(f"Made by `./bench --report` on {when}" + (f" in {minutes} minutes" if minutes else "")
               + "; not edited by hand. Times are wall-clock.\n")
    out.append("**How to read a cell.** `a / b ms` is the fastest and the median of every repetition of that "
               f"figure, taken from {ROUNDS} separate processes of the benchmark program with {REPETITIONS} "
               "interleaved repetitions each (ours and the Qt lists that run inside it, and the stored peers, "
               f"which repeat the same way inside their own {ROUNDS} processes); an owner-data peer runs in "
               f"{PEER_PROCESSES} processes of its own for each count, each reporting the median of up to five "
               "count sets, and its cell is the fastest and the median of those processes. Where the middle "
               "80% of the repetitions spread over more than twice the fastest of them, the cell adds that spread. A ratio is "
               "the other list's figure over ours, fastest over fastest / median over median: above 1, ours "
               "is faster or smaller. Figures that took a second or more a repetition have fewer repetitions "
               "(listed under \"How it was made\").\n")
    out.append("**Breaks.** A list that runs in a process of its own *breaks* at a count where its process "
               "crashed (the signal is named), was killed at the time limit, showed no rows, or, scrolled "
               "to the end, did not show the last row (the last row it showed is named against the one asked "
               "for). What a view showed is what it asked its model for while painting, not what it claims. "
               "Each break is said in full under its table; in the plots a line ends where its list breaks.\n")
    out.append("**The baseline** is " + BASELINE.replace("a std::vector", "a `std::vector`").replace("std::string", "`std::string`")
               + ": the rows built as a program builds its own copy of the data, with nothing shown. "
               "It is slower than our list because each of its four texts is a `std::string` of its own, "
               "allocated on the heap where longer than 15 bytes, and the vector moves every row when it grows.\n")
    short = in_short(figures)
    if short:
        out.append("**In short**, from this report's own figures (a ratio is the other list's time over ours; "
                   "the tables below have every figure):\n")
        out.append("\n".join(short) + "\n")
    out.append("| machine | |\n|---|---|")
    for key, value in facts.items():
        out.append(f"| {key} | {value} |")
    out.append("")
    out.append("The machine is a shared virtual machine, and other builds ran on it while the report was made; "
               "its CPUs also have slow spells of their own. The fastest of many repetitions in separate "
               "processes is the figure least touched by that; the median shows what a run usually gets.\n")
    out.append("Google Benchmark prints `***WARNING*** Library was built as DEBUG. Timings may be affected.` "
               "because Debian builds the library without `NDEBUG`, the macro that turns C assertions off, so the "
               "library's own checks are on. They are in its loop around a benchmark, not in the code measured, "
               "which is built with optimisation (Release) and `NDEBUG`; they cost well under a microsecond an "
               "iteration, against figures of 0.01 ms and more.\n")
    out.append("Every list has the same rows (row n: `n`, `SubItem0_n`, `SubItem1_n`, `SubItem2_n`), the same "
               "241 x 273 size with four 50-pixel columns under headings, and is shown. Qt Widgets and Qt Quick "
               "run on Qt's offscreen platform; GTK, FLTK, Swing, Tk and Dear ImGui with OpenGL on a private Xvfb, "
               "where a paint counts until the X server has drawn it (Swing paints into a `BufferedImage` of the "
               "window's size; the repaint table says where each list draws). Waits for a toolkit's frame clock with nothing to do are left out of GTK's and "
               "Qt Quick's times.\n")

    out.append("## Stored rows: fill\n")
    out.append("The list cleared and filled row by row, as a program adds its rows, shown; the paint that "
               "follows is outside the time. Qt Quick and Dear ImGui have no stored rows of their own.\n")
    out.append("![Fill time against rows](benchmarks-fill.png)\n")
    out.append(time_table(figures, FILL, "fill", FILL_ROWS, lambda rows: f"{rows:,} rows"))
    limit = figures.stats(f"{KEPT_WRITE_LIMIT}/1000000")
    if limit:
        out.append(f"For scale: 144 bytes a row written by `memset` into memory already faulted in, the least a "
                   f"refill of 1,000,000 rows can cost for its memory, take {number(limit[0])} / "
                   f"{number(limit[1])} ms.\n")

    big = figures.stats("BM_StoredFill/10000000")
    if big:
        out.append(f"Ours at 10,000,000 rows, refilled the same way: {number(big[0])} / {number(big[1])} ms.\n")

    out.extend(techniques_section(figures))

    out.append("## Stored rows: first fill\n")
    out.append("What a user sees on the first \"Populate!\", two ways. **A new program**: each repetition starts "
               "a process of its own that shows the main form, sets the item count and clicks \"Populate!\" once, "
               "then a second time; it pays for everything no earlier fill has warmed: page faults into memory "
               "the process never had, the allocator's first blocks, code and data not yet in the caches. Its "
               "peer is a new process writing 144 bytes a row into fresh memory. **A process that filled before**: "
               "a new shown list filled after the last one's memory was given back to the system, so only the "
               "memory is new; its peer writes the same 144 bytes a row in the same process. 144 bytes a row is "
               "what a stored row took before its texts were packed into it, kept as the same yardstick; the "
               "fresh memory is a mapping advised for transparent huge pages, as the list's large blocks are. "
               "On a virtual machine that hands freed memory back to its host, a first touch may also wait for "
               "the host, so these figures vary more from run to run than the others. The ratios are to the new "
               "program's first \"Populate!\".\n")
    out.append("![First fill, both kinds, against the write limits](benchmarks-firstfill.png)\n")
    out.append(time_table(figures, FIRST_FILL, "fill", FIRST_FILL_ROWS, lambda rows: f"{rows:,} rows",
                          first="first fill", ratio_head="ratio"))

    out.append("## Stored rows: memory\n")
    out.append(f"Bytes a row after {MEMORY_ROWS:,} rows were added to a shown list, and ours after 10,000,000. "
               "Heap against heap: the allocator's count of bytes in use (ours with the memory our list maps "
               "itself; Swing's the Java heap in use after a collection). Resident against resident: what the "
               "process's resident memory grew by, as the system counts it; for Java that includes the heap "
               "the JVM took and has not given back.\n")
    out.append("![Bytes per stored row](benchmarks-memory.png)\n")
    out.append(memory_table(figures))

    out.append("## Owner data: count set and first paint\n")
    out.append("A list that stores no rows, only a count, and builds each row's texts when it paints it: the "
               "count set from 10,000 and the paint that follows. Every other list runs in a process of its own "
               "with a time and a memory limit. GTK 4 and GTK 3 get a new model of the new count, which they "
               "take at once, where signals of added rows would cost time in proportion to the count; GTK 3 "
               "still builds a node for every row. Dear ImGui keeps nothing: its count is the program's "
               "variable, so its time is the next frame's, built alone (vertices only) or built and drawn "
               "with OpenGL on Mesa's software renderer.\n")
    out.append("![Count set and first paint against count](benchmarks-ownerdata.png)\n")
    owner_notes = Notes()
    out.append(time_table(figures, OWNER_DATA, "count", OWNER_DATA_COUNTS, lambda count: f"{count:,}", notes=owner_notes))

    out.append("## Owner data: scroll to the last row\n")
    out.append("A scroll to the end, as a scroll bar dragged to its end, and its paint; the last row in view "
               "must be count - 1. The notes are those of the table above.\n")
    out.append(time_table(figures, OWNER_DATA, "scroll", OWNER_DATA_COUNTS, lambda count: f"{count:,}",
                          counter_of=scroll_counter, key_for=scroll_key, notes=owner_notes))

    out.append("## Owner data: memory\n")
    out.append("What the first count set and its paint added to each list's process, the median of its "
               "processes, measured alike for all: the resident memory as the system counts it, and the heap "
               "from the C allocator's count where the list's process can read it (not in Java). Ours is "
               "measured inside the benchmark program, the others in processes of their own.\n")
    out.append(owner_memory_table(figures, owner_notes))

    out.append("## One repaint\n")
    out.append("The whole 241 x 273 page painted again, 10,000 rows (owner data where the list has it). Where "
               "it is drawn differs, and the table says it: *into an image* in the process's memory (Qt's "
               "offscreen platform, Swing's `BufferedImage`), *on the X server*, where a paint counts until the "
               "server has drawn it (ours there too: the benchmark program run again on the report's Xvfb), or "
               "*not drawn* (Dear ImGui's vertices). Each ratio is to ours drawn the same way. Qt Quick's texts "
               "change at every repaint, between each row's own and the next row's, as a delegate given the "
               "text it already shows draws nothing new; ours builds and draws every text at every paint "
               "anyway. Swing's repaints are timed after 3,000 untimed ones, once its JIT has compiled the "
               "paint; the others' after one.\n")
    out.append(paint_table(figures))

    out.append("## Sort\n")
    out.append("The same shuffled rows sorted by their first column. Ours and `std::stable_sort` compare with the "
               "user's collation, `QTreeWidget` by code point; `QTreeWidget` is not run at 10,000,000 rows, "
               "where its sort would take minutes and more memory than its process has.\n")
    out.append(time_table(figures, SORT, "sort", SORT_ROWS, lambda rows: f"{rows:,} rows"))
    out.extend(sort_jump(figures))

    out.append("## Start-up\n")
    out.append("From exec to the main window being mapped on a private Xvfb"
               + (f" ({start_label})" if start_label else "") + ", each repetition the median of 11 starts after "
               "one to warm up; the peer is a minimal Qt Widgets program showing a window of the same size and "
               "title with one `QTreeWidget` and one `QPushButton`.\n")
    out.append(time_table(figures, START, "start", [None], lambda _: "start to window"))

    out.append("## How it was made\n")
    out.append("```\n./bench --report\n```\n")
    fewer = ", ".join(f"`{name}` {count}" for name, count in FEWER_REPETITIONS.items())
    first_only = ", ".join(f"`{name}`" for name in sorted(FIRST_ROUND_ONLY))
    out.append(f"Repetitions a process, where not {REPETITIONS}: {fewer}; the memory benchmarks once a process; "
               f"{first_only} in the first of the {ROUNDS} processes only. "
               f"A stored peer's fill at 1,000,000 rows repeats {PEER_REPETITIONS[1000000]} times a process, and "
               "any of its fills stops repeating once its refills took 10 s (after three). An owner-data peer "
               "whose first process for a count ran for over 15 s is not run again for that count (the cell's "
               "note says so), and one that broke is not run again either. Each repetition of a `BM_FreshProcess` "
               "benchmark is a process of its own. Our repaint on the X server is the benchmark program run again "
               "in each round on the report's Xvfb, on Qt's xcb platform. A benchmark of ours whose process "
               "crashed in a round runs once more, in a process of its own, after the rounds; a figure so "
               "measured comes from fewer processes.\n")
    out.append("The benchmarks are in `tests/bench`, the other toolkits' programs in `tests/bench/peers` (each our "
               "own small program against its toolkit's public interface), this page and its plots are written "
               "by `tests/bench/report/report.py`. `./bench` alone runs our benchmarks and the Qt ones in one "
               "process.\n")
    with open(path, "w", encoding="utf-8") as page:
        page.write("\n".join(out))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bench", required=True, help="the benchmark program")
    parser.add_argument("--out", required=True, help="the folder of benchmarks.md and its plots")
    parser.add_argument("--results", help="read the results from this JSON file instead of running them")
    parser.add_argument("--save", help="also write the results to this JSON file")
    args = parser.parse_args()
    if args.results:
        with open(args.results, encoding="utf-8") as saved:
            figures = Figures.from_json(json.load(saved))
    else:
        peers_path = os.path.join(os.path.dirname(os.path.abspath(args.bench)), "peers.json")
        peers = {}
        if os.path.exists(peers_path):
            with open(peers_path, encoding="utf-8") as listed:
                peers = json.load(listed)
        # The last report's figures, where kept, tell the progress line how long each measurement takes.
        previous = None
        if args.save and os.path.exists(args.save):
            try:
                with open(args.save, encoding="utf-8") as saved:
                    previous = Figures.from_json(json.load(saved))
            except (OSError, ValueError):
                previous = None
        with tempfile.TemporaryDirectory() as scratch:
            figures = run_all(args.bench, peers, scratch, previous)
    if args.save:
        with open(args.save, "w", encoding="utf-8") as saved:
            json.dump(figures.to_json(), saved, indent=1)
    os.makedirs(args.out, exist_ok=True)
    plot_lines(figures, FILL, "fill", FILL_ROWS, os.path.join(args.out, "benchmarks-fill.png"),
               "Stored rows: clear and fill, row by row (line: fastest, dots: median)", "rows", "fill time [ms]")
    plot_lines(figures, OWNER_DATA, "count", OWNER_DATA_COUNTS, os.path.join(args.out, "benchmarks-ownerdata.png"),
               "Owner data: the count set and the paint that follows", "count (rows)", "count set + first paint [ms]")
    plot_memory(figures, os.path.join(args.out, "benchmarks-memory.png"))
    plot_first_fill(figures, os.path.join(args.out, "benchmarks-firstfill.png"))
    write_markdown(figures, os.path.join(args.out, "benchmarks.md"))
    print(f"wrote {os.path.join(args.out, 'benchmarks.md')} and its four plots")
    return 0


if __name__ == "__main__":
    sys.exit(main())
