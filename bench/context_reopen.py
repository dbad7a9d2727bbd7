# Time to context of a source opened a first and a second time: the window shell takes a
# screenshot once the context is compiled, and ends.
#   xvfb-run -a python3 bench/context_reopen.py build/release/control/vellumar-control-shell [SOURCE…]
# Without sources: Great Vibes Pro.glyphs, Reem Kufi and Source Sans 3 from the corpus
# ($VELLUMAR_CORPUS, else ../shared/corpus beside the repository). Each source gets a fresh
# cache folder (XDG_CACHE_HOME) and data folder, shared by its two opens. Prints, per open,
# the time from the start of the program to its end (the context shown, the screenshot
# taken) and the processor time of the program with its compilers.
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.environ.get("VELLUMAR_CORPUS") or os.path.join(here, "..", "..", "shared", "corpus")
shell = sys.argv[1]
sources = sys.argv[2:] or [
    os.path.join(corpus, "great-vibes", "GreatVibes-Pro.glyphs"),
    os.path.join(corpus, "reem-kufi", "ReemKufi.glyphspackage"),
    os.path.join(corpus, "source-sans-3-roman", "SourceSans3VF-Roman.designspace"),
]


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def open_once(source, work, n):
    env = dict(os.environ, XDG_CACHE_HOME=os.path.join(work, "cache"), VELLUMAR_CONTROL_DATA=os.path.join(work, "data"),
               VELLUMAR_CONTROL_NO_RESCUE="1")
    shot = os.path.join(work, "shot-%d.png" % n)
    cpu, start = children_cpu(), time.monotonic()
    run = subprocess.run([shell, "--screenshot=" + shot, source], env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    wall, cpu = time.monotonic() - start, children_cpu() - cpu
    said = [line for line in run.stderr.splitlines() if line.strip()]
    return wall, cpu, run.returncode, said


for source in sources:
    name = os.path.basename(source.rstrip("/"))
    if not os.path.exists(source):
        print("%s: missing, passed over" % source)
        continue
    work = tempfile.mkdtemp(prefix="vellumar-context-reopen-")
    try:
        for n, what in ((1, "first open"), (2, "second open")):
            wall, cpu, code, said = open_once(source, work, n)
            print("%-36s %-11s %7.2f s to context, %7.2f s CPU, exit %d" % (name, what, wall, cpu, code))
            for line in said[-3:]:
                print("    " + line[:160])
    finally:
        shutil.rmtree(work, ignore_errors=True)
