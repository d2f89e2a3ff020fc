# SPDX-License-Identifier: MIT
"""An X display that takes connections and never answers them (a stopped
or hung X server), or that answers late: every connection passed on to a
real server, its answers held back for the first `delay` seconds.

    with StalledX() as x:              # DISPLAY=x.display: no answer, ever
    with StalledX(display, 2.0) as x:  # a Display's server, 2 s late
"""
import os
import select
import socket
import subprocess
import threading
import time

SOCKETS = "/tmp/.X11-unix"


class StalledX:
    def __init__(self, real=None, delay=None):
        """`real`: an xdriver.Display whose server the late answers come
        from (its cookie is copied to this display's number)."""
        self.real, self.delay = real, delay
        try:
            os.mkdir(SOCKETS)
            # As X servers make it: the umask would leave it 1755, and
            # mutter 48 then refuses to start an X server of its own.
            os.chmod(SOCKETS, 0o1777)
        except FileExistsError:
            pass
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        for number in range(5000, 6000):
            path = os.path.join(SOCKETS, "X%d" % number)
            if os.path.exists(path):
                continue
            try:
                self.listener.bind(path)
            except OSError:
                continue
            break
        else:
            raise RuntimeError("no free display number in 5000-5999")
        self.path, self.number = path, number
        self.display = ":%d" % number
        self.listener.listen(16)
        self.held = []
        self.closed = threading.Event()
        if real is not None:
            self.copy_cookie()
        threading.Thread(target=self.serve, daemon=True).start()

    def copy_cookie(self):
        """The real server's cookie, also for this display's number."""
        env = self.real.env
        listed = subprocess.run(["xauth", "list", env["DISPLAY"]], env=env, check=True,
                                capture_output=True, text=True).stdout.split()
        subprocess.run(["xauth", "add", self.display, listed[1], listed[2]], env=env, check=True)

    def serve(self):
        while not self.closed.is_set():
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.held.append(client)
            if self.real is not None:
                threading.Thread(target=self.relay, args=(client,), daemon=True).start()

    def relay(self, client):
        """Both ways with the descriptors a client passes (MIT-SHM's), the
        server's side only after the delay."""
        number = int(self.real.env["DISPLAY"].lstrip(":"))
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.connect(os.path.join(SOCKETS, "X%d" % number))
        self.held.append(server)
        answer_from = time.monotonic() + self.delay
        ends = {client: server, server: client}
        while not self.closed.is_set():
            waiting = [client] if time.monotonic() < answer_from else [client, server]
            ready, _, _ = select.select(waiting, [], [], 0.05)
            for end in ready:
                try:
                    data, fds, _, _ = socket.recv_fds(end, 1 << 16, 16)
                    if not data:
                        return
                    sent = socket.send_fds(ends[end], [data], fds)
                    ends[end].sendall(data[sent:])
                    for fd in fds:
                        os.close(fd)
                except OSError:
                    return

    def close(self):
        self.closed.set()
        self.listener.close()
        for s in self.held:
            s.close()
        try:
            os.unlink(self.path)
        except OSError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
