"""Runs the command given under taskset, on a part of the processors this
process may use: every other one of them, at least one and never all when
there are two or more. With a single processor it runs on that one."""

import os
import sys

allowed = sorted(os.sched_getaffinity(0))
chosen = allowed[::2] if len(allowed) > 1 else allowed
if len(chosen) == len(allowed) and len(allowed) > 1:
    chosen = chosen[:-1]
os.environ["ZU_RESTRICTED_TO"] = ",".join(str(i) for i in chosen)
os.execvp("taskset", ["taskset", "-c", ",".join(str(i) for i in chosen)] + sys.argv[1:])
