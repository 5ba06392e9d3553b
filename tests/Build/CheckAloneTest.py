#!/usr/bin/env python3
"""Tests of scripts/check-alone.py on a throwaway repository of a few sources, compiled for real.

Usage: CheckAloneTest.py CHECK_ALONE_SCRIPT [COMPILER]
"""

import importlib.util
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None
COMPILER = "c++"

# A header that lends a string to whoever includes it; without the include its includer fails alone.
LENDING_HEADER = "#pragma once\n#include <string>\ninline int one() { return 1; }\n"
BARE_HEADER = "#pragma once\ninline int one() { return 1; }\n"


def user_of(header):
    return f'#include "{header}"\nstd::string named() {{ return std::string(one(), \'x\'); }}\n'


class Repository:
    """A git repository with the check's script in scripts/, sources under code/, tests/ and bench/,
    and a build folder, ignored, holding the compile commands given."""

    def __init__(self, root):
        self.root = root
        self.build = os.path.join(root, "build")
        self.environment = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL=os.devnull, GIT_AUTHOR_NAME="Test",
                                GIT_AUTHOR_EMAIL="test@example.org", GIT_COMMITTER_NAME="Test", GIT_COMMITTER_EMAIL="test@example.org")
        os.makedirs(os.path.join(root, "scripts"))
        os.makedirs(self.build)
        shutil.copy(SCRIPT, os.path.join(root, "scripts", "check-alone.py"))
        self.write(".gitignore", "/build/\n")
        self.git("init", "-q")

    def write(self, relative, text):
        path = os.path.join(self.root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)

    def git(self, *arguments):
        subprocess.run(["git", "-C", self.root, *arguments], check=True, capture_output=True, env=self.environment)

    def commit(self):
        self.git("add", "-A")
        self.git("commit", "-q", "-m", "change")

    def head(self):
        return subprocess.run(["git", "-C", self.root, "rev-parse", "HEAD"], check=True, capture_output=True, text=True,
                              env=self.environment).stdout.strip()

    def stamp(self):
        with open(os.path.join(self.root, "scripts", "alone-checked"), encoding="utf-8") as file:
            return file.read().strip()

    def commit_checked(self):
        """Commits the work tree as one whose every source compiled alone, as --record would."""
        self.commit()
        self.write("scripts/alone-checked", self.head() + "\n")
        self.commit()

    def compile_commands(self, sources):
        """Compile commands of the sources, each (relative path, include options); a command written
        as one line for every other source, as some generators write it."""
        entries = []
        for index, (relative, options) in enumerate(sources):
            path = os.path.join(self.root, relative)
            arguments = [COMPILER, "-std=c++20", *options, "-o", f"object{index}.o", "-c", path]
            entry = {"directory": self.build, "file": path}
            if index % 2:
                entry["command"] = shlex.join(arguments)
            else:
                entry["arguments"] = arguments
            entries.append(entry)
        with open(os.path.join(self.build, "compile_commands.json"), "w", encoding="utf-8") as file:
            json.dump(entries, file, ensure_ascii=False)

    def check(self, *options):
        return subprocess.run([sys.executable, os.path.join(self.root, "scripts", "check-alone.py"), self.build, "--jobs", "2", *options],
                              capture_output=True, text=True, env=self.environment)


class CheckAloneTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="check-alone-")
        self.repository = Repository(self.folder)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def expect_failing(self, result, sources, chosen, total):
        self.assertEqual(1, result.returncode, result.stdout + result.stderr)
        for source in sources:
            self.assertIn(f"check-alone: {source} does not compile on its own", result.stderr)
        self.assertIn(f"check-alone: {chosen} of {total} sources compiled on their own (the sources changed since", result.stdout)

    # A header whose name git quotes (a space, letters beyond ASCII) drops an include its includer
    # needs: the includer is compiled alone and fails, and --record leaves the stamp as it was.
    def test_a_header_named_with_a_space_and_letters_beyond_ascii_selects_its_includer(self):
        header = "Core/Wide Ünïcode näme.h"
        repository = self.repository
        repository.write("code/" + header, LENDING_HEADER)
        repository.write("code/Core/Use.cpp", user_of(header))
        repository.write("code/Core/Other.cpp", "int other() { return 2; }\n")
        repository.compile_commands([("code/Core/Use.cpp", ["-I../code"]), ("code/Core/Other.cpp", ["-I../code"])])
        repository.commit_checked()
        stamp = repository.stamp()

        repository.write("code/" + header, BARE_HEADER)
        self.expect_failing(repository.check(), ["code/Core/Use.cpp"], 1, 2)
        repository.commit()
        self.expect_failing(repository.check("--record"), ["code/Core/Use.cpp"], 1, 2)
        self.assertEqual(stamp, repository.stamp())

        # Mended (not as it was at the stamp, so that it counts as changed): a clean tree's pass records.
        repository.write("code/" + header, LENDING_HEADER + "inline int two() { return 2; }\n")
        result = repository.check("--record")
        self.assertEqual(1, result.returncode, "recorded with changes in the work tree")
        repository.commit()
        result = repository.check("--record")
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        self.assertIn("1 of 2 sources compiled on their own", result.stdout)
        self.assertEqual(repository.head(), repository.stamp())

    # A source named with a space and a letter beyond ASCII, changed, is compiled alone.
    def test_a_source_named_with_a_space_and_letters_beyond_ascii_is_selected(self):
        repository = self.repository
        source = "tests/Core/Ünïcode use.cpp"
        repository.write("code/Core/Lending.h", LENDING_HEADER)
        repository.write(source, '#include "Core/Lending.h"\nint used() { return one(); }\n')
        repository.compile_commands([(source, ["-I../code"])])
        repository.commit_checked()
        repository.write(source, "std::string named() { return {}; }\n")
        self.expect_failing(repository.check(), [source], 1, 1)

    # Headers found through a target's own include folders, in each form the compiler takes: a
    # change to one selects the sources whose commands name its folder, and those only.
    def test_a_header_in_a_targets_include_folder_selects_its_includers(self):
        repository = self.repository
        repository.write("tests/Shared/LevelTestSupport.h", LENDING_HEADER)
        repository.write("tests/Quoted/QuotedSupport.h", LENDING_HEADER)
        repository.write("tests/System/SystemSupport.h", LENDING_HEADER)
        repository.write("bench/Shared/LevelBench.cpp", user_of("LevelTestSupport.h"))
        repository.write("bench/Shared/Joined.cpp", user_of("LevelTestSupport.h"))
        repository.write("bench/Shared/Quoted.cpp", user_of("QuotedSupport.h"))
        repository.write("bench/Shared/System.cpp", user_of("SystemSupport.h"))
        # A file of the same name beside the includer comes first, as the compiler takes it.
        repository.write("bench/Beside/LevelTestSupport.h", LENDING_HEADER)
        repository.write("bench/Beside/Beside.cpp", user_of("LevelTestSupport.h"))
        repository.compile_commands([
            ("bench/Shared/LevelBench.cpp", ["-I", "../code", "-I", "../tests/Shared"]),
            ("bench/Shared/Joined.cpp", ["-I../code", f"-I{self.folder}/tests/Shared"]),
            ("bench/Shared/Quoted.cpp", ["-iquote", "../tests/Quoted"]),
            ("bench/Shared/System.cpp", ["-isystem", "../tests/System"]),
            ("bench/Beside/Beside.cpp", ["-I", "../tests/Shared"]),
        ])
        repository.commit_checked()

        repository.write("tests/Shared/LevelTestSupport.h", BARE_HEADER)
        self.expect_failing(repository.check(), ["bench/Shared/LevelBench.cpp", "bench/Shared/Joined.cpp"], 2, 5)
        repository.write("tests/Shared/LevelTestSupport.h", LENDING_HEADER)
        repository.write("tests/Quoted/QuotedSupport.h", BARE_HEADER)
        repository.write("tests/System/SystemSupport.h", BARE_HEADER)
        self.expect_failing(repository.check(), ["bench/Shared/Quoted.cpp", "bench/Shared/System.cpp"], 2, 5)

        # --all checks every source, whatever changed.
        result = repository.check("--all")
        self.assertEqual(1, result.returncode)
        self.assertIn("5 of 5 sources compiled on their own (every source), 2 failed", result.stdout)

    # The precompiled header's arguments leave the command, in g++'s form and in clang's, and the
    # other arguments stay as they were.
    def test_the_precompiled_headers_arguments_are_dropped(self):
        found = importlib.util.spec_from_file_location("check_alone", SCRIPT)
        module = importlib.util.module_from_spec(found)
        found.loader.exec_module(module)
        pch = "/b/CMakeFiles/T.dir/cmake_pch.hxx"
        gnu = ["g++", "-Winvalid-pch", "-include", pch, "-I/s/code", "-include", "/s/Forced.h", "-o", "a.o", "-c", "/b/u.cxx"]
        self.assertEqual(["g++", "-I/s/code", "-include", "/s/Forced.h", "-fsyntax-only", "/s/a.cpp"],
                         module.syntax_only(gnu, "/b/u.cxx", "/s/a.cpp"))
        clang = ["clang++", "-Winvalid-pch", "-Xclang", "-include-pch", "-Xclang", pch + ".pch", "-Xclang", "-include", "-Xclang", pch,
                 "-Xclang", "-fno-pch-timestamp", "-I/s/code", "-o", "a.o", "-c", "/s/a.cpp"]
        self.assertEqual(["clang++", "-Xclang", "-fno-pch-timestamp", "-I/s/code", "-fsyntax-only", "/s/a.cpp"],
                         module.syntax_only(clang, "/s/a.cpp", "/s/a.cpp"))


if __name__ == "__main__":
    SCRIPT = os.path.realpath(sys.argv[1])
    if len(sys.argv) > 2:
        COMPILER = sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v"])
