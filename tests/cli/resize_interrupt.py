#!/usr/bin/env python3
"""Ctrl-C during `morvane resize`, as a user at a terminal gives it.

The program runs on a pseudo-terminal, so its progress bar shows; once the
resize's bar has started to fill, the program gets SIGINT. It must stop the resize
cleanly: exit status 1, the engine's "Operation cancelled" on its one error
line, and no output file. Left alone, the same command writes the file.

usage: resize_interrupt.py MORVANE_CLI WORK_DIR
"""
import os
import pty
import re
import select
import signal
import struct
import sys
import time
import zlib

W, H = 1600, 1200
NEW_SIZE = "8000x6000"  # long enough to be caught in the middle


def write_png(path, width, height):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter: none
        # Each 64-pixel stretch of a row repeats one colour: quick to make.
        row = bytearray()
        for x in range(0, width, 64):
            row += bytes(((x * 7 + y * 3) & 255, (x ^ y) & 255, (y * 5) & 255)) * 64
        rows += row[: width * 3]

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 1)))
        f.write(chunk(b"IEND", b""))


def run_on_terminal(argv, interrupt_on):
    """Runs argv on a pseudo-terminal; sends SIGINT once the pattern
    interrupt_on shows (None: never). Returns (exit status, everything the program printed)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(argv[0], argv)
    seen = b""
    sent = False
    deadline = time.monotonic() + 300
    while True:
        # Never wait on a silent program past the deadline: kill it, and the
        # exit status tells.
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            os.kill(pid, signal.SIGKILL)
            break
        try:
            data = os.read(fd, 4096)
        except OSError:  # the program closed the terminal: it has ended
            break
        if not data:
            break
        seen += data
        if interrupt_on and not sent and re.search(interrupt_on, seen):
            os.kill(pid, signal.SIGINT)
            sent = True
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    code = os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status)
    return code, seen.decode("utf-8", "replace"), sent


def main():
    cli, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    src = os.path.join(work, "interrupt_in.png")
    out = os.path.join(work, "interrupt_out.png")
    write_png(src, W, H)
    failures = []

    if os.path.exists(out):
        os.remove(out)
    code, printed, sent = run_on_terminal([cli, "resize", src, out, NEW_SIZE, "--method", "Lanczos3"],
                                        rb"Resize +\[#")  # under way: part of the bar filled
    if not sent:
        failures.append("the resize's progress bar never moved: %r" % printed[-300:])
    if code != 1:
        failures.append("interrupted resize: exit status %d, expected 1" % code)
    if "Operation cancelled" not in printed:
        failures.append("interrupted resize: no 'Operation cancelled' in %r" % printed[-300:])
    if os.path.exists(out):
        failures.append("interrupted resize left %s" % out)

    code, printed, _ = run_on_terminal([cli, "resize", src, out, "400x300", "--method", "Lanczos3"], None)
    if code != 0 or not os.path.exists(out):
        failures.append("resize left alone: exit status %d, output %s" % (code, os.path.exists(out)))

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
