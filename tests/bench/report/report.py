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
SORT_ROWS = [100000, 1000000]
FIRST_FILL_ROWS = [1000000, 10000000]
MEMORY_ROWS = 1000000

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
    "BM_SortByCaption/1000000": 5, "BM_BaselineSort/1000000": 5,
    "BM_QTreeWidgetSort/100000": 3, "BM_QTreeWidgetSort/1000000": 1,
    "BM_StartToWindow": 1, "BM_QtWindowStartToWindow": 1,
}
# The figures of memory do not vary from run to run: one a process.
ONCE = {"BM_StoredRowMemory", "BM_BaselineRowMemory", "BM_QTreeWidgetRowMemory", "BM_QStandardItemModelRowMemory"}
# Processes of each owner-data peer per count: each runs the count set up to five times and
# reports its median.
PEER_PROCESSES = 5
# A stored peer's fill stops repeating once its refills took 10 s, after three at least.
PEER_REPETITIONS = {10000: REPETITIONS, 100000: REPETITIONS, 1000000: 10}

RUN_TIMEOUT_S = 1800
PEER_TIMEOUT_S = 300
# The benchmark program's address space, and each peer's (as the benchmark program gives its own).
RUN_ADDRESS_SPACE = 12 << 30
PEER_ADDRESS_SPACE = 6 << 30

BASELINE = "a std::vector of std::string rows (the program's own array)"
OURS = "ours (TListView)"
OURS_OWNER = "ours (owner-data TListView)"


def bench_list(name):
    return {"bench": name}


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
FIRST_FILL = [("ours, first fill (TListView)", bench_list("BM_FirstFill")),
              ("144 bytes a row written into a fresh huge-page mapping", bench_list("BM_FreshWriteLimit"))]
SORT = [("ours (CustomSort)", bench_list("BM_SortByCaption")), ("std::stable_sort, same items", bench_list("BM_BaselineSort")),
        ("Qt 6 QTreeWidget::sortItems", bench_list("BM_QTreeWidgetSort"))]
PAINT = [(OURS_OWNER, bench_list("BM_OwnerDataPaint")),
         ("Qt 6 QTableView + QAbstractTableModel", bench_list("BM_QTableViewPaint")),
         ("Qt Quick TableView (software renderer)", peer_list("QuickTableView")),
         ("GTK 3 GtkTreeView + own GtkTreeModel", peer_list("GtkTreeView")),
         ("FLTK 1.3 Fl_Table_Row", peer_list("Fltk")),
         ("Swing JTable, into a BufferedImage", peer_list("JTable")),
         ("Dear ImGui table, vertices only", peer_list("ImGuiTable")),
         ("Dear ImGui table, drawn (OpenGL, software)", peer_list("ImGuiTableGl")),
         ("Tk 8.6 ttk::treeview (stored rows)", peer_list("TtkTreeview"))]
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
    names += [f"BM_OwnerDataCount/{count}" for count in OWNER_DATA_COUNTS]
    names += [f"{SCROLL_OURS}/{count}" for count in OWNER_DATA_COUNTS]
    for _, source in SORT:
        names += [f"{source['bench']}/{rows}" for rows in SORT_ROWS]
    names += [f"{source['bench']}/10000" for _, source in PAINT if "bench" in source]
    names += [source["bench"] for _, source in START]
    return names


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


def run_bench(bench, names, repetitions, json_path, on_line):
    """Runs the named benchmarks in one process, as ./bench does, their repetitions interleaved; calls
    on_line with each repetition's console line. The return code, or None after the time ran out."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    argv = [bench, f"--benchmark_filter={bench_pattern(names)}", "--benchmark_color=false",
            f"--benchmark_repetitions={repetitions}", "--benchmark_min_time=0.01",
            "--benchmark_enable_random_interleaving=true", "--benchmark_display_aggregates_only=false",
            f"--benchmark_out={json_path}", "--benchmark_out_format=json"]
    with subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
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

    def read_bench_json(self, json_path):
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
            key = short_name(entry.get("run_name", entry["name"]))
            seen.add(key)
            if entry.get("error_occurred"):
                self.add_error(key, entry.get("error_message", "error"))
                continue
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry.get("time_unit", "ms")]
            counters = {name: value for name, value in entry.items()
                        if name not in standard and isinstance(value, (int, float))}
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


def run_bench_round(bench, names, figures, scratch, tag, repetitions_for=repetitions_of):
    """The named benchmarks in one process a number of repetitions, then whatever a failed process
    left unmeasured one benchmark a process, so a crash or a hang costs only its own figure."""
    groups = {}
    for name in names:
        # A memory figure in a process of its own: memory freed by an earlier benchmark and reused
        # would not show as resident memory added.
        groups.setdefault((repetitions_for(name), name if family(name) in ONCE else ""), []).append(name)
    done = [0]

    def progress(line):
        fields = line.split()
        error = re.search(r"ERROR OCCURRED: '(.*)'", line)
        figure = error.group(1) if error else " ".join(fields[1:3])
        done[0] += 1
        print(f"  [{tag} {done[0]}] {short_name(fields[0])}: {figure}", flush=True)

    for (repetitions, _), group in sorted(groups.items()):
        json_path = os.path.join(scratch, "benchmarks.json")
        if os.path.exists(json_path):
            os.remove(json_path)
        code = run_bench(bench, group, repetitions, json_path, progress)
        seen = figures.read_bench_json(json_path)
        missing = [name for name in group if name not in seen]
        if missing:
            print(f"  the benchmark program {'timed out' if code is None else f'ended with {code}'}; "
                  f"{len(missing)} benchmarks again, one a process", flush=True)
        for name in missing:
            os.remove(json_path) if os.path.exists(json_path) else None
            code = run_bench(bench, [name], repetitions, json_path, progress)
            if name not in figures.read_bench_json(json_path):
                reason = f"killed at the time limit ({RUN_TIMEOUT_S} s)" if code is None else describe_code(code)
                figures.add_error(name, f"breaks: {reason}")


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
    work += [(source["peer"], "paint", REPETITIONS) for _, source in PAINT if "peer" in source and source["peer"] in peers]
    return work


def run_peer_round(peers, work, figures, display, tag):
    for name, what, argument in work:
        args = [what, argument] + ([PEER_REPETITIONS[argument]] if what == "fill" else [])
        key = f"{name}:{what}/{argument}"
        values, broke = run_peer(peers[name], args, display)
        if broke:
            figures.add_error(key, f"breaks: {broke}")
        for ms in values.get(f"{what}_ms", []):
            figures.add(key, ms)
        for counter in ("rows_shown",):
            if counter in values:
                figures.add(key, None, {counter: values[counter][-1]})
        stats = figures.stats(key)
        print(f"  [{tag}] {key}: " + (f"fastest {stats[0]:.4g} ms, median {stats[1]:.4g} ms of {stats[4]}"
                                       if stats else broke or "no figure"), flush=True)


def run_peer_memory(peers, figures, display):
    for _, source in MEMORY:
        if "peer" not in source or source["peer"] not in peers:
            continue
        key = f"{source['peer']}:memory/{MEMORY_ROWS}"
        values, broke = run_peer(peers[source["peer"]], ["memory", MEMORY_ROWS], display)
        if broke:
            figures.add_error(key, f"breaks: {broke}")
        figures.add(key, None, {name: values[name][-1] for name in ("heap_bytes_per_row", "rss_bytes_per_row") if name in values})
        print(f"  [memory] {key}: {values.get('heap_bytes_per_row', ['-'])[-1]} B heap, "
              f"{values.get('rss_bytes_per_row', ['-'])[-1]} B resident a row", flush=True)


def run_all(bench, peers, scratch):
    figures = Figures()
    started = time.monotonic()
    work = stored_peer_work(peers)
    with XServer() as server:
        if server.display is None:
            print("Xvfb did not start: the peers on X are not measured", flush=True)
        for round_number in range(ROUNDS):
            print(f"round {round_number + 1} of {ROUNDS}: the benchmark program", flush=True)
            run_bench_round(bench, in_process_names(), figures, scratch, f"{round_number + 1}")
            print(f"round {round_number + 1} of {ROUNDS}: the stored peers and the repaints", flush=True)
            order = list(work)
            random.Random(round_number).shuffle(order)
            run_peer_round(peers, order, figures, server.display, f"{round_number + 1}")
        print("memory of the stored peers", flush=True)
        run_peer_memory(peers, figures, server.display)
    print(f"the owner-data peers, {PEER_PROCESSES} processes each", flush=True)
    run_bench_round(bench, peer_process_names(peers), figures, scratch, "peers", lambda name: PEER_PROCESSES)
    print(f"measured in {(time.monotonic() - started) / 60:.1f} minutes", flush=True)
    figures.context["report_minutes"] = round((time.monotonic() - started) / 60, 1)
    return figures


# ---------------------------------------------------------------------------------------------
# Writing


def key_of(source, what, argument):
    if "bench" in source:
        return source["bench"] if argument is None else f"{source['bench']}/{argument}"
    return f"{source['peer']}:{what}/{argument}"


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


def time_table(figures, kinds, what, arguments, head, counter_of=lambda source: None, key_for=key_of, notes=None):
    """A row for each list, a column pair (fastest / median, ratio to ours) for each argument."""
    notes = notes or Notes()
    header = ["list"]
    for argument in arguments:
        header += [head(argument), "ratio to ours"]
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


def owner_memory_table(figures, notes):
    header = ["list"] + [f"{count:,}" for count in OWNER_DATA_COUNTS]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for label, source in OWNER_DATA:
        cells = [label]
        for count in OWNER_DATA_COUNTS:
            key = f"{source['bench']}/{count}"
            heap = figures.stats(key, "heap_bytes_added")
            rss = figures.stats(key, "peak_rss_mb")
            if heap:
                cells.append(f"{heap[1]:,.0f} B of heap")
            elif rss:
                cells.append(f"{rss[1]:,.0f} MiB peak")
            else:
                reason = broke(figures, key)
                cells.append("breaks " + notes.mark(f"{label} at {count:,}: {reason}.") if reason else "-")
        lines.append("| " + " | ".join(cells) + " |")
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
    """A line of the fastest figures for each list (its medians as small dots), ending where the list
    breaks, with an X and the reason there."""
    fig, ax = plt.subplots(figsize=(12, 5.5), dpi=100)
    for index, (label, source) in enumerate(kinds):
        xs, ys, medians, break_at = [], [], [], None
        for argument in arguments:
            key = key_for(source, what, argument)
            stats = figures.stats(key)
            reason = broke(figures, key)
            if reason and not stats:
                break_at = (argument, reason)
                break
            if not stats:
                break
            xs.append(argument)
            ys.append(stats[0])
            medians.append(stats[1])
        if not xs:
            continue
        color = f"C{index % 10}"
        style = "-" if index < 10 else "--"
        ax.plot(xs, ys, marker="o", color=color, linestyle=style, label=label)
        ax.plot(xs, medians, marker=".", linestyle="none", color=color, alpha=0.5)
        if break_at:
            ax.plot([xs[-1], break_at[0]], [ys[-1], ys[-1]], linestyle=":", color=color)
            ax.plot([break_at[0]], [ys[-1]], marker="X", markersize=11, color=color)
            ax.annotate(short_reason(break_at[1]), (break_at[0], ys[-1]), textcoords="offset points",
                        xytext=(-6, 6), ha="right", color=color, fontsize=8)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    ax.set_title(title)
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=8, loc="center left", bbox_to_anchor=(1.01, 0.5))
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
    ax.bar_label(heap_bars, labels=[f"{v:,.0f}" if v else "" for v in heaps], fontsize=7)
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
    fig, ax = plt.subplots(figsize=(7, 4), dpi=100)
    positions = range(len(FIRST_FILL_ROWS))
    width = 0.38
    for index, (label, source) in enumerate(FIRST_FILL):
        fastest, medians = [], []
        for rows in FIRST_FILL_ROWS:
            stats = figures.stats(key_of(source, "fill", rows))
            fastest.append(stats[0] if stats else 0)
            medians.append(stats[1] if stats else 0)
        offset = (index - 0.5) * width
        bars = ax.bar([p + offset for p in positions], fastest, width, label=f"{label}, fastest")
        ax.plot([p + offset for p in positions], medians, marker="_", markersize=20, linestyle="none", color="black")
        ax.bar_label(bars, labels=[f"{v:,.0f} ms" for v in fastest], fontsize=8)
    ax.set_xticks(list(positions))
    ax.set_xticklabels([f"{rows:,} rows" for rows in FIRST_FILL_ROWS])
    ax.set_yscale("log")
    ax.set_ylabel("time [ms] (black: median)")
    ax.set_title("First fill into memory the process has not used")
    ax.legend(fontsize=8)
    ax.margins(y=0.2)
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


def machine(figures):
    cpu = "unknown"
    with open("/proc/cpuinfo", encoding="utf-8") as info:
        for line in info:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo", encoding="utf-8") as info:
        total_kb = int(next(line for line in info if line.startswith("MemTotal")).split()[1])
    distribution = "Linux"
    if os.path.exists("/etc/os-release"):
        with open("/etc/os-release", encoding="utf-8") as release:
            fields = dict(line.rstrip("\n").split("=", 1) for line in release if "=" in line)
        distribution = fields.get("PRETTY_NAME", distribution).strip('"')
    build_type = figures.context.get("library_build_type", "")
    return {
        "CPU": cpu,
        "cores": str(os.cpu_count()),
        "memory": f"{total_kb / 1024 / 1024:.1f} GiB",
        "system": f"{distribution}, kernel {platform.release()}",
        "load": "shared with other work: other builds ran on the machine during the run",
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
    }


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
               "window's size). Waits for a toolkit's frame clock with nothing to do are left out of GTK's and "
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

    out.append("## Stored rows: first fill\n")
    out.append("A user's first \"Populate!\": a new shown list filled into memory the process has not used "
               "(the last list's memory given back to the system first), against the least that memory allows: "
               "144 bytes a row (what a stored row took before its texts were packed into it, kept as the same "
               "yardstick) written into a fresh mapping advised for transparent huge pages, as the list's large "
               "blocks are. On a virtual machine that hands freed memory back to its host, a first touch also "
               "waits for the host, so these figures vary more from run to run than the others.\n")
    out.append("![First fill against the write limit](benchmarks-firstfill.png)\n")
    out.append(time_table(figures, FIRST_FILL, "fill", FIRST_FILL_ROWS, lambda rows: f"{rows:,} rows"))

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
    out.append("What each list holds for its count, the median of its processes. Ours: the heap bytes the "
               "count and the paint added, from the allocator's count; the others: the peak resident memory of "
               "their whole process (the toolkit's own included), where they did not break.\n")
    out.append(owner_memory_table(figures, owner_notes))

    out.append("## One repaint\n")
    out.append("The whole 241 x 273 page painted again, 10,000 rows (owner data where the list has it), "
               "nothing changed. Qt Quick's delegates are told their data changed, as otherwise its renderer "
               "draws nothing new.\n")
    out.append(time_table(figures, PAINT, "paint", [10000], lambda count: f"{count:,} rows",
                          key_for=lambda source, what, argument: key_of(source, what, argument if "bench" in source else REPETITIONS)))

    out.append("## Sort\n")
    out.append("The same shuffled rows sorted by their first column. Ours and `std::stable_sort` compare with the "
               "user's collation, `QTreeWidget` by code point.\n")
    out.append(time_table(figures, SORT, "sort", SORT_ROWS, lambda rows: f"{rows:,} rows"))

    out.append("## Start-up\n")
    out.append("From exec to the main window being mapped on a private Xvfb"
               + (f" ({start_label})" if start_label else "") + ", each repetition the median of 11 starts after "
               "one to warm up; the peer is a minimal Qt Widgets program showing a window of the same size and "
               "title with one `QTreeWidget` and one `QPushButton`.\n")
    out.append(time_table(figures, START, "start", [None], lambda _: "start to window"))

    out.append("## How it was made\n")
    out.append("```\n./bench --report\n```\n")
    fewer = ", ".join(f"`{name}` {count}" for name, count in FEWER_REPETITIONS.items())
    out.append(f"Repetitions a process, where not {REPETITIONS}: {fewer}; the memory benchmarks once a process. "
               f"A stored peer's fill at 1,000,000 rows repeats {PEER_REPETITIONS[1000000]} times a process, and "
               "any of its fills stops repeating once its refills took 10 s (after three). An owner-data peer "
               "whose first process for a count ran for over 15 s is not run again for that count (the cell's "
               "note says so), and one that broke is not run again either.\n")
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
        with tempfile.TemporaryDirectory() as scratch:
            figures = run_all(args.bench, peers, scratch)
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
