#!/usr/bin/python3
"""Runs two builds of folvane on the same cases and compares what they do.

  run_cases.py CORPUS WORK BASE_BINARY CURRENT_BINARY [--preload SHIM] [--only SUBSTRING]

Each case is a folder of inputs (copied from CORPUS, plus script, bookmark and
help files written for it) and the arguments of one run. Both binaries run
each case in the same folder path (WORK/run/case), with the same argv[0]
(the binary is copied to WORK/bin/folvane first), so that no path in a
message differs. Compared: standard output, standard error, the exit value,
and every file the folder holds afterwards (names and bytes). SHIM, a shared
object given to LD_PRELOAD, fixes the clock and the random source, so that
the identifier of an encrypted output (made from the time) and a drawn owner
password are the same in both runs.
Exit value: 0 when every case agrees, 1 otherwise.
"""

import argparse
import filecmp
import json
import os
import re
import shutil
import subprocess
import sys

TIMEOUT = 120


def escaped(name):
    return re.sub(r"([.\\+*?()\[\]{}|^$-])", r"\\\1", name)


class Case:
    def __init__(self, name, args, files=(), extra=None, folders=None, setup=None):
        self.name = name
        self.args = list(args)
        self.files = list(files)        # corpus names copied into the folder
        self.extra = dict(extra or {})  # relative path -> bytes written into the folder
        self.folders = dict(folders or {})  # sub-folder -> corpus names copied into it
        self.setup = setup              # "readonly-subfolder" and the like


def per_file_cases(entries):
    cases = []
    for entry in entries:
        name = entry["name"]
        stem = name[:-4]
        pattern = "-m^" + escaped(name) + "$"
        files = [name]
        cases.append(Case("whole/" + stem, [pattern, "-dout.pdf"], files))
        cases.append(Case("pages/" + stem, [pattern, "-dout.pdf", "-p1-2 L -* 3"], files))
        cases.append(Case("bookmarks/" + stem, [pattern, "-dout.pdf", "-oO"], files))
        cases.append(Case("list/" + stem, ["-gNFCHAKST", pattern], files))
        cases.append(Case("update/" + stem, ["-u", pattern, "-sTNew_title", "-sAWho"], files))
        if entry["group"] != "damaged":
            cases.append(Case("split/" + stem, [pattern, "-dout.pdf", "-lP2", "-oO"], files))
            cases.append(Case("encrypted/" + stem, [pattern, "-dout.pdf", "-cUpw", "-cOown", "-cL16", "-oO"], files))
            cases.append(Case("update-encrypted/" + stem, ["-uK", pattern, "-cUnew", "-cRpm", "-cL7"], files))
        if entry["group"] == "protected":
            script = ("%s 1-L -cU%s\r\n" % (name, entry["password"])).encode()
            cases.append(Case("script-password/" + stem, ["-sscript.txt", "-dout.pdf"], files,
                              {"script.txt": script}))
            cases.append(Case("script-wrong-password/" + stem, ["-sscript.txt", "-dout.pdf", "-x"], files,
                              {"script.txt": ("%s * -cUwrong\r\n" % name).encode()}))
            cases.append(Case("never-encrypt/" + stem, [pattern, "-dout.pdf", "-x"], files))
            cases.append(Case("update-password/" + stem, ["-u", pattern, "-cU" + entry["password"]], files))
    return cases


PAGE_SPECS = ["1", "L", "*", "-*", "3-*", "5-3", "1-3 7 L", "2-L", "L-1", "0", "x", "1-", "-", "1,2;3", "99",
              "1-3-5", "*-", "2 2 2", "L L", "-3", "3--1", " 1 "]

BOOKMARK_FILES = {
    "flat": b"1 0 1 1 Intro\r\n2 0 2 3 Body\r\n3 0 3 2 End\r\n",
    "nested": b"1 0 1 1 Top (a)\r\n2 1 1 2 Mid\\dle\r\n3 2 1 3 Low\r\n4 2 2 4 Low two\r\n5 0 2 5 Next top\r\n",
    "odd": b"\n\r\n1 0 1 99 Beyond\n9 1 1 2 A\n2 0 2 0 Zero page\n3 7 1 1 No parent\n-1 0 3 1 Negative\n"
           b"x y z w Garbage line here\n4 0 4 2 " + b"t" * 150 + b"\n5 0 5 1 Short",
    "duplicates": b"1 0 1 1 One\r\n1 0 1 2 Again\r\n2 1 1 3 Child\r\n2 1 1 3 Child again\r\n",
    "empty": b"",
}


def feature_cases(entries):
    good = [e["name"] for e in entries if e["group"] == "good"]
    protected = [e["name"] for e in entries if e["group"] == "protected"]
    both = good + protected
    few = [n for n in ("plain3.pdf", "outlines.pdf", "fields.pdf", "names.pdf", "rc4-40-r2.pdf", "links.pdf",
                       "outline-targets.pdf", "inherit.pdf") if n in both]
    patent = [n for n in good if n.startswith("EP1234567")]
    all_pdf = "-m.*\\.pdf"
    cases = []
    add = cases.append

    add(Case("kelvora/patent", ["-mEP1234567.*\\.pdf", "-dEP1234567.cpd"], patent))
    add(Case("kelvora/patent-silent", ["-S", "-mEP1234567.*\\.pdf", "-dEP1234567.cpd"], patent))
    add(Case("join/everything", [all_pdf, "-dout.pdf"], both))
    add(Case("join/everything-bookmarks", [all_pdf, "-dout.pdf", "-oO"], both))
    add(Case("join/everything-pages", [all_pdf, "-dout.pdf", "-p1-3 L", "-oO"], both))
    add(Case("join/everything-encrypted", [all_pdf, "-dout.pdf", "-cUu", "-cOo", "-cRpmsa", "-cL12"], both))
    add(Case("join/few", [all_pdf, "-dout.pdf"], few))
    for k, spec in enumerate(PAGE_SPECS):
        add(Case("spec/%02d" % k, [all_pdf, "-dout.pdf", "-p" + spec], few))
    for part in ("1", "2", "3", "1000", "0", "x"):
        add(Case("split/lP" + part, [all_pdf, "-dout.pdf", "-lP" + part], few))
        add(Case("split/lP%s-pages" % part, [all_pdf, "-dparts.pdf", "-lP" + part, "-p2-1 L"], few))
    add(Case("split/lS", [all_pdf, "-dout.pdf", "-lS5"], few))
    add(Case("split/lX", [all_pdf, "-dout.pdf", "-lX"], few))
    add(Case("split/no-extension", [all_pdf, "-dparts", "-lP2"], few))
    add(Case("split/encrypted", [all_pdf, "-dout.pdf", "-lP3", "-cUa", "-cL5"], few))
    add(Case("split/bookmark-file", [all_pdf, "-dout.pdf", "-lP3", "-omarks.txt"], few,
             {"marks.txt": BOOKMARK_FILES["flat"]}))
    script_lines = "".join("%s %s\r\n" % (n, spec) for n, spec in zip(few, ["1-2", "L", "*", "-*", "2", "1 1", "x", ""]))
    script_lines += "missing.pdf 1\r\n\r\n  leading-blank.pdf 1\r\nrc4-40-user.pdf * -cUu40\r\nrc4-128-user.pdf 1 -cUbad\r\n"
    script = script_lines.encode()
    script_inputs = few + [n for n in ("rc4-40-user.pdf", "rc4-128-user.pdf") if n in both]
    add(Case("script/mixed", ["-sscript.txt", "-dout.pdf"], script_inputs, {"script.txt": script}))
    add(Case("script/split", ["-sscript.txt", "-dout.pdf", "-lP2"], script_inputs, {"script.txt": script}))
    add(Case("script/with-pattern", ["-sscript.txt", "-mplain.*", "-dout.pdf"], script_inputs, {"script.txt": script}))
    add(Case("script/with-pattern-pages", ["-sscript.txt", "-mplain.*", "-dout.pdf", "-p1"], script_inputs,
             {"script.txt": script}))
    add(Case("script/missing", ["-smissing.txt", "-dout.pdf"], few))
    add(Case("script/long-line", ["-sscript.txt", "-dout.pdf"], few,
             {"script.txt": b"plain3.pdf " + b"1 " * 3000 + b"\r\nfields.pdf 1\r\n"}))
    add(Case("script/output-as-input", ["-sscript.txt", "-dplain3.pdf"], few,
             {"script.txt": b"plain3.pdf *\r\nfields.pdf *\r\n"}))
    for name, text in BOOKMARK_FILES.items():
        add(Case("marks/" + name, [all_pdf, "-dout.pdf", "-omarks.txt"], few, {"marks.txt": text}))
        add(Case("marks/%s-imported" % name, [all_pdf, "-dout.pdf", "-oO", "-omarks.txt"], few, {"marks.txt": text}))
    add(Case("marks/missing", [all_pdf, "-dout.pdf", "-omissing.txt"], few))
    for options in (["-cUuser"], ["-cOowner"], ["-cUu", "-cOo"], ["-cRp"], ["-cRpmsa"], ["-cRx"], ["-cR"],
                    ["-cL5"], ["-cL7"], ["-cL16"], ["-cL17"], ["-cL0"], ["-cLx"], ["-cRp", "-x"], ["-x"],
                    ["-cUu", "-x"], ["-cX"], ["-c"], ["-cU"], ["-cU" + "p" * 300]):
        add(Case("security/" + "_".join(o.lstrip("-")[:12] for o in options) or "none",
                 [all_pdf, "-dout.pdf"] + options, few))
    restricted = [n for n in ("rc4-restricted.pdf", "qpdf-40-print.pdf", "qpdf-128-extract.pdf", "plain1.pdf")
                  if n in both]
    add(Case("security/restricted", [all_pdf, "-dout.pdf"], restricted))
    add(Case("security/restricted-x", [all_pdf, "-dout.pdf", "-x"], restricted))
    add(Case("security/restricted-pages-x", [all_pdf, "-dout.pdf", "-x", "-p1"], restricted))
    add(Case("security/restricted-cR", [all_pdf, "-dout.pdf", "-cRa"], restricted))
    add(Case("info/all", [all_pdf, "-dout.pdf", "-sAThe_author", "-sKk1_k2", "-sSSub(ject)", "-sTT\\itle"], few))
    add(Case("info/overflow", [all_pdf, "-dout.pdf"] + ["-sT%d" % k for k in range(9)], few))
    add(Case("info/empty", [all_pdf, "-dout.pdf", "-sT", "-sA_"], few))
    for letters in ("N", "F", "C", "H", "NFCH", "AKST", "NFCHAKST", "X", "HX", "NNN"):
        add(Case("list/" + letters, ["-g" + letters, all_pdf], both + ["table-empty.pdf", "hostile-kid-cycle.pdf"]))
    add(Case("list/nothing", ["-gN", "-mnothing"], few))
    add(Case("list/header-nothing", ["-gHN", "-mnothing"], few))
    add(Case("list/silent", ["-S", "-gN", all_pdf], few))
    add(Case("list/caseless", ["-gNF", "-mPLAIN"], few))
    for options in (["-u"], ["-uK"], ["-uP"], ["-uKP"], ["-u", "-cUpw"], ["-u", "-cRp", "-cL16"], ["-u", "-x"],
                    ["-uP", "-sTNew", "-sKNew_keys"], ["-uX"], ["-u", "-cOo"]):
        add(Case("update/" + "_".join(o.lstrip("-") for o in options), options + [all_pdf], both))
    add(Case("update/nothing", ["-u", "-mnothing"], few))
    add(Case("update/with-backup-there", ["-u", all_pdf], few, {"plain3.pdf.pdfbak": b"old backup"}))
    add(Case("update/backup-pattern", ["-u", "-m.*"], few, {"plain3.pdf.pdfbak": b"old backup"}))
    sub = {"sub": few[:3], "sub/deeper": few[3:5], ".hidden": few[5:6], "sub2": few[6:7]}
    add(Case("files/recurse", [all_pdf, "-dout.pdf", "-r"], few[:2], folders=sub))
    add(Case("files/recurse-list", ["-gNF", all_pdf, "-r"], few[:2], folders=sub))
    add(Case("files/recurse-descending", [all_pdf, "-dout.pdf", "-r", "-z"], few[:2], folders=sub))
    add(Case("files/no-sort", ["-gF", all_pdf, "-a"], few))
    add(Case("files/descending", [all_pdf, "-dout.pdf", "-z"], few))
    add(Case("files/wildcards", ["-M*.pdf", "-dout.pdf"], few))
    add(Case("files/wildcards-pieces", ["-Mplain?.pdf,info*;*names*", "-dout.pdf"], both))
    add(Case("files/wildcards-twice", ["-M*.pdf", "-Mnone", "-dout.pdf"], few))
    add(Case("files/pieces", ["-mplain;names,fields", "-dout.pdf"], few))
    add(Case("files/bad-regex", ["-m(unclosed", "-dout.pdf"], few))
    add(Case("files/bad-piece", ["-m(unclosed;plain", "-dout.pdf"], few))
    add(Case("files/output-excluded", [all_pdf, "-dplain3.pdf"], few))
    add(Case("files/output-pattern", [all_pdf, "-dp.*"], few))
    add(Case("files/no-match", ["-mnothing", "-dout.pdf"], few))
    add(Case("files/missing-folder-output", [all_pdf, "-dmissing/out.pdf"], few))
    add(Case("files/folder-option", ["-bsub", all_pdf, "-d../out.pdf"], [], folders={"sub": few[:3]}))
    add(Case("files/folder-missing", ["-bmissing", all_pdf, "-dout.pdf"], few))
    add(Case("files/folder-twice", ["-bsub", "-bdeeper", all_pdf, "-dout.pdf"], [],
             folders={"sub": few[:1], "sub/deeper": few[1:3]}))
    add(Case("files/scratch-name-taken", [all_pdf, "-dout.pdf"], few, {"listeFichier_1.tmp": b"mine\r\n"}))
    for args in ([], ["-v"], ["-h"], ["stray"], ["-S", "-v"], ["-S"], ["-dout.pdf"], ["-mx"], ["-u"], ["-gN"],
                 ["/v"], ["-q"], ["-v", "-mx", "-dy"], ["-mx", "-dy", "-h"], ["-S", "-h"]):
        add(Case("cli/" + ("_".join(a.replace("/", "slash-") for a in args) or "none"), args, few[:1]))
    add(Case("cli/help-file", ["-h"], few[:1], {"help.txt": bytes(range(256)) * 9}))
    add(Case("cli/help-file-bad-arg", ["stray"], few[:1], {"help.txt": b"Help text\r\n"}))
    add(Case("cli/help-file-no-args", [], few[:1], {"help.txt": b"Help text\r\n"}))
    for source in [n for n in both if n.startswith("qpdf-") or n.startswith("rc4-")]:
        add(Case("join-pair/" + source[:-4], [all_pdf, "-dout.pdf", "-oO"], [source, "plain1.pdf", "outlines.pdf"]))
    return cases


def prepare(case, corpus, folder):
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    for name in case.files:
        shutil.copyfile(os.path.join(corpus, name), os.path.join(folder, name))
    for sub, names in case.folders.items():
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
        for name in names:
            shutil.copyfile(os.path.join(corpus, name), os.path.join(folder, sub, name))
    for path, data in case.extra.items():
        full = os.path.join(folder, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)


def run_case(binary, case, folder, preload):
    env = dict(os.environ)
    if preload:
        env["LD_PRELOAD"] = preload
    try:
        done = subprocess.run([binary] + case.args, cwd=folder, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=TIMEOUT)
        return {"exit": done.returncode, "stdout": done.stdout, "stderr": done.stderr}
    except subprocess.TimeoutExpired as timeout:
        return {"exit": "timeout", "stdout": timeout.stdout or b"", "stderr": timeout.stderr or b""}


def tree_files(folder):
    found = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            found.append(os.path.relpath(os.path.join(root, name), folder))
        for name in dirs:
            if not os.listdir(os.path.join(root, name)):
                found.append(os.path.relpath(os.path.join(root, name), folder) + "/")
    return sorted(found)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("corpus")
    p.add_argument("work")
    p.add_argument("base")
    p.add_argument("current")
    p.add_argument("--preload")
    p.add_argument("--only")
    args = p.parse_args()

    with open(os.path.join(args.corpus, "manifest.json")) as f:
        entries = json.load(f)
    cases = per_file_cases(entries) + feature_cases(entries)
    if args.only:
        cases = [c for c in cases if args.only in c.name]
    names = [c.name for c in cases]
    assert len(names) == len(set(names)), "case names must be unique"

    binary = os.path.join(args.work, "bin", "folvane")
    os.makedirs(os.path.dirname(binary), exist_ok=True)
    run_root = os.path.join(args.work, "run")
    kept_root = os.path.join(args.work, "base-results")
    if os.path.exists(kept_root):
        shutil.rmtree(kept_root)
    results = {}

    shutil.copyfile(args.base, binary)
    os.chmod(binary, 0o755)
    for k, case in enumerate(cases):
        folder = os.path.join(run_root, "case%04d" % k)
        prepare(case, args.corpus, folder)
        results[case.name] = run_case(binary, case, folder, args.preload)
        kept = os.path.join(kept_root, "case%04d" % k)
        os.makedirs(os.path.dirname(kept), exist_ok=True)
        shutil.move(folder, kept)

    shutil.copyfile(args.current, binary)
    os.chmod(binary, 0o755)
    differences = []
    for k, case in enumerate(cases):
        folder = os.path.join(run_root, "case%04d" % k)
        prepare(case, args.corpus, folder)
        got = run_case(binary, case, folder, args.preload)
        want = results[case.name]
        kept = os.path.join(kept_root, "case%04d" % k)
        problems = []
        for key in ("exit", "stdout", "stderr"):
            if got[key] != want[key]:
                problems.append("%s: base %r, current %r" % (key, want[key][:300] if key != "exit" else want[key],
                                                             got[key][:300] if key != "exit" else got[key]))
        want_files, got_files = tree_files(kept), tree_files(folder)
        if want_files != got_files:
            problems.append("files: base %s, current %s" % (want_files, got_files))
        else:
            for name in want_files:
                if name.endswith("/"):
                    continue
                if not filecmp.cmp(os.path.join(kept, name), os.path.join(folder, name), shallow=False):
                    problems.append("file %s differs" % name)
        if problems:
            differences.append((case, problems))
        else:
            shutil.rmtree(folder)
            shutil.rmtree(kept)

    timeouts = sum(1 for r in results.values() if r["exit"] == "timeout")
    print("compared %d cases: %d differ%s" % (len(cases), len(differences),
                                             ", %d timed out in the base" % timeouts if timeouts else ""))
    for case, problems in differences[:50]:
        print("DIFFERENT %s (arguments %s): %s" % (case.name, case.args, "; ".join(problems)[:2000]))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
