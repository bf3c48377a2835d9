"""What the headless GUI sessions share: a clean HOME, a private Xvfb, the
engine wrapped in enginelog, xdotool, screenshots, and waiting for lines in
the engine's log. Nothing is installed here (docs/development.md: GUI sessions)."""

import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# Sessions leave their screenshots and logs under the build folder unless given one.
SESSIONS = os.path.join(os.path.dirname(os.path.dirname(HERE)), "build", "gui")
SEARCH_PATH = os.environ.get("PATH", "") + os.pathsep + "/usr/games"


def need(*programs):
    missing = [p for p in programs if not shutil.which(p, path=SEARCH_PATH)]
    if missing:
        sys.exit("not found: " + ", ".join(missing) + " (apt-get install xvfb xdotool imagemagick and the GUI)")
    return [shutil.which(p, path=SEARCH_PATH) for p in programs]


def new_session(name, out=None):
    """The record of one session: its folder, clean HOME, display, and every
    process it started, so that all of them are stopped at the end."""
    if not out:
        os.makedirs(SESSIONS, exist_ok=True)
    out = os.path.abspath(out) if out else tempfile.mkdtemp(prefix=f"{name}-", dir=SESSIONS)
    home = os.path.join(out, "home")
    if os.path.exists(home):
        sys.exit(f"{out} already holds a session")
    os.makedirs(home)
    return {"out": out, "home": home, "processes": [], "display": None, "env": None,
            "engine_log": None, "engine_dir": None}


# ---------------------------------------------------------------- X

def start_display(session, size="1600x1000x24"):
    number = 170
    while os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
        number += 1
    session["display"] = f":{number}"
    runtime = os.path.join(session["out"], "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    home = session["home"]
    session["env"] = dict(os.environ, HOME=home, DISPLAY=session["display"],
                          XDG_CONFIG_HOME=os.path.join(home, ".config"),
                          XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                          XDG_CACHE_HOME=os.path.join(home, ".cache"),
                          XDG_RUNTIME_DIR=runtime, NO_AT_BRIDGE="1", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    session["env"].pop("DBUS_SESSION_BUS_ADDRESS", None)
    spawn(session, [need("Xvfb")[0], session["display"], "-screen", "0", size, "-nolisten", "tcp"],
          "xvfb.txt")
    for _ in range(100):
        if os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return session["display"]
        time.sleep(0.1)
    sys.exit("Xvfb did not start")


def spawn(session, command, console, cwd=None):
    """A program of the session, in a process group of its own, its output kept."""
    out = open(os.path.join(session["out"], console), "a")
    out.write("$ " + shlex.join(command) + "\n")
    out.flush()
    process = subprocess.Popen(command, cwd=cwd or session["out"], env=session["env"] or os.environ,
                               stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                               start_new_session=True)
    session["processes"].append(process)
    return process


def x(session, *args):
    """xdotool (or another X client) on the session's display; its output."""
    return subprocess.run(list(args), env=session["env"], capture_output=True, text=True).stdout


def windows(session, name):
    return x(session, "xdotool", "search", "--onlyvisible", "--name", name).split()


def wait_window(session, name, timeout=60):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = windows(session, name)
        if found:
            return found[0]
        time.sleep(0.5)
    screenshot(session, "timeout.png")
    stop(session)
    sys.exit(f"no window named {name!r} after {timeout} s (screenshot: {session['out']}/timeout.png)")


def key(session, window, *keys):
    """Real key presses (XTEST) into the window, focused first: no window manager needed."""
    x(session, "xdotool", "windowfocus", "--sync", window)
    x(session, "xdotool", "key", "--clearmodifiers", *keys)


def type_text(session, window, text):
    x(session, "xdotool", "windowfocus", "--sync", window)
    x(session, "xdotool", "type", "--delay", "30", text)


def screenshot(session, name):
    path = os.path.join(session["out"], name)
    x(session, "import", "-window", "root", path)
    return path


# ---------------------------------------------------------------- engine

def logged_engine(session, engine, name="engine"):
    """A shell script that runs ENGINE (a path, maybe with arguments) under
    enginelog in a working folder of its own; the GUI is given the script."""
    words = shlex.split(engine)
    words[0] = os.path.abspath(shutil.which(words[0], path=SEARCH_PATH) or words[0])
    if not os.access(words[0], os.X_OK):
        sys.exit(f"no engine binary at {words[0]}")
    session["engine_dir"] = os.path.join(session["out"], f"{name}-dir")
    os.makedirs(session["engine_dir"], exist_ok=True)
    session["engine_log"] = os.path.join(session["out"], f"{name}-io.log")
    script = os.path.join(session["out"], name)
    with open(script, "w") as f:
        f.write("#!/bin/sh\n# the engine of this session, every line in and out logged\n"
                f"cd {shlex.quote(session['engine_dir'])} || exit 1\n"
                f"exec {shlex.quote(sys.executable)} {shlex.quote(os.path.join(HERE, 'enginelog'))} "
                f"{shlex.quote(session['engine_log'])} {shlex.join(words)}\n")
    os.chmod(script, 0o755)
    return script


def engine_lines(session, direction):
    """The lines the engine received ('>') or sent ('<'), in order."""
    path = session["engine_log"]
    if not path or not os.path.exists(path):
        return []
    found = []
    for line in open(path, errors="replace"):
        m = re.match(r"^\S+ ([<>]) (.*)$", line.rstrip("\n"))
        if m and m.group(1) == direction:
            found.append(m.group(2))
    return found


def wait_engine(session, direction, pattern, timeout=60):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if any(re.search(pattern, line) for line in engine_lines(session, direction)):
            return True
        time.sleep(0.5)
    return False


# ---------------------------------------------------------------- end

def stop(session):
    for process in reversed(session["processes"]):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
    for process in reversed(session["processes"]):
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


THINKING = {
    "xboard": re.compile(r"^\s*(\d+)\s+[-+]?\d+\s+\d+\s+\d+\s+\S"),
    "uci": re.compile(r"^info .*\bdepth (\d+)\b.*\bpv \S"),
}


def analysis_verdict(session, protocol, start_pattern):
    """Lines that show the engine analysed: the command that started the
    analysis, how many thinking lines followed it, the deepest and the last."""
    received = engine_lines(session, ">")
    sent = engine_lines(session, "<")
    started = [line for line in received if re.search(start_pattern, line)]
    thinking = [line for line in sent if THINKING[protocol].match(line)]
    depths = [int(THINKING[protocol].match(line).group(1)) for line in thinking]
    lines = [f"engine log: {session['engine_log']}",
             f"commands that start analysis ({start_pattern}): {len(started)}"
             + (f", first: {started[0]!r}" if started else ""),
             f"thinking lines from the engine: {len(thinking)}"
             + (f", deepest {max(depths)}" if depths else "")]
    if thinking:
        lines.append(f"last thinking line: {thinking[-1]}")
    ok = bool(started) and len(thinking) >= 3 and max(depths) >= 2  # a search, not a book line
    lines.append("ANALYSED" if ok else "NO ANALYSIS SEEN")
    return ok, lines
