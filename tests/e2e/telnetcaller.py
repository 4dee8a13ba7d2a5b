"""A caller with a telnet client on a socket: the program gets its end of a socket pair as
a descriptor (ZOVUVARA_COM1=fd:N), as a BBS that hands its telnet connection to a door
does, or as its standard input and output, as inetd or socat start a program. The client side takes the telnet commands out of what arrives and keeps them, and
shows the rest (code page 437) on a terminal emulator."""

import os
import socket
import subprocess
import tempfile
import time

import pyte

from harness import BINARY, read_within

IAC, DONT, DO, WONT, WILL, SB, SE, NOP = 255, 254, 253, 252, 251, 250, 240, 241
BINARY_OPTION, ECHO, SGA, TTYPE, NAWS = 0, 1, 3, 24, 31


class TelnetCaller:
    """One run of the program with the caller on a telnet connection."""

    def __init__(self, args, cwd, env, on_stdio=False, columns=80, rows=25):
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.Stream(self.screen)
        self.raw = bytearray()    # every byte that came, as it came
        self.data = bytearray()   # what is not telnet: the program's own bytes
        self.commands = []        # (verb, option) and ("SB", option, bytes), in order
        self._state = "data"
        self._sub = bytearray()
        ours, theirs = socket.socketpair()
        self.sock = ours
        full_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm",
                    "LANG": "C.UTF-8", "ZOVUVARA_CONSOLE": "none"}
        full_env.update(env)
        full_env["ZOVUVARA_TELNET"] = "1"
        self.errors = tempfile.TemporaryFile()
        if on_stdio:
            # As inetd or socat start a program: the connection is standard input/output.
            full_env.pop("ZOVUVARA_COM1", None)
            self.proc = subprocess.Popen([BINARY] + list(args), cwd=cwd, env=full_env,
                                         stdin=theirs, stdout=theirs, stderr=self.errors)
        else:
            full_env["ZOVUVARA_COM1"] = "fd:%d" % theirs.fileno()
            self.proc = subprocess.Popen([BINARY] + list(args), cwd=cwd, env=full_env,
                                         pass_fds=[theirs.fileno()], stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=self.errors)
        theirs.close()
        self.exit_code = None

    def _take(self, chunk):
        self.raw += chunk
        shown = bytearray()
        for b in chunk:
            state = self._state
            if state == "data":
                if b == IAC:
                    self._state = "iac"
                else:
                    shown.append(b)
            elif state == "iac":
                if b == IAC:
                    shown.append(b)
                    self._state = "data"
                elif b in (WILL, WONT, DO, DONT):
                    self._verb = b
                    self._state = "option"
                elif b == SB:
                    self._sub = bytearray()
                    self._state = "sub"
                else:
                    self.commands.append((b,))
                    self._state = "data"
            elif state == "option":
                self.commands.append((self._verb, b))
                self._state = "data"
            elif state == "sub":
                if b == IAC:
                    self._state = "subiac"
                else:
                    self._sub.append(b)
            elif state == "subiac":
                if b == SE:
                    self.commands.append(("SB", self._sub[0], bytes(self._sub[1:])))
                    self._state = "data"
                else:
                    self._sub.append(b)
                    self._state = "sub"
        self.data += shown
        self.stream.feed(bytes(shown).decode("cp437"))

    def pump(self, seconds=0.05):
        """Reads what the program sent within the time given."""
        read_within(seconds, self.sock, lambda: self.sock.recv(65536), self._take)

    def text(self):
        return "\n".join(line.rstrip() for line in self.screen.display)

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        self.sock.sendall(data)

    def hang_up(self):
        """The caller's side of the connection closes."""
        self.sock.close()

    def poll_exit(self):
        if self.exit_code is None:
            self.exit_code = self.proc.poll()
        return self.exit_code

    def wait_exit(self, timeout=15.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.sock.fileno() >= 0:
                self.pump(0.05)
            else:
                time.sleep(0.05)
            if self.poll_exit() is not None:
                if self.sock.fileno() >= 0:
                    self.pump(0.1)
                return self.exit_code
        self.kill()
        raise AssertionError("the program did not end; screen:\n" + self.text())

    def kill(self):
        if self.poll_exit() is None:
            self.proc.kill()
            self.proc.wait()

    def close(self):
        self.kill()
        if self.sock.fileno() >= 0:
            self.sock.close()
        self.errors.close()


def command(verb, option):
    return bytes([IAC, verb, option])
