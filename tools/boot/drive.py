#!/usr/bin/env python3
"""Boots a kernel and initramfs under qemu-system-arm -M versatilepb and drives it through QMP.

The serial console is read line by line and logged with the host's seconds since qemu started; the driver's own
events (screendumps, clicks, the end) are logged among them as lines starting with "== ". Moments are counted
from the first line that holds the text of --after (by default /init's "starting /...": the program's start).
qemu is quit when the kernel halts; exit status 0 then, 1 on a timeout or when qemu fails.
"""
import argparse
import json
import os
import selectors
import socket
import subprocess
import sys
import tempfile
import time

START = "] starting /"
HALTED = "reboot: System halted"


class Qmp:
    """A QMP connection: one command at a time, events skipped."""

    def __init__(self, path, deadline):
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(path)
                break
            except OSError:
                self.sock.close()
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        self.buf = b""
        self._read()  # the greeting
        self.command("qmp_capabilities")

    def _read(self):
        while b"\n" not in self.buf:
            data = self.sock.recv(65536)
            if not data:
                raise EOFError("QMP closed")
            self.buf += data
        line, self.buf = self.buf.split(b"\n", 1)
        return json.loads(line)

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.sock.sendall(json.dumps(message).encode() + b"\n")
        while True:
            reply = self._read()
            if "return" in reply:
                return reply["return"]
            if "error" in reply:
                raise RuntimeError(f"QMP {name}: {reply['error']}")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--kernel", required=True)
    ap.add_argument("--dtb", required=True)
    ap.add_argument("--initrd", required=True)
    ap.add_argument("--log", help="the serial console and the driver's events (default: standard output)")
    ap.add_argument("--wav", help="record the sound card's output into this WAV file")
    ap.add_argument("--dump", action="append", default=[], metavar="SECONDS:FILE",
                    help="a screendump (PPM) this many seconds after the program's start; repeatable")
    ap.add_argument("--click", type=float, action="append", default=[], metavar="SECONDS",
                    help="a click of the left mouse button this many seconds after the program's start")
    ap.add_argument("--after", default=START, metavar="TEXT",
                    help=f"count the moments from the first serial line holding TEXT (default \"{START}\")")
    ap.add_argument("--no-tty0", action="store_true", help="/init removes /dev/tty0 before the program starts")
    ap.add_argument("--timeout", type=float, default=400, help="seconds until qemu is stopped (default 400)")
    ap.add_argument("--memory", default="64", help="the guest's memory in MB (default 64)")
    args = ap.parse_args()

    actions = []
    for item in args.dump:
        at, _, path = item.partition(":")
        actions.append((float(at), "dump", os.path.abspath(path)))
    for at in args.click:
        actions.append((at, "click", None))
    actions.sort(key=lambda a: a[0])

    log = open(args.log, "w") if args.log else sys.stdout
    t0 = time.monotonic()

    def note(text):
        log.write(f"{time.monotonic() - t0:9.3f} {text}\n")
        log.flush()

    with tempfile.TemporaryDirectory(prefix="jiverocket-qmp.") as tmp:
        qmp_path = os.path.join(tmp, "qmp")
        append = "console=ttyAMA0 panic=-1" + (" jrboot=notty0" if args.no_tty0 else "")
        audio = f"wav,id=snd,path={os.path.abspath(args.wav)}" if args.wav else "none,id=snd"
        cmd = ["qemu-system-arm", "-M", "versatilepb", "-m", args.memory, "-kernel", args.kernel,
               "-dtb", args.dtb, "-initrd", args.initrd, "-append", append, "-display", "none",
               "-serial", "stdio", "-monitor", "none", "-parallel", "none", "-no-reboot",
               "-audiodev", audio, "-global", "pl041.audiodev=snd",
               "-qmp", f"unix:{qmp_path},server=on,wait=off"]
        qemu = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        deadline = t0 + args.timeout
        status = 1
        try:
            qmp = Qmp(qmp_path, t0 + 30)
            sel = selectors.DefaultSelector()
            sel.register(qemu.stdout, selectors.EVENT_READ)
            pending = b""
            started = None
            while True:
                now = time.monotonic()
                if now > deadline:
                    note(f"== timeout after {args.timeout:g} s")
                    break
                if started is not None and actions and now >= started + actions[0][0]:
                    at, kind, path = actions.pop(0)
                    if kind == "dump":
                        wav_bytes = os.path.getsize(args.wav) if args.wav else 0
                        qmp.command("screendump", filename=path)
                        note(f"== dump {at:g} {path} wav {wav_bytes}")
                    else:
                        for down in (True, False):
                            qmp.command("input-send-event",
                                        events=[{"type": "btn", "data": {"down": down, "button": "left"}}])
                        note(f"== click {at:g}")
                    continue
                wait = deadline - now
                if started is not None and actions:
                    wait = min(wait, max(0.0, started + actions[0][0] - now))
                if not sel.select(timeout=min(wait, 0.5)):
                    continue
                data = os.read(qemu.stdout.fileno(), 65536)
                if not data:
                    note(f"== qemu ended with status {qemu.wait()}")
                    break
                pending += data
                *lines, pending = pending.split(b"\n")
                halted = False
                for raw in lines:
                    line = raw.decode("utf-8", "replace").rstrip("\r")
                    note(line)
                    if started is None and args.after in line:
                        started = time.monotonic()
                        note("== moments counted from here")
                    if HALTED in line:
                        halted = True
                if halted:
                    note("== halted")
                    qmp.command("quit")
                    qemu.wait(timeout=30)
                    status = 0
                    break
        finally:
            if qemu.poll() is None:
                qemu.kill()
                qemu.wait()
    if args.log:
        log.close()
    return status


if __name__ == "__main__":
    sys.exit(main())
