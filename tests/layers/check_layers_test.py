#!/usr/bin/env python3
"""The layer checker on small trees: an include that points up fails with
its file and line, same-row and downward includes pass, a listed crossing
passes, and a document without a table is refused."""
import pathlib
import subprocess
import sys
import tempfile

CHECKER = sys.argv[1]

DOC = """# Architecture

## Layers

| layer | name | folders | what |
|---|---|---|---|
| 0 | bottom | `low/` | x |
| 1 | middle | `mid/`, `peer/` | x |
| 2 | top | `high/` | x |

{allowed}
## Next

| 9 | not a layer | `other/` | x |
"""


def run(files, allowed=""):
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        (root / "docs").mkdir()
        (root / "docs" / "architecture.md").write_text(DOC.format(allowed=allowed), encoding="utf-8")
        for name, text in files.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        done = subprocess.run([sys.executable, CHECKER, str(root)], capture_output=True, text=True)
        return done.returncode, done.stdout


failures = []


def expect(name, result, code, *texts, absent=()):
    got_code, out = result
    if got_code != code:
        failures.append(f"{name}: exit {got_code}, expected {code}\n{out}")
    for text in texts:
        if text not in out:
            failures.append(f"{name}: output lacks {text!r}\n{out}")
    for text in absent:
        if text in out:
            failures.append(f"{name}: output has {text!r}\n{out}")


fine = {
    "low/a.h": '#include <vector>\n#include "low/b.h"\n',
    "mid/m.cpp": '#include "low/a.h"\n#include "peer/p.h"\n',
    "peer/p.h": '#include "mid/m.h"\n',
    "high/h.cpp": '#include "mid/m.h"\n#include "other/o.h"\n#include "local.h"\n',
    "other/o.h": '#include "high/h.h"\n',
}
expect("downward and same-row includes", run(fine), 0)
expect("an upward include", run({**fine, "low/c.cpp": '// two\n\n  #  include "high/h.h"\n'}), 1,
       'low/c.cpp:3: includes "high/h.h": low/ (bottom, layer 0) may not use high/ (top, layer 2)')
expect("an upward header include", run({**fine, "mid/x.h": '#include "high/h.h"\n'}), 1, "mid/x.h:1:")
expect("a listed crossing", run({**fine, "low/c.cpp": '#include "high/h.h"\n'}, "- `low/c.cpp` → `high/h.h`\n"), 0,
       absent=("low/c.cpp:1",))
expect("a listed crossing that has gone", run(fine, "- `low/c.cpp` → `high/h.h`\n"), 0,
       "note: low/c.cpp no longer includes high/h.h")
expect("a listed crossing does not cover another", run({**fine, "low/c.cpp": '#include "mid/m.h"\n'},
                                                       "- `low/c.cpp` → `high/h.h`\n"), 1, "low/c.cpp:1:")
seam = {**fine, "CMakeLists.txt": "set(ZORV_SEAM_FOLDERS mid peer)\nset(OTHER low)\n"}
expect("file streams above the seam", run({**seam, "peer/s.cpp": "#include <string>\n#include <fstream>\n"}), 1,
       "peer/s.cpp:2: includes <fstream>")
expect("file streams below the seam", run({**seam, "low/s.cpp": "#include <fstream>\n"}), 0)
with tempfile.TemporaryDirectory() as tmp:
    (pathlib.Path(tmp) / "docs").mkdir()
    (pathlib.Path(tmp) / "docs" / "architecture.md").write_text("# nothing\n", encoding="utf-8")
    code = subprocess.run([sys.executable, CHECKER, tmp], capture_output=True).returncode
    if code != 2:
        failures.append(f"a document without a table: exit {code}, expected 2")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
