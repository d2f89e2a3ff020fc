# SPDX-License-Identifier: MIT
"""--version and --help of both programs, with no display to be had: the
version is CHANGELOG.md's top release, the answer on standard output; the
program's options against those its manual page names.

    version_test.py CHANGELOG.md VELTRANO VELTRANO_FRAMES VELTRANO_1 FRAMES_DIR
"""
import os
import re
import subprocess
import sys
import unittest

CHANGELOG, PROGRAM, TOOL, MANUAL, FRAMES = (os.path.abspath(a) for a in sys.argv[1:6])
del sys.argv[1:6]


def top_release():
    with open(CHANGELOG, encoding="utf-8") as f:
        return re.search(r"^## (\d+\.\d+\.\d+) \(\d{4}-\d\d-\d\d\)$", f.read(), re.M).group(1)


USAGE = "Usage: veltrano [TOOLKIT OPTIONS]\n  or:  veltrano --help | -h | --version\n"


def clean_env(**more):
    """No display but one given; the toolkit's fonts where it draws in memory."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")}
    env["QT_QPA_FONTDIR"] = "/usr/share/fonts/truetype/dejavu"
    return dict(env, **more)


def run(*args, env=None):
    return subprocess.run(args, capture_output=True, text=True, env=clean_env(**(env or {})),
                          timeout=30)


def manual_toolkit_options():
    """The toolkit's options in the manual page's OPTIONS: {name: takes a value}."""
    with open(MANUAL, encoding="utf-8") as f:
        page = f.read()
    options = page.split("\n.SH OPTIONS\n")[1].split("\n.SH ")[0]
    return {"-" + name: macro == "BI" for macro, name in
            re.findall(r"^\.(BI?) \\-(?!\\-)(\w+)", options, re.M)}


class Version(unittest.TestCase):
    def test_version_is_the_top_release(self):
        version = top_release()
        for exe, name in [(PROGRAM, "veltrano"), (TOOL, "veltrano-frames")]:
            with self.subTest(program=name):
                r = run(exe, "--version")
                self.assertEqual((r.returncode, r.stdout, r.stderr),
                                 (0, "%s %s\n" % (name, version), ""))
        # "--" ends the options: nothing follows it here.
        for args in [["--version", "--"], ["--help", "--"], ["-h", "--"]]:
            with self.subTest(args=args):
                r = run(PROGRAM, *args)
                alone = run(PROGRAM, args[0])
                self.assertEqual((r.returncode, r.stdout, r.stderr),
                                 (0, alone.stdout, ""))

    def test_an_answer_that_cannot_be_written_says_so(self):
        # A full device, and standard output closed.
        for args in [["--version"], ["--help"], ["-h", "--"]]:
            for target, reason in [("/dev/full", "No space left on device"),
                                   (None, "Bad file descriptor")]:
                with self.subTest(args=args, target=target):
                    with open(target or os.devnull, "w") as out:
                        r = subprocess.run(
                            [PROGRAM, *args], stdout=out if target else subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, env=clean_env(), timeout=30,
                            pass_fds=(), preexec_fn=None if target else lambda: os.close(1))
                    self.assertEqual((r.returncode, r.stderr),
                                     (1, "veltrano: standard output: %s\n" % reason))

    def test_program_answers_without_a_display(self):
        r = run(PROGRAM, "--help")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(r.stdout.startswith(USAGE + "\n"), r.stdout)
        for option in ["-display NAME", "-platform NAME", "--version", "-h, --help"]:
            self.assertIn(option, r.stdout)
        h = run(PROGRAM, "-h")
        self.assertEqual((h.returncode, h.stdout, h.stderr), (0, r.stdout, ""))


class Options(unittest.TestCase):
    """Every argument is ours alone, or one of the toolkit's options that the
    manual page names; anything else is a usage error, display or none."""

    def test_usage_errors(self):
        for args, problem in [
                (["--help", "-display", ":1"], "--help takes no other argument"),
                (["--version", "x"], "--version takes no other argument"),
                (["-reverse", "-h"], "-h takes no other argument"),
                (["-x"], "unknown option: -x"),
                (["--bogus"], "unknown option: --bogus"),
                (["-help"], "unknown option: -help"),
                (["---display", ":1"], "unknown option: ---display"),
                (["-style", "fusion"], "unknown option: -style"),  # the toolkit's, not named
                (["-nograb"], "unknown option: -nograb"),
                (["--", "x"], "unexpected argument: x"),
                (["-reverse", "--", "--help"], "unexpected argument: --help"),
                (["--", "--"], "unexpected argument: --"),
                (["--version", "--", "-h"], "--version takes no other argument"),
                (["-x", "--", "y"], "unknown option: -x"),
                (["-display", "--", "x"], "unexpected argument: x"),  # "--" a value
                (["file.bmp"], "unexpected argument: file.bmp"),
                (["-"], "unexpected argument: -"),
                (["-display", ":1", "stray"], "unexpected argument: stray"),
                (["-display"], "-display needs a value"),
                (["-reverse", "--platform"], "--platform needs a value")]:
            for env in [{}, {"QT_QPA_PLATFORM": "offscreen"}]:
                with self.subTest(args=args, env=env):
                    r = run(PROGRAM, *args, env=env)
                    self.assertEqual((r.returncode, r.stdout, r.stderr),
                                     (2, "", "veltrano: %s\n%s" % (problem, USAGE)))

    def test_the_toolkit_options_of_the_manual_page_are_taken(self):
        named = manual_toolkit_options()
        self.assertEqual(sorted(named), sorted(["-display", "-platform", "-name", "-reverse",
                                                "-geometry"]))
        values = {"-platform": "xcb", "-display": "nowhere:0"}
        arguments = []
        for option, takes_value in named.items():
            arguments += [option, values.get(option, "-h")] if takes_value else [option]
        # Without a display they reach the display's error, a value never
        # read as an option.
        for args in [arguments, ["--reverse", "--name", "-h"], ["-name", "--help"]]:
            with self.subTest(args=args):
                r = run(PROGRAM, *args)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertTrue(r.stderr.startswith("veltrano: cannot open the display"), r.stderr)
        # With one (the toolkit's own in memory) the program runs until it
        # is ended, as Выход ends it.
        for args in [["-platform", "offscreen", "-reverse", "-name", "n", "-geometry", "1x1+0+0"],
                     ["--platform", "offscreen", "--reverse"], ["-platform", "offscreen", "--"],
                     ["-name", "--", "-platform", "offscreen", "--"]]:
            with self.subTest(args=args):
                program = subprocess.Popen([PROGRAM, *args], cwd=FRAMES, env=clean_env(),
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                           text=True)
                try:
                    with self.assertRaises(subprocess.TimeoutExpired):
                        program.wait(3)
                finally:
                    program.terminate()
                    out, err = program.communicate(timeout=30)
                # The toolkit may talk on standard error; the program says nothing.
                self.assertEqual((program.returncode, out), (0, ""))
                self.assertNotIn("veltrano", err)


if __name__ == "__main__":
    unittest.main()
