# SPDX-License-Identifier: MIT
"""The Debian source package: built with dpkg-buildpackage -us -uc from two
clean copies of the source tree, checked by lintian, the same bytes from
both, and the binary package unpacked and started by its desktop entry.

The two copies differ in their folder, their files' times and the umask of
their build, and the second skips the tests (nocheck): the packages must
not differ at all.

    package_test.py SOURCE_DIR
"""
import configparser
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from xml.etree import ElementTree

from needs import is_root, require
from start_and_quit import starts_without_a_message
from xdriver import X_TOOLS

SOURCE = os.path.abspath(sys.argv[1])
del sys.argv[1:2]

require(*X_TOOLS, "dpkg-buildpackage", "dh", "lintian", "dpkg-deb", "desktop-file-validate",
        "appstreamcli", "man", "readelf", "apt-get")
DESKTOP_ID = "org.veltrano.Veltrano"
# What the configure step says of the Wayland frame's tiled edges.
TILED_EDGES_ON = "-- Wayland frame: tiled edges on, from Qt %s's private Wayland client module"
TILED_EDGES_OFF = "-- Wayland frame: tiled edges off: VELTRANO_WAYLAND_TILING is OFF"


def clean_copy(to, mtime=None):
    """The source tree as its user has it, without build folders: the files
    git knows or would (not the ignored ones); every folder when it is no
    git checkout. Times are the copy's, or `mtime`."""
    os.makedirs(to)
    if os.path.isdir(os.path.join(SOURCE, ".git")) or os.path.isfile(os.path.join(SOURCE, ".git")):
        names = subprocess.run(["git", "-C", SOURCE, "ls-files", "-z", "--cached", "--others",
                                "--exclude-standard"], capture_output=True, check=True
                               ).stdout.decode().split("\0")
    else:
        names = [os.path.relpath(os.path.join(d, f), SOURCE)
                 for d, dirs, files in os.walk(SOURCE) for f in files
                 if not os.path.relpath(d, SOURCE).startswith(("build", "obj-", "debian/veltrano"))]
    for name in names:
        source = os.path.join(SOURCE, name)
        if not name or not os.path.lexists(source):
            continue  # deleted, not yet committed
        target = os.path.join(to, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.islink(source):
            os.symlink(os.readlink(source), target)
        else:
            shutil.copy(source, target)
    if mtime is not None:
        for folder, dirs, files in os.walk(to):
            for name in dirs + files:
                os.utime(os.path.join(folder, name), (mtime, mtime), follow_symlinks=False)


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


def query(*args):
    return subprocess.run(["dpkg-query", *args], capture_output=True, text=True,
                          check=True).stdout


def owner(library):
    """The package that installed the shared library `library`."""
    return query("-S", "*/" + library).splitlines()[0].split(":")[0]


def top_release():
    with open(os.path.join(SOURCE, "CHANGELOG.md"), encoding="utf-8") as f:
        return re.search(r"^## (\d+\.\d+\.\d+) \(\d{4}-\d\d-\d\d\)$", f.read(), re.M).group(1)


class SourcePackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        jobs = max(1, (os.cpu_count() or 2) // 2)
        builds = []
        for folder, umask, options, mtime in [
                ("a/veltrano", 0o022, "", None),
                ("b/elsewhere/deeper/veltrano", 0o002, "nocheck", 1000000000)]:
            tree = os.path.join(cls.work, folder)
            clean_copy(tree, mtime)
            env = {k: v for k, v in os.environ.items()
                   if not k.startswith(("DEB_", "DH_")) and k not in (
                       "CFLAGS", "CXXFLAGS", "CPPFLAGS", "LDFLAGS", "SOURCE_DATE_EPOCH",
                       "VELTRANO_REQUIRE_ALL", "DESTDIR")}
            env["DEB_BUILD_OPTIONS"] = ("%s parallel=%d" % (options, jobs)).strip()
            log = open(os.path.join(cls.work, os.path.basename(os.path.dirname(tree)) + ".log"),
                       "w")
            builds.append((tree, log, subprocess.Popen(
                ["dpkg-buildpackage", "-us", "-uc"], cwd=tree, env=env, stdout=log,
                stderr=subprocess.STDOUT, preexec_fn=lambda u=umask: os.umask(u))))
        for tree, log, build in builds:
            status = build.wait(800)
            log.close()
            if status != 0:
                with open(log.name) as f:
                    raise AssertionError("dpkg-buildpackage failed in %s:\n%s"
                                         % (tree, f.read()[-6000:]))
        cls.build_log = builds[0][1].name
        cls.a = os.path.dirname(builds[0][0])
        cls.b = os.path.dirname(builds[1][0])
        version = top_release()
        cls.deb = os.path.join(cls.a, "veltrano_%s_amd64.deb" % version)
        cls.changes = os.path.join(cls.a, "veltrano_%s_amd64.changes" % version)
        cls.root = os.path.join(cls.work, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def installed(self, pattern):
        found = glob.glob(os.path.join(self.root, "**", pattern), recursive=True)
        self.assertEqual(len(found), 1, pattern)
        return found[0]

    def test_source_binary_and_debug_packages(self):
        made = sorted(os.path.basename(p) for p in glob.glob(os.path.join(self.a, "veltrano*")))
        version = top_release()
        self.assertEqual(made, sorted(["veltrano"] + [
            "veltrano%s_%s%s" % (p, version, s) for p, s in [
                ("", ".dsc"), ("", ".tar.xz"), ("", "_amd64.buildinfo"), ("", "_amd64.changes"),
                ("", "_amd64.deb"), ("-dbgsym", "_amd64.deb")]]))
        listing = subprocess.run(["dpkg-deb", "-c", os.path.join(
            self.a, "veltrano-dbgsym_%s_amd64.deb" % version)], capture_output=True, text=True,
            check=True).stdout
        self.assertEqual(len(re.findall(r"/usr/lib/debug/\.build-id/../.+\.debug\n", listing)), 2)

    def test_declares_its_libraries_and_ships_everything(self):
        depends = subprocess.run(["dpkg-deb", "-f", self.deb, "Depends"], capture_output=True,
                                 text=True, check=True).stdout
        self.assertIn("libqt6widgets6", depends)
        # Built against the toolkit's private headers: bound to its release.
        # The ABI's name is what the Qt core library's package provides
        # (qt6-base-private-abi since Debian 13); so is the package's name.
        provides = query("-W", "-f", "${Provides}", owner("libQt6Core.so.6"))
        abi = re.search(r"qt6-base-(?:private-)?abi \(= [^)]+\)", provides).group(0)
        self.assertIn(abi, [d.strip() for d in depends.split(",")])
        for pattern in ["bin/veltrano", "bin/veltrano-frames", "K0.bmp", "K75.bmp",
                        "hicolor/32x32/apps/veltrano.png", "hicolor/scalable/apps/veltrano.svg",
                        DESKTOP_ID + ".metainfo.xml", "man1/veltrano.1.gz",
                        "man1/veltrano-frames.1.gz", "doc/veltrano/copyright",
                        "doc/veltrano/changelog.gz"]:
            self.installed(pattern)
        self.assertEqual(sorted(os.listdir(os.path.join(self.root, "usr/share/doc/veltrano"))),
                         ["changelog.gz", "copyright"])

    def test_tiled_edges_wherever_qt_reports_them_bound_to_their_abi(self):
        # Qt 6.8 on (Debian 13 and later) reports a window's tiled edges
        # through its private Wayland client module, which the Build-Depends
        # bring wherever Qt is that new: the package built there has them,
        # and is bound to that library's private ABI as to the core's, by
        # what its package provides or, where it provides none, by being
        # built from the core's own source, whose ABI the package has.
        qt = query("-W", "-f", "${Version}", "qt6-base-private-dev")
        tiled = subprocess.run(["dpkg", "--compare-versions", qt, "ge", "6.8"]).returncode == 0
        with open(self.build_log, encoding="utf-8", errors="replace") as f:
            said = [line for line in f.read().splitlines()
                    if line.startswith("-- Wayland frame: ")]
        dynamic = subprocess.run(["readelf", "-d", self.installed("bin/veltrano")],
                                 capture_output=True, text=True, check=True).stdout
        self.assertEqual("[libQt6WaylandClient.so.6]" in dynamic, tiled, dynamic)
        depends = [d.strip() for d in subprocess.run(
            ["dpkg-deb", "-f", self.deb, "Depends"], capture_output=True, text=True,
            check=True).stdout.split(",")]
        bound = [d for d in depends if d.startswith("qt6-waylandclient-private-abi")]
        if not tiled:
            self.assertEqual(said, [TILED_EDGES_OFF])
            self.assertEqual(bound, [])
            return
        client = owner("libQt6WaylandClient.so.6")
        release = query("-W", "-f", "${source:Upstream-Version}", client)
        self.assertEqual(said, [TILED_EDGES_ON % re.match(r"[\d.]+", release).group(0)])
        abi = re.search(r"qt6-waylandclient-private-abi \(= [^)]+\)",
                        query("-W", "-f", "${Provides}", client))
        if abi:
            self.assertEqual(bound, [abi.group(0)])
        else:
            source = "${source:Package} ${source:Version}"
            self.assertEqual(query("-W", "-f", source, client),
                             query("-W", "-f", source, owner("libQt6Core.so.6")))
            self.assertEqual(bound, [])

    def test_apt_finds_the_build_dependencies_met(self):
        # dpkg-buildpackage has checked them with dpkg-checkbuilddeps; apt
        # reads the alternatives of its own: what it would install for them
        # is nothing here too.
        r = subprocess.run(["apt-get", "--simulate", "build-dep", os.path.join(self.a, "veltrano")],
                           capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("\n0 upgraded, 0 newly installed, ", r.stdout)

    def test_the_build_runs_every_test_its_dependencies_allow(self):
        # The build with tests (the other is nocheck) has only what the
        # build dependencies bring: a test skipped for a missing program
        # means one is not declared. Only what needs root may skip, when the
        # build is not root's.
        with open(self.build_log, encoding="utf-8", errors="replace") as f:
            log = f.read()
        results = dict(re.findall(r"Test +#\d+: (\S+) \.+ *(?:\*\*\*)?(\w+(?: Run)?)", log))
        self.assertIn("frames_tool", results, log[-3000:])
        with open(glob.glob(os.path.join(self.a, "veltrano", "obj-*", "Testing", "Temporary",
                                         "LastTest.log"))[0], encoding="utf-8",
                  errors="replace") as f:
            outputs = dict(re.findall(
                r"^\d+/\d+ Test: (\S+)\n.*?^Output:\n-+\n(.*?)<end of output>", f.read(),
                re.M | re.S))
        unmet = {name: result for name, result in results.items() if result != "Passed" and not (
            result == "Skipped" and not is_root() and
            outputs.get(name, "").startswith("SKIPPED: not root, which "))}
        self.assertEqual(unmet, {})

    def test_lintian_finds_nothing_but_the_maintainer_address(self):
        # The address is the packager's to set (debian/control), and so is
        # the home page, which the metainfo names once the project is
        # published (VELTRANO_HOMEPAGE): AppStream 1.0 (Debian 13 on) warns
        # without one, and lintian reports that as a failed validation.
        # One source builds on Debian 12, 13 and unstable: what only says
        # so is allowed too, a Standards-Version newer than an older
        # lintian knows, and on unstable the debhelper level and the
        # Priority and Rules-Requires-Root fields that Debian 12's tools
        # still need.
        r = subprocess.run(["lintian", "--pedantic", "-I", "--no-tag-display-limit",
                            self.changes], capture_output=True, text=True)
        self.assertNotIn("Traceback", r.stderr)
        allowed = {"bogus-mail-host", "bogus-mail-host-in-debian-changelog",
                   "newer-standards-version", "package-uses-old-debhelper-compat-version",
                   "redundant-priority-optional-field", "redundant-rules-requires-root-no-field"}
        if self.appstream_problems() == ["url-homepage-missing"]:
            allowed.add("appstream-metadata-validation-failed")
        complaints = [line for line in r.stdout.splitlines()
                      if re.match(r"^[A-Z]: [^:]+: (\S+)", line).group(1) not in allowed]
        self.assertEqual(complaints, [], r.stdout)

    def appstream_problems(self, metainfo=None):
        """The errors and warnings appstreamcli finds in the metainfo (as
        installed, or the file `metainfo`), by name: what fails its check,
        not its notes (AppStream 0.16 notes the developer tag as unknown)."""
        r = subprocess.run(["appstreamcli", "validate", "--no-net",
                            metainfo or self.installed(DESKTOP_ID + ".metainfo.xml")],
                           capture_output=True, text=True)
        problems = re.findall(r"^[EW]: [^:]+:[^:]*: (\S+)", r.stdout, re.M)
        if not problems:
            self.assertEqual(r.returncode, 0, r.stdout)
        return problems

    def test_the_same_bytes_from_another_folder_time_and_umask(self):
        version = top_release()
        for name in ["veltrano_%s_amd64.deb", "veltrano-dbgsym_%s_amd64.deb"]:
            with self.subTest(package=name % version):
                with open(os.path.join(self.a, name % version), "rb") as a, \
                        open(os.path.join(self.b, name % version), "rb") as b:
                    self.assertTrue(a.read() == b.read(), "the packages differ")
        listing = subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True, text=True,
                                 check=True).stdout
        modes = {line.split()[0] for line in listing.splitlines()}
        self.assertEqual(modes, {"drwxr-xr-x", "-rw-r--r--", "-rwxr-xr-x"})

    def test_changelog_copyright_and_manual_pages(self):
        with gzip.open(self.installed("doc/veltrano/changelog.gz"), "rt") as f:
            changelog = f.read()
        self.assertTrue(changelog.startswith("veltrano (%s) unstable; urgency=medium\n"
                                             % top_release()), changelog)
        with open(self.installed("doc/veltrano/copyright")) as f:
            copyright_file = f.read()
        self.assertIn("\nLicense: Expat\n", copyright_file)
        for page in ["veltrano.1.gz", "veltrano-frames.1.gz"]:
            with self.subTest(page=page):
                r = subprocess.run(["man", "--warnings", "-l", self.installed("man1/" + page)],
                                   capture_output=True, text=True,
                                   env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"))
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertIn("veltrano " + top_release(), r.stdout)
                if page == "veltrano.1.gz":
                    self.assertIn("/usr/share/veltrano/frames", r.stdout)

    def test_desktop_files_validate(self):
        subprocess.run(["desktop-file-validate", self.installed(DESKTOP_ID + ".desktop")],
                       check=True)
        metainfo = self.installed(DESKTOP_ID + ".metainfo.xml")
        # Nothing but the home page, which only AppStream 1.0 (Debian 13 on)
        # asks for; with one added, nothing at all.
        self.assertIn(self.appstream_problems(), ([], ["url-homepage-missing"]))
        # With a home page, which the package names only once the project
        # is published (VELTRANO_HOMEPAGE), nothing else is missing, for
        # appstream-util's strict check too where the suite still has it.
        with open(metainfo, encoding="utf-8") as f:
            text = f.read()
        published = os.path.join(self.work, DESKTOP_ID + ".metainfo.xml")
        with open(published, "w", encoding="utf-8") as f:
            homepage = '  <url type="homepage">https://example.org/</url>\n'
            f.write(text.replace("  <developer ", homepage + "  <developer ", 1))
        self.assertEqual(self.appstream_problems(published), [])
        if shutil.which("appstream-util") is None:
            return
        r = subprocess.run(["appstream-util", "validate-relax", "--nonet", metainfo],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout)
        r = subprocess.run(["appstream-util", "validate", "--nonet", published],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout)

    def test_metainfo_speaks_the_desktop_entrys_languages(self):
        entry = desktop_entry(self.installed(DESKTOP_ID + ".desktop"))
        root = ElementTree.parse(self.installed(DESKTOP_ID + ".metainfo.xml")).getroot()
        lang = "{http://www.w3.org/XML/1998/namespace}lang"
        summaries = {e.get(lang): e.text for e in root.findall("summary")}
        self.assertEqual(summaries, {None: entry["Comment"], "ru": entry["Comment[ru]"]})
        names = {e.get(lang): e.text for e in root.findall("name")}
        self.assertEqual(names, {None: entry["Name"], "ru": entry["Name[ru]"]})
        paragraphs = [e.get(lang) for e in root.findall("description/p")]
        self.assertEqual(paragraphs, [None, "ru"] * (len(paragraphs) // 2))
        self.assertEqual(root.find("developer").get("id"), "org.veltrano")
        for release in root.findall("releases/release"):
            self.assertEqual(release.find("description")[0].tag, "p", release.get("version"))

    def test_the_desktop_entry_starts_the_program_with_its_frames(self):
        entry = desktop_entry(self.installed(DESKTOP_ID + ".desktop"))
        self.assertEqual((entry["Exec"], entry["Path"], entry["StartupNotify"]),
                         ("/usr/bin/veltrano", "/usr/share/veltrano/frames", "true"))
        starts_without_a_message(self, self.root + entry["Exec"], self.root + entry["Path"])


if __name__ == "__main__":
    unittest.main()
