# SPDX-License-Identifier: MIT
"""A desktop session's folders for one test's servers and the programs in
them, so that tests run side by side share nothing and leave nothing: a
runtime folder (XDG_RUNTIME_DIR, mode 0700, as a login would make it), the
configuration, cache, data and state folders a window manager writes, and
an X authority file; all removed by close()."""
import os
import secrets
import shutil
import struct
import tempfile

# What the environment of the caller's own desktop may hold that a test's
# programs must not reach: its session bus and session manager, and its
# own display servers.
CALLERS_SESSION = ("DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "DISPLAY", "WAYLAND_DISPLAY",
                   "XAUTHORITY")


class Session:
    def __init__(self, prefix="veltrano-session-"):
        self.folder = tempfile.mkdtemp(prefix=prefix)
        self.runtime = os.path.join(self.folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items() if k not in CALLERS_SESSION}
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        for variable, name in [("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"),
                               ("XDG_DATA_HOME", "data"), ("XDG_STATE_HOME", "state")]:
            self.env[variable] = os.path.join(self.folder, name)
            os.mkdir(self.env[variable])
        self.xauthority = os.path.join(self.folder, "Xauthority")
        self.cookie = secrets.token_bytes(16)
        with open(self.xauthority, "wb") as f:
            f.write(xauthority_entry(self.cookie))

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def xauthority_entry(cookie):
    """An X authority file's entry giving `cookie` (MIT-MAGIC-COOKIE-1) for
    any address and any display number (family FamilyWild, number empty):
    the server's number is known only once it has started."""
    def counted(data):
        return struct.pack(">H", len(data)) + data
    return (struct.pack(">H", 0xFFFF) + counted(b"") + counted(b"") +
            counted(b"MIT-MAGIC-COOKIE-1") + counted(cookie))
