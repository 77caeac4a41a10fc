#!/usr/bin/python3
"""The demo host as a screen reader sees it, through the AT-SPI bus.

tests/system/atspi/atspi_client.py <demo executable>

Run inside tests/system/atspi/a11y-session.sh (an X server, a session bus and the
accessibility bus). Starts the demo with one busy thread, finds its
application, the panel's group and every meter by name on the bus, reads
each meter's role, value and description, then works the meters' toggle
actions so that the busy thread ends up alone on one processor:

- with three available processors or more the demo starts with only the
  first two of them (P and Q) enabled; the client enables a third one (the
  busy one, B), disables Q and then P;
- with two available it disables the second, and B is the first;
- with one available there is no toggle to work, and B is that one.

A processor is available unless this process may not use it (taskset, a
container's cpuset): such a meter is described as not available to the
application and offers no toggle, before the actions and after.

After each action the demo must print the new mask (the first one after
Q's action is without Q), and meter B, the last enabled one, must have no
toggle action left. Then meter B's value must
rise while the busy thread runs there (or stay high, on a machine that
is busy anyway), and the value-change events that the bus carries
meanwhile must be at most one a refresh per meter, and there for every
meter whose value the client saw change.

Prints what it saw; exits 0 on success, 1 on a failure, 77 (skipped) when
the machine has a single processor.
With ZU_FAKE_CPUS set the demo is taken for the one linked with the fake
backend, whose loads stay 0, and the busy processor is left out.
With ZU_ATSPI_TOGGLE set the toggle action has that name in both states,
for a panel whose toolkit names the action itself: the Qt Quick panel's
meters offer it as Qt Quick's press action, "Press" (the widget meter's are
"Disable CPU" and "Enable CPU"), after Qt Quick's own "SetFocus", so it need
not come first. With ZU_ATSPI_VALUE=description the meters' value is the
load figure of their description ("Load 42%, enabled"), for a toolkit that
gives a progress bar no value interface (Qt Quick 6.4), and the events
counted are the description's changes.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

DEADLINE = float(os.environ.get("ZU_ATSPI_DEADLINE", "60"))  # seconds for any one condition
BUSY_VALUE = 80  # what a processor kept busy by the demo reads at least
EVENT_REFRESHES = 4  # refreshes over which the value-change events are counted
# The toggle action's name on an enabled and on a disabled meter.
TOGGLE_NAMES = {"enabled": os.environ.get("ZU_ATSPI_TOGGLE") or "Disable CPU",
                "disabled": os.environ.get("ZU_ATSPI_TOGGLE") or "Enable CPU"}
# Whether the toggle must be the first action, the one a screen reader
# offers by default: so for the widget meter's own names.
TOGGLE_FIRST = not os.environ.get("ZU_ATSPI_TOGGLE")
# The value read from the description instead of the value interface.
VALUE_FROM_DESCRIPTION = os.environ.get("ZU_ATSPI_VALUE") == "description"


class Failure(Exception):
    pass


def note(text):
    print("atspi: " + text, flush=True)


def poll(what, condition, deadline=DEADLINE):
    """Polls condition() until it returns something true; returns that."""
    limit = time.monotonic() + deadline
    last_error = None
    while True:
        try:
            result = condition()
            if result:
                return result
        except GLib.GError as error:  # an object that is being replaced, a bus that is busy
            last_error = error
        if time.monotonic() > limit:
            raise Failure("no %s within %gs%s" % (what, deadline,
                          " (last error: %s)" % last_error if last_error else ""))
        time.sleep(0.1)


def fresh(accessible):
    """The accessible with nothing cached, so that its texts are read anew."""
    accessible.clear_cache()
    return accessible


def action_names(accessible):
    action = accessible.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


def invoke(accessible, name):
    names = action_names(accessible)
    if name not in names:
        raise Failure("%s offers no action %r, only %r" % (accessible.name, name, names))
    if not accessible.queryAction().doAction(names.index(name)):
        raise Failure("%s refused the action %r" % (accessible.name, name))


def descendants(accessible, depth=0):
    for child in accessible:
        if child is None:
            continue
        yield child
        if depth < 12:
            yield from descendants(child, depth + 1)


DESCRIPTION = re.compile(r"^Load (\d+)%, (enabled|disabled)$")


def read_meter(meter):
    """Value, range and description of one meter, read so that value and
    description belong to the same sample (a refresh may come between the
    reads: then they are read again)."""
    def consistent():
        if VALUE_FROM_DESCRIPTION:
            description = fresh(meter).description
            match = DESCRIPTION.match(description)
            if not match:
                return None
            return {"value": int(match.group(1)), "min": 0, "max": 100,
                    "description": description, "state": match.group(2)}
        value = meter.queryValue()
        before = value.currentValue
        description = fresh(meter).description
        after = value.currentValue
        match = DESCRIPTION.match(description)
        if before != after or not match or int(match.group(1)) != round(after):
            return None
        return {"value": after, "min": value.minimumValue, "max": value.maximumValue,
                "description": description, "state": match.group(2)}
    return poll("value and description of %s that agree" % meter.name, consistent)


def current_value(meter, last=None):
    """The meter's value now; from its description, the last one where
    the description holds no figure (an unavailable processor's)."""
    if not VALUE_FROM_DESCRIPTION:
        return meter.queryValue().currentValue
    match = DESCRIPTION.match(fresh(meter).description)
    return int(match.group(1)) if match else last


class Demo:
    """The demo host, started with a fresh preference file, its output in
    a file that the client reads as the demo writes it."""

    def __init__(self, executable, arguments, work):
        self.out_path = os.path.join(work, "demo.out")
        self.err_path = os.path.join(work, "demo.err")
        command = [executable, "--prefs", os.path.join(work, "prefs.ini"), "--print-usage"] + arguments
        note("starting " + " ".join(command))
        with open(self.out_path, "w") as out, open(self.err_path, "w") as err:
            self.process = subprocess.Popen(command, stdout=out, stderr=err, stdin=subprocess.DEVNULL)

    def lines(self, prefix):
        with open(self.out_path) as out:
            return [line.rstrip("\n") for line in out if line.startswith(prefix)]

    def alive(self):
        if self.process.poll() is not None:
            raise Failure("the demo ended with exit code %d" % self.process.returncode)
        return True

    def wait_line(self, prefix, count):
        """The count-th line that starts with prefix."""
        return poll("line %d \"%s...\" from the demo" % (count, prefix),
                    lambda: self.alive() and len(self.lines(prefix)) >= count
                    and self.lines(prefix)[count - 1])

    def load_threads_on(self, numbers):
        """Whether every busy thread may run on exactly those processors."""
        sets = []
        task_dir = "/proc/%d/task" % self.process.pid
        for task in os.listdir(task_dir):
            try:
                with open(os.path.join(task_dir, task, "comm")) as comm:
                    if not comm.read().startswith("zuload-"):
                        continue
                with open(os.path.join(task_dir, task, "status")) as status:
                    for line in status:
                        if line.startswith("Cpus_allowed_list:"):
                            sets.append(line.split()[1])
            except OSError:  # a thread that has just ended
                continue
        return sets and all(s == ",".join(str(n) for n in numbers) for s in sets)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def dump(self):
        for path in (self.out_path, self.err_path):
            with open(path) as f:
                text = f.read()
            if text:
                print("---- %s (last lines)" % os.path.basename(path), file=sys.stderr)
                print("".join(text.splitlines(True)[-30:]), file=sys.stderr, end="")


def processor_numbers():
    """The kernel's processor numbers in /proc/stat order: the panel's
    processor i is processor_numbers()[i]."""
    with open("/proc/stat") as stat:
        return [int(line[3:].split()[0]) for line in stat if re.match(r"cpu\d", line)]


def mask_of(enabled):
    mask = 0
    for i in enabled:
        mask |= 1 << (i % 32)
    return "0x%x" % mask


def list_text(ids):
    """The demo's form of a set of processor ids: "0-3,5", "none" when empty."""
    parts = []
    for i in sorted(ids):
        if parts and parts[-1][1] == i - 1:
            parts[-1][1] = i
        else:
            parts.append([i, i])
    return ",".join(str(a) if a == b else "%d-%d" % (a, b) for a, b in parts) or "none"


def choice_line(enabled, numbers):
    """The demo's "mask ... count ... set ..." for the panel's processors
    enabled (indexes), whose ids are numbers."""
    return "mask %s count %d set %s" % (mask_of(enabled), len(enabled),
                                        list_text(numbers[i] for i in enabled))


class ValueEvents:
    """Counts the value-change events of the bus per meter name, while the
    GLib main loop runs (run_until)."""

    KINDS = (("object:property-change:accessible-description",) if VALUE_FROM_DESCRIPTION
             else ("object:property-change:accessible-value", "object:value-changed"))

    def __init__(self):
        self.counts = {}
        pyatspi.Registry.registerEventListener(self.on_event, *self.KINDS)

    def on_event(self, event):
        try:
            name = event.source.name
        except GLib.GError:
            return
        key = (event.type, name)
        self.counts[key] = self.counts.get(key, 0) + 1

    def most_per_meter(self):
        """The largest count of one event kind for one meter, and which."""
        if not self.counts:
            return 0, None
        key = max(self.counts, key=self.counts.get)
        return self.counts[key], key

    def of(self, name):
        return sum(n for (kind, meter), n in self.counts.items() if meter == name)

    def close(self):
        pyatspi.Registry.deregisterEventListener(self.on_event, *self.KINDS)

    @staticmethod
    def run_until(what, condition, deadline=DEADLINE):
        """Runs the main loop (which delivers the events) until condition()
        holds, polling it every 100 ms."""
        outcome = {}
        limit = time.monotonic() + deadline

        def tick():
            try:
                if condition():
                    outcome["done"] = True
                    pyatspi.Registry.stop()
                    return False
            except Exception as error:  # handed on once the loop has ended
                outcome["error"] = error
                pyatspi.Registry.stop()
                return False
            if time.monotonic() > limit:
                pyatspi.Registry.stop()
                return False
            return True

        GLib.timeout_add(100, tick)
        pyatspi.Registry.start()
        if "error" in outcome:
            raise outcome["error"]
        if "done" not in outcome:
            raise Failure("no %s within %gs" % (what, deadline))


def main():
    if len(sys.argv) != 2:
        print("usage: atspi_client.py <demo executable>", file=sys.stderr)
        return 2
    executable = sys.argv[1]
    numbers = processor_numbers()
    count = len(numbers)
    # The demo linked with the fake backend has the processors it is told
    # of, and loads that stay 0: the busy processor is not checked then.
    fake = "ZU_FAKE_CPUS" in os.environ
    if fake:
        count = int(os.environ["ZU_FAKE_CPUS"])
        numbers = list(range(count))
    allowed = os.sched_getaffinity(0) if not fake else set(numbers)
    if count < 2:
        note("a single processor: there is no toggle to work; skipping")
        return 77
    # The meters (indexes) whose processors this process may use; the
    # others are unavailable to the demo.
    available = [i for i in range(count) if numbers[i] in allowed]
    unavailable = [i for i in range(count) if numbers[i] not in allowed]
    if not available:
        raise SystemExit("atspi: none of the processors %r is one this process may use (%s)"
                         % (numbers, ",".join(str(n) for n in sorted(allowed))))
    if unavailable:
        note("this process may use processors %s only: %s unavailable"
             % (list_text(allowed), list_text(numbers[i] for i in unavailable)))
    # The busy processor B, the last to stay enabled: with three or more
    # available, one other than the two enabled at the start.
    busy = available[2] if len(available) >= 3 else available[0]

    arguments = ["--load", "1"]
    if len(available) >= 3:
        arguments += ["--disable", ",".join(str(numbers[i]) for i in available[2:])]
    enabled = available[:2]

    work = tempfile.mkdtemp(prefix="zucpuinfo-atspi.", dir=os.environ.get("TMPDIR"))
    demo = Demo(executable, arguments, work)
    failed = True
    try:
        ready = demo.wait_line("ready ", 1)
        note("demo: " + ready)
        want = "ready cpus %d %s unavailable %s" % (count, choice_line(enabled, numbers),
                                                   list_text(numbers[i] for i in unavailable))
        if not ready.startswith(want + " "):
            raise Failure("the demo started with \"%s\", expected \"%s ...\"" % (ready, want))

        # ------------------------------------------------ the objects
        desktop = pyatspi.Registry.getDesktop(0)

        def application():
            for app in desktop:
                if app is not None and app.get_process_id() == demo.process.pid:
                    return app
            return None
        started = time.monotonic()
        app = poll("application of process %d on the bus" % demo.process.pid, application)
        note("application %r (role %s) on the bus %.1fs after \"ready\""
             % (app.name, app.getRoleName(), time.monotonic() - started))

        def group():
            for accessible in descendants(app):
                if accessible.getRole() == pyatspi.ROLE_PANEL and fresh(accessible).name == "Processors":
                    return accessible
            return None
        panel = poll("group \"Processors\" in the application", group)
        meters = list(panel)
        names = [m.name for m in meters]
        want_names = ["CPU %d" % i for i in range(count)]
        if names != want_names:
            raise Failure("the group's children are %r, expected %r" % (names, want_names))
        note("group %r (role %s) holds %s" % (panel.name, panel.getRoleName(), ", ".join(names)))

        def check_meter(i, state, offered):
            meter = meters[i]
            if meter.getRole() != pyatspi.ROLE_PROGRESS_BAR:
                raise Failure("%s has role %r, expected a progress bar" % (meter.name, meter.getRoleName()))
            seen = read_meter(meter)
            if (seen["min"], seen["max"]) != (0, 100) or not 0 <= seen["value"] <= 100:
                raise Failure("%s reads %r, expected a value from 0 to 100" % (meter.name, seen))
            if seen["state"] != state:
                raise Failure("%s is described as %r, expected %s" % (meter.name, seen["description"], state))
            actions = action_names(meter)
            toggle = TOGGLE_NAMES[state]
            other = TOGGLE_NAMES["disabled" if state == "enabled" else "enabled"]
            if ((other != toggle and other in actions) or (toggle in actions) != offered
                    or (offered and TOGGLE_FIRST and actions[0] != toggle)):
                raise Failure("%s offers the actions %r, expected %s" % (
                    meter.name, actions, "%r first" % toggle if offered else "no toggle"))
            return seen, actions

        def check_unavailable(i):
            meter = meters[i]
            if not VALUE_FROM_DESCRIPTION:
                value = meter.queryValue()
                if (value.minimumValue, value.maximumValue) != (0, 100) or not 0 <= value.currentValue <= 100:
                    raise Failure("%s reads %g (%g..%g), expected a value from 0 to 100" % (
                        meter.name, value.currentValue, value.minimumValue, value.maximumValue))
            description = fresh(meter).description
            want = "CPU %d is not available to this application" % numbers[i]
            if description != want:
                raise Failure("%s is described as %r, expected %r" % (meter.name, description, want))
            actions = action_names(meter)
            if any(name in actions for name in TOGGLE_NAMES.values()):
                raise Failure("%s offers the actions %r, expected no toggle" % (meter.name, actions))
            return description, actions

        def check_all(enabled, what):
            for i in range(count):
                if i in unavailable:
                    description, actions = check_unavailable(i)
                    note("%s %s: description %r, actions %r" % (what, meters[i].name, description, actions))
                    continue
                state = "enabled" if i in enabled else "disabled"
                offered = len(enabled) > 1 or i not in enabled
                seen, actions = check_meter(i, state, offered)
                note("%s %s: role %s, value %g (%g..%g), description %r, actions %r" % (
                    what, meters[i].name, meters[i].getRoleName(), seen["value"], seen["min"],
                    seen["max"], seen["description"], actions))

        check_all(enabled, "start")
        baseline = read_meter(meters[busy])["value"]

        # ------------------------------------------------ the actions
        events = ValueEvents()
        usage_before = len(demo.lines("usage "))
        masks = 0

        def act(i, state, now_enabled):
            """Works meter i's toggle, which it offers in that state."""
            nonlocal masks
            name = TOGGLE_NAMES[state]
            invoke(meters[i], name)
            masks += 1
            line = demo.wait_line("mask ", masks)
            want = choice_line(now_enabled, numbers)
            if line != want:
                raise Failure("after %r on %s the demo printed \"%s\", expected \"%s\""
                              % (name, meters[i].name, line, want))
            note("%r on %s: the demo printed \"%s\"" % (name, meters[i].name, line))

        if len(available) >= 3:
            first, second = available[:2]
            act(busy, "disabled", [first, second, busy])
            act(second, "enabled", [first, busy])
            act(first, "enabled", [busy])
        elif len(available) == 2:
            act(available[1], "enabled", [busy])
        enabled = [busy]
        check_all(enabled, "after")
        actions = action_names(meters[busy])
        note("%s, the last enabled, offers %r" % (meters[busy].name, actions))

        if fake:
            events.close()
            note("fake backend: the busy processor's value is not checked")
        else:
            # ------------------------------------------------ busy meter
            poll("busy thread on processor %d alone" % numbers[busy],
                 lambda: demo.alive() and demo.load_threads_on([numbers[busy]]))
            peak = {"value": baseline}
            # Each meter's value as the client last read it, and the meters
            # whose value it has seen change: the bus must have carried a
            # value-change event for each of them by the next look.
            last = {m.name: read_meter(m)["value"] if i not in unavailable else current_value(m)
                    for i, m in enumerate(meters)}
            changed, owed = set(), set()

            def risen():
                demo.alive()
                owed.update(changed)
                for meter in meters:
                    value = current_value(meter, last[meter.name])
                    if value != last[meter.name]:
                        changed.add(meter.name)
                    last[meter.name] = value
                peak["value"] = max(peak["value"], last[meters[busy].name])
                # Over a few refreshes, so that the count of events says
                # something about their rate.
                return (last[meters[busy].name] >= BUSY_VALUE
                        and len(demo.lines("usage ")) - usage_before >= EVENT_REFRESHES
                        and all(events.of(name) > 0 for name in owed))
            ValueEvents.run_until("value of at least %d on %s, %d refreshes and a value-change event "
                                  "for every value seen to change" % (BUSY_VALUE, meters[busy].name,
                                                                     EVENT_REFRESHES), risen)
            refreshes = len(demo.lines("usage ")) - usage_before
            most, key = events.most_per_meter()
            events.close()
            note("%s %s from %g to %g while the busy thread ran there" % (
                meters[busy].name, "rose" if peak["value"] > baseline else "stayed high (a busy machine)",
                baseline, peak["value"]))
            note("%d value-change events in %d refreshes, at most %d for one meter (%s); "
                 "values seen to change on %d meters, each with its events" % (
                     sum(events.counts.values()), refreshes, most, key, len(owed)))
            # Counted from before the actions; a refresh just before the
            # count began may be announced within it.
            if most > refreshes + 1:
                raise Failure("%d value-change events for %s in %d refreshes" % (most, key, refreshes))
            check_meter(busy, "enabled", False)
        failed = False
    except Failure as failure:
        print("atspi: FAIL: %s" % failure, file=sys.stderr)
    finally:
        demo.stop()
        if failed:
            demo.dump()
            print("atspi: files kept in " + work, file=sys.stderr)
        else:
            for name in os.listdir(work):
                os.remove(os.path.join(work, name))
            os.rmdir(work)
    if not failed:
        note("passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
