#!/usr/bin/env python3
"""Compiles source files on their own, outside the unity batches the build puts them in.

A unity batch lets a file lean on what the files before it included or the namespaces they opened,
so a file can build in CI and fail where batches are off or fall differently. Every source under
code/, tests/ and bench/ is compiled alone (syntax only) with its target's flags from the build's
compile_commands.json, unless it and every project header it includes, directly or not, are as they
were at the commit named in scripts/alone-checked, on which every source compiled alone. --all
checks every source. --record names the current commit there after a clean pass (of every source,
or of those changed since the commit named), once the work tree is clean: every source of it then
compiled alone. A change of the build's flags or of the system's headers wants a pass with --all.
A source's quoted includes are looked up as its compiler does: beside the including file, then in
the source's own include folders (-iquote, -I, -isystem, -idirafter) that lie in the project.

Usage: check-alone.py BUILD_DIR [--all] [--record] [--jobs N]
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SOURCE_FOLDERS = ("code", "tests", "bench")
STAMP = os.path.join(ROOT, "scripts", "alone-checked")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
UNITY_BATCH = re.compile(r"/Unity/unity_\d+_cxx\.cxx$")
# Lines of the compiler's output shown for each failing file.
SHOWN_LINES = 40


def git(*arguments):
    """The exit code and the output, decoded as the file system names files, so that a name with a
    byte of another encoding still names its file."""
    result = subprocess.run(["git", "-C", ROOT, *arguments], capture_output=True)
    return result.returncode, os.fsdecode(result.stdout)


def in_project(path):
    relative = os.path.relpath(path, ROOT)
    return relative != ".." and not relative.startswith(".." + os.sep)


def in_source_folders(path):
    return in_project(path) and os.path.relpath(path, ROOT).split(os.sep, 1)[0] in SOURCE_FOLDERS


def compile_commands(build):
    """Each source's compile command (its folder, its arguments, the file it compiles); a file of a
    unity batch gets its batch's."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as file:
        entries = json.load(file)
    commands = {}
    for entry in entries:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        arguments = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        if UNITY_BATCH.search(path):
            with open(path, encoding="utf-8") as batch:
                members = [os.path.realpath(m) for m in INCLUDE.findall(batch.read())]
            for member in members:
                commands[member] = (entry["directory"], arguments, entry["file"])
        else:
            commands[path] = (entry["directory"], arguments, entry["file"])
    return {path: command for path, command in commands.items() if in_source_folders(path)}


# What a precompiled header adds, each with the argument after it: g++'s "-include <folder>/cmake_pch.hxx"
# and clang's "-Xclang -include-pch -Xclang <pch>", "-Xclang -include -Xclang <folder>/cmake_pch.hxx".
PCH_OPTIONS = ("-include", "-include-pch")


def syntax_only(arguments, batch_file, source):
    """The command compiled for its diagnostics alone: no output, no dependency file, no precompiled
    header (which would include for the file what it does not)."""
    result = []
    skip = False
    for argument in arguments:
        if skip:
            skip = False
            continue
        if argument in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if argument in ("-c", "-MD", "-MMD", "-Winvalid-pch", "-fpch-instantiate-templates"):
            continue
        if argument == batch_file:
            continue
        result.append(argument)
    cleaned = []
    index = 0
    while index < len(result):
        # Clang's driver hands the compiler its options one by one, each behind its own -Xclang.
        clang = result[index:index + 4]
        if len(clang) == 4 and clang[0] == clang[2] == "-Xclang" and clang[1] in PCH_OPTIONS and "cmake_pch" in clang[3]:
            index += 4
            continue
        if result[index] in PCH_OPTIONS and index + 1 < len(result) and "cmake_pch" in result[index + 1]:
            index += 2
            continue
        cleaned.append(result[index])
        index += 1
    return cleaned + ["-fsyntax-only", source]


def include_folders(directory, arguments):
    """The project's folders that the command searches for a quoted include, in the compiler's order:
    -iquote, then -I, then -isystem, then -idirafter."""
    kinds = ("-iquote", "-I", "-isystem", "-idirafter")
    found = {kind: [] for kind in kinds}
    index = 0
    while index < len(arguments):
        argument = arguments[index]
        index += 1
        for kind in kinds:
            if argument == kind and index < len(arguments):
                folder = arguments[index]
                index += 1
            elif argument.startswith(kind) and len(argument) > len(kind) and not (kind == "-I" and argument.startswith("-I-")):
                folder = argument[len(kind):]
            else:
                continue
            folder = os.path.realpath(os.path.join(directory, folder))
            if in_project(folder) and folder not in found[kind]:
                found[kind].append(folder)
            break
    return tuple(folder for kind in kinds for folder in found[kind])


class IncludeGraph:
    """The project files a file includes, directly or through others, by their quoted includes, each
    looked for beside its includer and then in the include folders of the command that compiles it."""

    def __init__(self, folders):
        self.folders = list(folders)
        self.direct = {}
        self.closure = {}

    def includes(self, path):
        if path not in self.direct:
            found = []
            try:
                with open(path, encoding="utf-8", errors="surrogateescape") as file:
                    names = INCLUDE.findall(file.read())
            except OSError:
                names = []
            for name in names:
                for folder in [os.path.dirname(path)] + self.folders:
                    candidate = os.path.realpath(os.path.join(folder, name))
                    if os.path.isfile(candidate):
                        if in_project(candidate):
                            found.append(candidate)
                        break
            self.direct[path] = found
        return self.direct[path]

    def reached(self, path):
        if path not in self.closure:
            seen = {path}
            queue = [path]
            while queue:
                for included in self.includes(queue.pop()):
                    if included not in seen:
                        seen.add(included)
                        queue.append(included)
            self.closure[path] = seen
        return self.closure[path]


def changed_since(base):
    """Files that differ from the base commit in the work tree, or None when the base is unknown."""
    if not base or git("cat-file", "-e", base + "^{commit}")[0] != 0:
        return None
    # Separated by NUL: git quotes a name with a space or a byte beyond ASCII in its other forms.
    code, changed = git("diff", "-z", "--name-only", "--no-renames", base, "--")
    if code != 0:
        return None
    code, untracked = git("ls-files", "-z", "--others", "--exclude-standard")
    if code != 0:
        return None
    names = (changed + untracked).split("\0")
    return {os.path.realpath(os.path.join(ROOT, name)) for name in names if name}


def check(job):
    directory, command = job
    result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    return result.returncode, result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--all", action="store_true", help="check every source")
    parser.add_argument("--record", action="store_true", help="after a clean pass over everything, name the current commit in scripts/alone-checked")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    options = parser.parse_args()

    if options.record:
        code, status = git("status", "--porcelain", "--untracked-files=normal")
        if code != 0 or status.strip():
            print("check-alone: the work tree has changes; commit them, then record", file=sys.stderr)
            return 1

    commands = compile_commands(options.build)
    base = None
    if not options.all and os.path.isfile(STAMP):
        with open(STAMP, encoding="utf-8") as file:
            words = file.read().split()
            base = words[0] if words else None
    changed = None if options.all else changed_since(base)

    # One graph for each set of include folders: a header reaches what its includer's command finds.
    graphs = {}

    def reached(path):
        directory, arguments, _ = commands[path]
        folders = include_folders(directory, arguments)
        if folders not in graphs:
            graphs[folders] = IncludeGraph(folders)
        return graphs[folders].reached(path)

    chosen = sorted(path for path in commands if changed is None or reached(path) & changed)

    jobs = []
    for path in chosen:
        directory, arguments, batch_file = commands[path]
        jobs.append((directory, syntax_only(arguments, batch_file, path)))
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        for path, (code, output) in zip(chosen, pool.map(check, jobs)):
            # A warning counts too: the build without batches must stay as quiet as the one with them.
            if code != 0 or output.strip():
                failures.append((path, output))

    for path, output in failures:
        lines = output.splitlines()
        print(f"check-alone: {os.path.relpath(path, ROOT)} does not compile on its own:", file=sys.stderr)
        for line in lines[:SHOWN_LINES]:
            print("  " + line, file=sys.stderr)
        if len(lines) > SHOWN_LINES:
            print(f"  ... {len(lines) - SHOWN_LINES} more lines", file=sys.stderr)
    scope = "every source" if changed is None else f"the sources changed since {base[:12]}"
    print(f"check-alone: {len(chosen)} of {len(commands)} sources compiled on their own ({scope}), {len(failures)} failed")
    if failures:
        return 1

    if options.record:
        _, head = git("rev-parse", "HEAD")
        with open(STAMP, "w", encoding="utf-8") as file:
            file.write(head.strip() + "\n")
        print(f"check-alone: recorded {head.strip()[:12]} in scripts/alone-checked; commit it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
