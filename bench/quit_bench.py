# Time from the window's close request (the stop signal the shell treats as Quit) to the end of
# the process, while a source compiles: python3 quit_bench.py PROGRAM FONT [WAIT_FOR_COMPILER_S]
# Needs a display (DISPLAY set, e.g. an Xvfb). Prints the time, what was left in the temporary
# folder and the program's error lines.
import glob
import os
import signal
import subprocess
import sys
import tempfile
import time

program, font = sys.argv[1], sys.argv[2]
settle = float(sys.argv[3]) if len(sys.argv) > 3 else 0
data = tempfile.mkdtemp(prefix="vellumar-quit-bench-")
env = dict(os.environ, VELLUMAR_CONTROL_DATA=data, VELLUMAR_CONTROL_NO_RESCUE="1")
proc = subprocess.Popen([program, font], env=env, stderr=subprocess.PIPE, text=True)
tmp = tempfile.gettempdir()


def compiler_running(pid):
    for status in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(status) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        # the compiler leads a process group of its own, a child of the program
        if int(fields[1]) == pid and "fontmake" in open(status.replace("stat", "cmdline")).read():
            return True
    return False


deadline = time.monotonic() + 600
while not compiler_running(proc.pid):
    if proc.poll() is not None or time.monotonic() > deadline:
        sys.exit("the compiler never started")
    time.sleep(0.05)
time.sleep(settle)
folders = glob.glob(os.path.join(tmp, "vellumar-build-%d-*" % proc.pid))
asked = time.monotonic()
proc.send_signal(signal.SIGTERM)
_, errors = proc.communicate()
ended = time.monotonic() - asked
print("quit to process end: %.2f s" % ended)
for _ in range(100):  # a removal handed to another process may still be under way
    left = [f for f in folders if os.path.exists(f)]
    left += glob.glob(os.path.join(tmp, "vellumar-build-%d-*" % proc.pid))
    if not left:
        break
    time.sleep(0.1)
print("build folders left after 10 s:", sorted(set(left)))
print("error lines:", [line for line in errors.splitlines() if line.strip()][:5])
