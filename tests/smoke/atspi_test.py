"""Reads the real program's window from outside the process, as a screen reader does: through the
AT-SPI accessibility bus, with pyatspi.

Everything runs privately: a virtual display, a D-Bus session bus of its own, and the accessibility
bus that at-spi-bus-launcher starts on it (it starts at-spi2-registryd on demand). The program
is told to talk to that bus whether or not a screen reader asked for it."""

import ctypes
import os
import signal
import subprocess
import sys
import time

from Xlib import X

from xsession import VirtualDisplay, stop

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
TIMEOUT_S = 30.0


class SessionBus:
    """A private D-Bus session bus; its address goes into the environment of what we start."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon did not start")

    def close(self):
        stop(self.process)


def adopt_orphans():
    """Makes this process the parent of the processes its children leave behind (the accessibility
    bus and the registry, which the bus launcher starts), so that they can be reaped and stopped."""
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def stop_descendants(grace_s=5.0):
    """Waits for the processes left to this one to end by themselves (they leave with their bus),
    then stops those that did not, by their ids."""
    deadline = time.monotonic() + grace_s
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid:
            continue
        if time.monotonic() >= deadline:
            break
        time.sleep(0.05)
    for pid in children_of(os.getpid()):
        try:
            os.kill(pid, signal.SIGTERM)
            os.waitpid(pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass


def children_of(parent):
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/status") as status:
                fields = dict(line.split(":", 1) for line in status if ":" in line)
        except OSError:
            continue
        if int(fields.get("PPid", "0").strip()) == parent:
            pids.append(int(entry))
    return pids


def poll(what, timeout=TIMEOUT_S):
    """Calls what until it returns something true or the time is up; returns its last answer."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            result = what()
        except Exception:  # the object went away or the bus is not up yet: ask again
            result = None
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(0.1)


def descendants(accessible, depth=0):
    """Every object below accessible, depth first. A table lists its cells up to the last row in view
    only while they are few, so this stays small."""
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        if depth < 12:
            yield from descendants(child, depth + 1)


def relation_targets(accessible, relation_type):
    targets = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == relation_type:
            targets += [relation.getTarget(i) for i in range(relation.getNTargets())]
    return targets


def cell_place(table, cell):
    """The row and column of a cell as a screen reader finds them without a TableCell interface:
    its index in the table, mapped by the table."""
    index = cell.getIndexInParent()
    return table.getRowAtIndex(index), table.getColumnAtIndex(index)


def check_cell_places(screen, owner_data, pyatspi):
    """Every cell a client holds maps to its row and column, in view or not; after the list scrolls,
    a cell that came into view is defunct and the table gives a new one."""
    failures = []
    table = owner_data.queryTable()
    for row, column in [(7, 1), (9999, 2), (0, 0)]:
        place = cell_place(table, table.getAccessibleAt(row, column))
        if place != (row, column):
            failures.append(f"cell ({row}, {column}) maps to {place}")
    far = table.getAccessibleAt(9999, 2)
    window = screen.find_window("frmMain")
    if window is None:
        return failures + ["no X window frmMain to type into"]
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    screen.connection.sync()
    owner_data.queryComponent().grabFocus()
    screen.press_key("End")
    if not poll(lambda: owner_data.queryTable().getSelectedRows() == [9999], timeout=10):
        return failures + ["End in the owner-data list did not reach row 9999"]
    if not far.getState().contains(pyatspi.STATE_DEFUNCT):
        failures.append("the cell that scrolled into view is not defunct")
    for row, column in [(9999, 2), (9999, 0), (0, 0)]:
        place = cell_place(table, table.getAccessibleAt(row, column))
        if place != (row, column):
            failures.append(f"after End, cell ({row}, {column}) maps to {place}")
    if not failures:
        print("cells map to their rows and columns through their index, before and after a far jump")
    return failures


def check_table_calls_at_any_arguments(tables, app_process, pyatspi):
    """The table calls whose arguments Qt's bridge turns into a cell without a test, with arguments
    around the counts, and the extents of every index it maps to a cell the same way as its row and
    column at that index. The program must live through all of them."""
    failures = []
    for name, table in tables.items():
        t = table.queryTable()
        rows, columns = t.nRows, t.nColumns
        edge = [-1, 0, 1, rows - 1, rows, rows + 1, 10000, 20000, 2147483647]
        for row in edge:
            for column in [-1, 0, columns - 1, columns, 2147483647]:
                try:
                    t.getRowExtentAt(row, column)
                    t.getColumnExtentAt(row, column)
                    t.isSelected(row, column)
                    t.getRowHeader(row)
                    t.getColumnHeader(column)
                except Exception:  # an error reply is an answer; only the program's end is a fault
                    pass
        for index in [-1, 0, 1, 40, 48, rows * columns - 1, rows * columns, rows * columns + columns, 2147483647]:
            index = min(index, 2147483647)
            try:
                extents = t.getRowColumnExtentsAtIndex(index)
            except Exception:
                extents = None
            if app_process.poll() is not None:
                return failures + [f"the program ended at GetRowColumnExtentsAtIndex({index}) on '{name}'"]
            child = table.getChildAtIndex(index) if 0 <= index else None
            if child is not None and child.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM):
                place = (t.getRowAtIndex(index), t.getColumnAtIndex(index))
                if extents is None or not extents[0] or (extents[1], extents[2]) != place:
                    failures.append(f"index {index} of '{name}': row and column {place}, extents {extents}")
        if app_process.poll() is not None:
            return failures + [f"the program ended during the calls on '{name}'"]
    if not failures:
        print("table calls at any arguments answer, and every cell's index maps one way")
    return failures


def check_header_click(stored):
    """A header's action "click" does what a mouse click does (on the left list, a sort), and the
    header then tells its sort order in its description."""
    header = stored.queryTable().getColumnHeader(0)
    action = header.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if names != ["click"]:
        return [f"the header 'test' offers the actions {names}"]
    failures = []
    for expected in ["sorted ascending", "sorted descending"]:
        action.doAction(0)
        if not poll(lambda: stored.queryTable().getColumnHeader(0).description == expected, timeout=5):
            failures.append(f"after a click the header 'test' says '{header.description}', not '{expected}'")
    if not failures:
        print("the header 'test' clicks through its action and says how its column is sorted")
    return failures


def check_calls_the_bridge_must_not_see(tables, items, app_process):
    """Calls whose arguments do not match their method (Qt 6.4's bridge reads arguments by position
    and ended the program on GetChildAtIndex without its index) come back as errors, and a text's
    calls at its end or over the whole int range answer at once. The program must live through all."""
    from gi.repository import Gio, GLib
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    a11y = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    failures = []

    def call(target, interface, method, arguments):
        started = time.monotonic()
        try:
            reply = a11y.call_sync(target.app.bus_name, target.path, f"org.a11y.atspi.{interface}", method, arguments,
                                   None, Gio.DBusCallFlags.NONE, 10000, None)
            answer = reply.unpack()
        except GLib.Error as error:
            answer = Gio.DBusError.get_remote_error(error) or error.message
        return answer, time.monotonic() - started

    table = tables["Stored"]
    malformed = [(table, "Accessible", "GetChildAtIndex", None), (table, "Table", "GetRowAtIndex", None),
                 (table, "Component", "GetAccessibleAtPoint", GLib.Variant("(ii)", (10, 10)))]
    for target, interface, method, arguments in malformed:
        answer, _ = call(target, interface, method, arguments)
        if answer != "org.freedesktop.DBus.Error.InvalidArgs":
            failures.append(f"{interface}.{method} with {arguments} answered {answer}")
        if app_process.poll() is not None:
            return failures + [f"the program ended at {interface}.{method} with {arguments}"]
    length = items.queryText().characterCount
    texts = [("GetTextAtOffset", GLib.Variant("(iu)", (length, 1))), ("GetTextAtOffset", GLib.Variant("(iu)", (-1, 3))),
             ("GetRangeExtents", GLib.Variant("(iiu)", (0, 2147483647, 0))),
             ("GetText", GLib.Variant("(ii)", (2, -2147483648)))]
    for method, arguments in texts:
        answer, seconds = call(items, "Text", method, arguments)
        if isinstance(answer, str) and answer.startswith("org.") or seconds > 2:
            failures.append(f"Text.{method}{arguments} on 'Items:' answered {answer} after {seconds:.1f} s")
    if not failures:
        print("malformed calls come back as errors, and a text's calls at any offset answer at once")
    return failures


def check_item_count_set(spin, owner_data):
    """Sets the item count through the Value and EditableText interfaces, as a client may, and reads
    what the spin edit and the owner-data list then hold."""
    failures = []
    value = spin.queryValue()
    text = spin.queryText()
    cases = [(1e12, "2147483647"), (float("nan"), "2147483647"), (-1e12, "-2147483648"), (5.5, "6"),
             (float("inf"), "2147483647")]
    for wanted, expected in cases:
        value.currentValue = wanted
        shown = poll(lambda: (lambda t: t if t == expected else None)(text.getText(0, -1)), timeout=5) \
            or text.getText(0, -1)
        if shown != expected:
            failures.append(f"the value {wanted} set on 'Items:' shows '{shown}', not '{expected}'")
    if owner_data.nRows != 2147483647:
        failures.append(f"after the value inf the owner-data list has {owner_data.nRows} rows")
    spin.queryEditableText().setTextContents("10000")
    if not poll(lambda: text.getText(0, -1) == "10000" and owner_data.nRows == 10000, timeout=5):
        failures.append(f"the text '10000' set on 'Items:' left '{text.getText(0, -1)}' and {owner_data.nRows} rows")
    if not failures:
        print("values and texts set on 'Items:' stay in range and reach the owner-data list")
    return failures


def main(program):
    adopt_orphans()
    screen = VirtualDisplay()
    bus = SessionBus()
    launcher = None
    app_process = None
    failures = []
    try:
        env = dict(os.environ, DISPLAY=screen.name, DBUS_SESSION_BUS_ADDRESS=bus.address, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately", "--a11y=1"], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # pyatspi finds the accessibility bus through the session bus named in the environment.
        os.environ.update(DISPLAY=screen.name, DBUS_SESSION_BUS_ADDRESS=bus.address)
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        import pyatspi

        app_process = subprocess.Popen([program], env=env)
        desktop = pyatspi.Registry.getDesktop(0)

        def find_application():
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.name == "lvbench" and app.childCount > 0:
                    return app
            return None

        app = poll(find_application)
        if app is None:
            print("the program did not appear on the accessibility bus")
            return 1
        print(f"application {app.name}: toolkit {app.toolkitName} {app.toolkitVersion}")

        def find_window():
            frames = [app.getChildAtIndex(i) for i in range(app.childCount)]
            return next((f for f in frames if f is not None and f.name == "frmMain"), None)

        window = poll(find_window)
        if window is None:
            print("no window frmMain under the application")
            return 1
        if window.getRole() != pyatspi.ROLE_FRAME:
            failures.append(f"the window is a {window.getRoleName()}, not a frame")

        def controls():
            found = {}
            for acc in descendants(window):
                found.setdefault((acc.getRole(), acc.name), acc)
            return found

        # Roles are compared by their value: their names differ between versions of the bus.
        # The tree fills in as Qt creates the widgets' interfaces: wait for the button.
        button = (pyatspi.ROLE_PUSH_BUTTON, "Populate!")
        found = poll(lambda: (lambda c: c if button in c else None)(controls())) or controls()
        for role, role_name, name in [(pyatspi.ROLE_PUSH_BUTTON, "button", "Populate!"),
                                      (pyatspi.ROLE_CHECK_BOX, "check box", "BeginUpdate/EndUpdate"),
                                      (pyatspi.ROLE_CHECK_BOX, "check box", "ViewStyle = vsList"),
                                      (pyatspi.ROLE_LABEL, "label", "Items:"),
                                      (pyatspi.ROLE_LABEL, "label", "OwnerData")]:
            if (role, name) in found:
                print(f"found {role_name} '{name}'")
            else:
                failures.append(f"no {role_name} named '{name}'")

        tables = {acc.name: acc for acc in descendants(window) if acc.getRole() == pyatspi.ROLE_TABLE}
        rows = {name: table.queryTable().nRows for name, table in tables.items()}
        print(f"tables by name and rows: {rows}")
        if rows != {"Stored": 0, "OwnerData": 10000}:
            failures.append(f"expected the table 'Stored' empty and 'OwnerData' of 10000 rows, found {rows}")
        for name, table in tables.items():
            t = table.queryTable()
            headers = [t.getColumnDescription(c) for c in range(t.nColumns)]
            if headers != ["test", "test2", "test3", "test4"]:
                failures.append(f"column headers {headers}")
            header_cells = [t.getColumnHeader(c) for c in range(t.nColumns)]
            if [cell.name if cell else None for cell in header_cells] != headers:
                failures.append(f"the table '{name}' has the column header cells {header_cells}")
            if t.nRows:
                last = t.getAccessibleAt(t.nRows - 1, 0)
                print(f"last row's caption: {last.name}")
                if last.name != "9999":
                    failures.append(f"the last row's caption is '{last.name}'")

        failures += check_table_calls_at_any_arguments(tables, app_process, pyatspi)
        if "OwnerData" in tables:
            failures += check_cell_places(screen, tables["OwnerData"], pyatspi)
        if "Stored" in tables:
            failures += check_header_click(tables["Stored"])

        # Each spin edit is named after the label that stands for it.
        spins = [acc for acc in descendants(window) if acc.getRole() == pyatspi.ROLE_SPIN_BUTTON]
        values = sorted((spin.name, spin.queryValue().currentValue) for spin in spins)
        print(f"spin edits by name and value: {values}")
        if values != [("AllocBy", 0.0), ("Items:", 10000.0)]:
            failures.append(f"expected the spin edits 'Items:' at 10000 and 'AllocBy' at 0, found {values}")
        items = next((spin for spin in spins if spin.name == "Items:"), None)
        if items is not None and "OwnerData" in tables:
            failures += check_item_count_set(items, tables["OwnerData"].queryTable())
        if items is not None and "Stored" in tables:
            failures += check_calls_the_bridge_must_not_see(tables, items, app_process)

        # The figure of the time is read with what it means.
        time_label = found.get((pyatspi.ROLE_LABEL, "Time [ticks]:"))
        targets = relation_targets(time_label, pyatspi.RELATION_LABEL_FOR) if time_label else []
        if [target.getRole() for target in targets] != [pyatspi.ROLE_LABEL]:
            failures.append("'Time [ticks]:' labels no label of its own")
        elif [label.name for label in relation_targets(targets[0], pyatspi.RELATION_LABELLED_BY)] != ["Time [ticks]:"]:
            failures.append("the time is not labelled by 'Time [ticks]:'")
        else:
            print("the time label is labelled by 'Time [ticks]:'")

        window_x = screen.find_window("frmMain")
        if window_x is None:
            failures.append("no X window frmMain")
        else:
            screen.close_window(window_x)
        try:
            code = app_process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            failures.append("the program did not end after its window was closed")
            code = None
        if code not in (0, None):
            failures.append(f"exit code {code}")
        for failure in failures:
            print(failure)
        return 1 if failures else 0
    finally:
        for process in (app_process, launcher):
            if process is not None:
                stop(process)
        bus.close()
        screen.close()
        stop_descendants()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
