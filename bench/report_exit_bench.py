# Time the headless links report takes to end once it has its outcome, with a large build
# folder: python3 report_exit_bench.py PROGRAM FONT [FILES [BYTES]]
# A stand-in compiler (first on PATH) fills its build folder with FILES files of BYTES bytes
# (200000 x 1300, about 260 MB, by default), as the sources of a large family do, then either
# fails (the outcome: the compilation failed) or waits (the outcome: a stop signal, SIGTERM).
# Prints, for each, the time from the outcome to the end of the process, and how long the
# folders then took to go.
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

program, font = sys.argv[1], sys.argv[2]
files = int(sys.argv[3]) if len(sys.argv) > 3 else 200000
size = int(sys.argv[4]) if len(sys.argv) > 4 else 1300

work = tempfile.mkdtemp(prefix="vellumar-report-exit-bench-")
bin_dir, temp = os.path.join(work, "bin"), os.path.join(work, "temp")
os.makedirs(bin_dir)
os.makedirs(temp)
filled = os.path.join(work, "filled")
stand_in = os.path.join(bin_dir, "fontmake")
with open(stand_in, "w") as f:
    f.write("""#!/usr/bin/python3
import os, sys, time
os.makedirs("many", exist_ok=True)
data = b"x" * %d
for i in range(%d):
    with open("many/%%d.glif" %% i, "wb") as g:
        g.write(data)
open(%r, "w").close()
if os.environ.get("BENCH_FAIL"):
    print("fontmake: Error: stand-in")
    sys.exit(1)
time.sleep(600)
""" % (size, files, filled))
os.chmod(stand_in, 0o755)


def run(fail):
    if os.path.exists(filled):
        os.remove(filled)
    env = dict(os.environ, PATH=bin_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin"), TMPDIR=temp)
    if fail:
        env["BENCH_FAIL"] = "1"
    proc = subprocess.Popen([program, "--links-report=" + os.path.join(work, "r.tsv"), font], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not os.path.exists(filled):
        if proc.poll() is not None:
            sys.exit("the program ended before its compiler filled its folder")
        time.sleep(0.01)
    outcome = time.monotonic()
    if not fail:
        proc.send_signal(signal.SIGTERM)
    proc.wait()
    ended = time.monotonic() - outcome
    while glob.glob(os.path.join(temp, "vellumar-build-*")):
        time.sleep(0.05)
    gone = time.monotonic() - outcome
    return ended, gone


for fail, what in ((True, "compilation failed"), (False, "SIGTERM")):
    ended, gone = run(fail)
    print("%s: outcome to process end %.2f s, folders gone after %.2f s" % (what, ended, gone))
shutil.rmtree(work)
