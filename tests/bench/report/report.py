"""Runs the comparison of list views and writes docs/benchmarks.md with its three plots.

Each measurement is one benchmark of the benchmark program, run in a process of its own under a
time and a memory limit, so one that crashes or hangs is reported and the run goes on. Started by
`./bench --report`; Debian's Python runs it, for Debian's matplotlib.
"""

import argparse
import datetime
import json
import os
import platform
import re
import resource
import subprocess
import sys
import tempfile
import threading
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

FILL_ROWS = [10000, 100000, 1000000]
OWNER_DATA_COUNTS = [10000, 1000000, 20000000, 100000000, 2147483647]
SORT_ROWS = [100000, 1000000]
RUN_TIMEOUT_S = 1800
# The benchmark program's address space; its peer processes have limits of their own.
RUN_ADDRESS_SPACE = 12 << 30

# Each kind of work: ours first, then the peers, as (label, benchmark name without its argument).
FILL = [("ours (TListView)", "BM_StoredFill"), ("bare loop (std::vector of the texts)", "BM_BaselineRows"),
        ("QTreeWidget", "BM_QTreeWidgetFill"), ("QStandardItemModel + QTableView", "BM_QStandardItemModelFill")]
MEMORY = [("ours (TListView)", "BM_StoredRowMemory"), ("bare loop (std::vector of the texts)", "BM_BaselineRowMemory"),
          ("QTreeWidget", "BM_QTreeWidgetRowMemory"),
          ("QStandardItemModel + QTableView", "BM_QStandardItemModelRowMemory")]
OWNER_DATA = [("ours (owner-data TListView)", "BM_OwnerDataCount"),
              ("QTableView + QAbstractTableModel", "BM_QTableViewOwnerDataCount"),
              ("GTK 4 GtkColumnView + GListModel", "BM_GtkColumnViewOwnerDataCount")]
# A first fill into memory the process has not used, against writing the same bytes into fresh pages.
FIRST_FILL_ROWS = [1000000, 10000000]
FIRST_FILL = [("ours, first fill (TListView)", "BM_FirstFill"),
              ("the rows' bytes written into fresh 4 KiB pages", "BM_WriteLimit")]
# Ours also at 10^7 rows, where each row's texts must still fit in the row.
MEMORY_ROWS_OURS = [1000000, 10000000]
SCROLL_OURS = "BM_OwnerDataScrollToEnd"
SORT = [("ours (CustomSort)", "BM_SortByCaption"), ("std::stable_sort, same items", "BM_BaselineSort"),
        ("QTreeWidget::sortItems", "BM_QTreeWidgetSort")]
PAINT = [("ours (owner-data TListView)", "BM_OwnerDataPaint"), ("QTableView + QAbstractTableModel", "BM_QTableViewPaint")]
START = [("lvbench", "BM_StartToWindow"), ("minimal Qt Widgets window", "BM_QtWindowStartToWindow")]


def measurements():
    names = []
    for _, name in FILL:
        names += [f"{name}/{rows}" for rows in FILL_ROWS]
    names += [f"{name}/1000000" for _, name in MEMORY[1:]]
    names += [f"{MEMORY[0][1]}/{rows}" for rows in MEMORY_ROWS_OURS]
    for _, name in FIRST_FILL:
        names += [f"{name}/{rows}" for rows in FIRST_FILL_ROWS]
    for _, name in OWNER_DATA:
        names += [f"{name}/{count}" for count in OWNER_DATA_COUNTS]
    names += [f"{SCROLL_OURS}/{count}" for count in OWNER_DATA_COUNTS]
    for _, name in SORT:
        names += [f"{name}/{rows}" for rows in SORT_ROWS]
    names += [f"{name}/10000" for _, name in PAINT]
    names += [name for _, name in START]
    return names


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (RUN_ADDRESS_SPACE, RUN_ADDRESS_SPACE))


def bench_pattern(names):
    return "^(" + "|".join(re.escape(name) for name in names) + ")(/iterations:1)?(/manual_time)?$"


def short_name(run_name):
    return re.sub(r"(/iterations:1)?(/manual_time)?$", "", run_name)


def run_bench(bench, names, json_path, on_line):
    """Runs the named benchmarks in one process, as ./bench does, so each sees the same program state
    as there; calls on_line with each benchmark's console line as it finishes. The return code, or
    None after the time ran out."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    argv = [bench, f"--benchmark_filter={bench_pattern(names)}", "--benchmark_color=false",
            f"--benchmark_out={json_path}", "--benchmark_out_format=json"]
    with subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                          preexec_fn=limit_memory) as process:
        deadline = time.monotonic() + RUN_TIMEOUT_S
        timer = threading.Timer(RUN_TIMEOUT_S, process.kill)
        timer.start()
        try:
            for line in process.stdout:
                if line.startswith("BM_"):
                    on_line(line)
        finally:
            timer.cancel()
        code = process.wait()
        return None if time.monotonic() >= deadline else code


def read_results(json_path):
    try:
        with open(json_path, encoding="utf-8") as out:
            return {short_name(entry["name"]): entry for entry in json.load(out)["benchmarks"]}
    except (OSError, ValueError, KeyError):
        return {}


def describe(entry):
    if entry.get("error_occurred"):
        return entry["error_message"]
    return f"{entry['real_time']:.4g} {entry.get('time_unit', 'ms')}"


def run_all(bench, scratch):
    """Every measurement, in one process; what a failed process left unmeasured is then run one
    benchmark a process, so a crash or a hang costs only its own figure."""
    names = measurements()
    done = []

    def progress(line):
        """A console line of the benchmark program, shortened to the name and the time or the error."""
        fields = line.split()
        error = re.search(r"ERROR OCCURRED: '(.*)'", line)
        figure = error.group(1) if error else " ".join(fields[1:3])
        done.append(fields[0])
        print(f"[{len(done):2}/{len(names)}] {short_name(fields[0])}: {figure}", flush=True)

    json_path = os.path.join(scratch, "benchmarks.json")
    code = run_bench(bench, names, json_path, progress)
    results = read_results(json_path)
    missing = [name for name in names if name not in results]
    if missing:
        print(f"the benchmark program {'timed out' if code is None else f'ended with {code}'}; "
              f"{len(missing)} measurements again, one a process", flush=True)
    for name in missing:
        code = run_bench(bench, [name], json_path, progress)
        results.update(read_results(json_path))
        if name not in results:
            reason = f"timeout ({RUN_TIMEOUT_S} s)" if code is None else f"the process ended with {code}"
            results[name] = {"error_occurred": True, "error_message": f"breaks: {reason}"}
            progress(f"{name} ERROR OCCURRED: 'breaks: {reason}'")
    for name in names:
        print(f"  {name}: {describe(results[name])}")
    return results


def ms(entry):
    """A time in ms, or None where the measurement broke or was skipped."""
    if entry is None or entry.get("error_occurred"):
        return None
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry.get("time_unit", "ms")]
    return entry["real_time"] * scale


def broke(entry):
    message = (entry or {}).get("error_message", "")
    return message[len("breaks: "):] if message.startswith("breaks: ") else None


def cell_ms(entry):
    value = ms(entry)
    if value is not None:
        return f"{value:,.3g} ms" if value < 10 else f"{value:,.0f} ms"
    reason = broke(entry)
    return f"breaks: {reason}" if reason else (entry or {}).get("error_message", "-")


def ratio(peer, ours):
    if peer is None or ours is None or ours == 0:
        return "-"
    return f"{peer / ours:.2f}x"


def table(rows_label, rows, kinds, results, value=ms, cell=cell_ms, name_of=lambda name, row: f"{name}/{row}"):
    """One markdown table: a row per figure, ours, then each peer with its ratio to ours."""
    ours_label, ours_name = kinds[0]
    head = [rows_label, ours_label]
    for label, _ in kinds[1:]:
        head += [label, "ratio to ours"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for row in rows:
        ours_entry = results.get(name_of(ours_name, row))
        cells = [f"{row:,}" if isinstance(row, int) else row, cell(ours_entry)]
        for _, name in kinds[1:]:
            entry = results.get(name_of(name, row))
            cells += [cell(entry), ratio(value(entry), value(ours_entry))]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def bytes_per_row(entry):
    if entry is None or entry.get("error_occurred"):
        return None
    return entry.get("bytes_per_row")


def cell_bytes(entry):
    value = bytes_per_row(entry)
    return f"{value:,.1f} B" if value is not None else cell_ms(entry)


def counter(entry, key):
    if entry is None or entry.get("error_occurred"):
        return None
    return entry.get(key)


def scroll_entry(results, name, count):
    """The scroll to the last row as a time entry: ours has a benchmark of its own, the peers a counter."""
    if name == "BM_OwnerDataCount":
        return results.get(f"{SCROLL_OURS}/{count}")
    entry = results.get(f"{name}/{count}")
    value = counter(entry, "scroll_to_end_ms")
    return entry if value is None else {"real_time": value, "time_unit": "ms"}


def memory_table(results):
    head = ["count"] + [label for label, _ in OWNER_DATA]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for count in OWNER_DATA_COUNTS:
        cells = [f"{count:,}"]
        for _, name in OWNER_DATA:
            entry = results.get(f"{name}/{count}")
            heap = counter(entry, "heap_bytes_added")
            rss = counter(entry, "peak_rss_mb")
            if heap is not None:
                cells.append(f"{heap:,.0f} B of heap")
            elif rss is not None:
                cells.append(f"{rss:,.0f} MiB peak")
            else:
                cells.append(cell_ms(entry))
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def plot_fill(results, path):
    fig, ax = plt.subplots(figsize=(8, 4.5), dpi=100)
    for label, name in FILL:
        points = [(rows, ms(results.get(f"{name}/{rows}"))) for rows in FILL_ROWS]
        points = [(x, y) for x, y in points if y is not None]
        if points:
            ax.plot(*zip(*points), marker="o", label=label)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("rows")
    ax.set_ylabel("fill time [ms]")
    ax.set_title("Stored rows: clear and fill, row by row")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def plot_owner_data(results, path):
    fig, ax = plt.subplots(figsize=(8, 4.5), dpi=100)
    for label, name in OWNER_DATA:
        xs, ys, break_at = [], [], None
        for count in OWNER_DATA_COUNTS:
            entry = results.get(f"{name}/{count}")
            value = ms(entry)
            reason = broke(entry) or (broke(scroll_entry(results, name, count)) if value is not None else None)
            if reason:
                break_at = (count, reason)
                break
            if value is None:  # skipped, such as GTK without Xvfb: no figure and no break
                break
            xs.append(count)
            ys.append(value)
        line = ax.plot(xs, ys, marker="o", label=label)[0] if xs else None
        if break_at and xs:
            color = line.get_color()
            ax.plot([xs[-1], break_at[0]], [ys[-1], ys[-1]], linestyle=":", color=color)
            ax.plot([break_at[0]], [ys[-1]], marker="X", markersize=12, color=color)
            ax.annotate(f"breaks: {break_at[1]}", (break_at[0], ys[-1]), textcoords="offset points",
                        xytext=(0, 10), ha="right" if break_at[0] == OWNER_DATA_COUNTS[-1] else "center",
                        color=color, fontsize=9)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("count (rows)")
    ax.set_ylabel("count set + first paint [ms]")
    ax.set_title("Owner data: the count set and the paint that follows")
    ax.grid(True, which="both", alpha=0.3)
    bottom, top = ax.get_ylim()
    ax.set_ylim(bottom, top * 3)
    ax.legend(loc="center right", fontsize=9)
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def plot_memory(results, path):
    fig, ax = plt.subplots(figsize=(8, 4), dpi=100)
    labels, values = [], []
    for label, name in MEMORY:
        value = bytes_per_row(results.get(f"{name}/1000000"))
        if value is not None:
            labels.append(label.replace(" (", "\n(").replace(" + ", "\n+ "))
            values.append(value)
    bars = ax.bar(labels, values, color=["C0", "C1", "C2", "C3"][:len(values)])
    ax.bar_label(bars, labels=[f"{v:,.0f} B" for v in values])
    ax.set_ylabel("heap bytes per stored row")
    ax.set_title("Memory of 1,000,000 stored rows")
    ax.margins(y=0.15)
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def command_output(argv):
    try:
        return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              check=False).stdout.strip()
    except OSError:
        return ""


def machine():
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
    return {
        "CPU": cpu,
        "cores": str(os.cpu_count()),
        "memory": f"{total_kb / 1024 / 1024:.1f} GiB",
        "system": f"{distribution}, kernel {platform.release()}",
        "Qt": command_output(["pkg-config", "--modversion", "Qt6Widgets"]) or "unknown",
        "GTK": command_output(["pkg-config", "--modversion", "gtk4"]) or "not installed",
        "collation (the sorts)": next((os.environ[name] for name in ("LC_ALL", "LC_COLLATE", "LANG")
                                       if os.environ.get(name)), "C (no locale set)"),
    }


def write_markdown(results, path):
    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    facts = machine()
    start_label = next((r.get("label") for r in results.values() if r.get("label", "").startswith(("window", "no window"))), "")
    out = []
    out.append("# Benchmarks: our list view and what you would use instead\n")
    out.append(f"Made by `./bench --report` on {when}; not edited by hand. Every figure comes from one run of that "
               "command on this machine: the benchmarks of `tests/bench`, run in one process as `./bench` runs them, "
               "with the peers that may crash or hang in processes of their own. Times are wall-clock; a ratio is "
               "the peer's figure divided by ours (above 1: ours is faster or smaller).\n")
    out.append("| machine | |\n|---|---|")
    for key, value in facts.items():
        out.append(f"| {key} | {value} |")
    out.append("")
    out.append("Every list has the same rows (row n: `n`, `SubItem0_n`, `SubItem1_n`, `SubItem2_n`), the same "
               "241 x 273 geometry with four 50-pixel columns, and is shown. Qt runs on its offscreen platform, "
               "GTK on a private Xvfb.\n")

    out.append("## Stored rows: fill\n")
    out.append("The list cleared and filled row by row, as a program adds its rows; the paint that follows is "
               "outside the time.\n")
    out.append("![Fill time against rows](benchmarks-fill.png)\n")
    out.append(table("rows", FILL_ROWS, FILL, results) + "\n")

    out.append("## Stored rows: first fill\n")
    out.append("A user's first \"Populate!\": a new shown list filled into memory the process has not used "
               "(the last list's memory given back to the system first), against the least that memory allows, "
               "as many bytes as the rows take written into a fresh mapping of 4 KiB pages. The list's large "
               "blocks are advised for transparent huge pages, so its fill can beat that limit where the kernel "
               "offers them. On a virtual machine that hands freed memory back to its host, a first touch also "
               "waits for the host, so these figures vary more from run to run than the others.\n")
    out.append(table("rows", FIRST_FILL_ROWS, FIRST_FILL, results) + "\n")

    out.append("## Stored rows: memory\n")
    out.append("Bytes per row after 1,000,000 rows, and ours after 10,000,000: the allocator's count, with "
               "the memory our list maps itself.\n")
    out.append("![Bytes per stored row](benchmarks-memory.png)\n")
    out.append(table("rows", MEMORY_ROWS_OURS, MEMORY, results, value=bytes_per_row, cell=cell_bytes) + "\n")

    out.append("## Owner data: count set and first paint\n")
    out.append("A list that stores no rows, only a count, and builds each row's texts when it paints it: the count "
               "set from 10,000 and the paint that follows. Qt's and GTK's views run in a process of their own "
               "with a time and a memory limit, five times, median; where one crashes, hangs, shows no rows or "
               "cannot show the last row, it *breaks*. A line in the plot ends where its view breaks. GTK's time runs "
               "to the frame that shows the rows, so it holds GTK's wait for its frame clock; GTK gets a new model "
               "of the new count, which it takes at once, where an items-changed signal costs it time in "
               "proportion to the count.\n")
    out.append("![Count set and first paint against count](benchmarks-ownerdata.png)\n")
    out.append(table("count", OWNER_DATA_COUNTS, OWNER_DATA, results) + "\n")

    out.append("## Owner data: scroll to the last row\n")
    out.append("A scroll to the end and its paint; the last row in view must be count - 1.\n")
    out.append(table("count", OWNER_DATA_COUNTS, OWNER_DATA,
                     {f"{name}/{count}": scroll_entry(results, name, count)
                      for _, name in OWNER_DATA for count in OWNER_DATA_COUNTS}) + "\n")

    out.append("## Owner data: memory\n")
    out.append("What each list holds for its count. Ours: the heap bytes the count and the paint added, "
               "from the allocator's count; the peers: the peak resident memory of their whole process "
               "(the toolkit's own included), where they did not break.\n")
    out.append(memory_table(results) + "\n")

    out.append("## Sort\n")
    out.append("The same shuffled rows sorted by their first column. Ours and `std::stable_sort` compare with the "
               "user's collation, `QTreeWidget` by code point.\n")
    out.append(table("rows", SORT_ROWS, SORT, results) + "\n")

    out.append("## One repaint\n")
    out.append("The whole 241 x 273 viewport (13 rows of 4 cells) painted again, the count (10,000) unchanged.\n")
    out.append(table("count", [10000], PAINT, results) + "\n")

    out.append("## Start-up\n")
    out.append("From exec to the main window being mapped on a private Xvfb"
               + (f" ({start_label})" if start_label else "") + ", median of 11 starts after one to warm up; "
               "the peer is a minimal Qt Widgets program showing a window of the same size and title with one "
               "`QTreeWidget` and one `QPushButton`.\n")
    out.append(table("program", ["start to window"], START, results, name_of=lambda name, row: name) + "\n")

    out.append("## How it was made\n")
    out.append("```\n./bench --report\n```\n")
    out.append("The benchmarks are in `tests/bench`, the GTK program in `tests/bench/gtk`, this page and its plots "
               "are written by `tests/bench/report/report.py`. `./bench` alone runs the same benchmarks (without "
               "GTK) in one process.\n")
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
            results = json.load(saved)
    else:
        with tempfile.TemporaryDirectory() as scratch:
            results = run_all(args.bench, scratch)
    if args.save:
        with open(args.save, "w", encoding="utf-8") as saved:
            json.dump(results, saved, indent=1)
    os.makedirs(args.out, exist_ok=True)
    plot_fill(results, os.path.join(args.out, "benchmarks-fill.png"))
    plot_owner_data(results, os.path.join(args.out, "benchmarks-ownerdata.png"))
    plot_memory(results, os.path.join(args.out, "benchmarks-memory.png"))
    write_markdown(results, os.path.join(args.out, "benchmarks.md"))
    print(f"wrote {os.path.join(args.out, 'benchmarks.md')} and its three plots")
    return 0


if __name__ == "__main__":
    sys.exit(main())
