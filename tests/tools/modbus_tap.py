#!/usr/bin/env python3
"""A serial line between a Modbus master and a slave, made of pseudo-terminals, with taps.

    modbus_tap.py [--baud B] [--corrupt-response N] [--split-response N] [--wire-hold-ms MS]
                  [--turnaround-ms MS]

Opens five pseudo-terminals and prints, one a line, "master PATH" (the master opens it), "slave
PATH" (the slave opens it), "tap1 PATH" (a copy of what the master sends), "tap2 PATH" (a copy of
what the slave sends), "wire PATH" (both directions on one port, as a two-wire RS-485 line heard
by one adapter), then "ready".

Each chunk takes its time on the line (its bytes at 11 bits each, 8E1, at --baud) before it is
delivered to the other side and to the taps, as a real line would, so that a chunk's arrival
stamp is after its last byte was sent.

- --corrupt-response N: the N-th response (slave to master, counted from 1) has its fourth byte
  changed (XOR 0x10) on the line: the master and both taps see a bad CRC.
- --split-response N: tap2 gets the N-th response in two writes, its first three bytes and, after
  a pause as a USB adapter's latency timer makes, the rest.
- --turnaround-ms MS: the slave's answer goes on the line this long after it was given (20 by
  default), as a slave's turnaround, so that the two captured directions keep their order even
  when a capture thread wakes late on a loaded machine.
- the wire port gets each request together with the response that follows it in one write (a USB
  adapter's batch); a request not answered within --wire-hold-ms (100 by default) goes alone.

SIGTERM ends it: first what is held goes out and the taps are given
time to be read (their input queues drained, at most 10 s), then it prints "drained" and exits.
"""

import argparse
import fcntl
import os
import select
import signal
import struct
import sys
import termios
import time
import tty


class Pty:
    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)

    def write(self, data):
        view = memoryview(data)
        while view:
            written = os.write(self.master, view)
            view = view[written:]

    def queued(self):
        """Bytes written to this terminal that its reader has not taken yet."""
        count = fcntl.ioctl(self.slave, termios.FIONREAD, struct.pack("i", 0))
        return struct.unpack("i", count)[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--baud", type=int, default=19200)
    parser.add_argument("--corrupt-response", type=int, default=0)
    parser.add_argument("--split-response", type=int, default=0)
    parser.add_argument("--wire-hold-ms", type=float, default=100.0)
    # A slave's turnaround: long enough that a capture thread woken late on a loaded machine
    # still stamps the request before the response.
    parser.add_argument("--turnaround-ms", type=float, default=20.0)
    args = parser.parse_args()

    master, slave, tap1, tap2, wire = Pty(), Pty(), Pty(), Pty(), Pty()
    for name, pty in (("master", master), ("slave", slave), ("tap1", tap1), ("tap2", tap2),
                      ("wire", wire)):
        print(name, pty.path)
    print("ready", flush=True)

    # SIGTERM wakes the loop through a pipe of its own.
    wake_read, wake_write = os.pipe()
    os.set_blocking(wake_write, False)
    signal.set_wakeup_fd(wake_write)
    signal.signal(signal.SIGTERM, lambda *_: None)
    character = 11.0 / args.baud
    responses = 0
    held = b""  # a request waiting for its response before it goes to the wire port
    held_since = 0.0
    inputs = [master.master, slave.master, wake_read]

    def release_held():
        nonlocal held
        if held:
            wire.write(held)
            held = b""

    while True:
        timeout = None
        if held:
            timeout = max(0.0, held_since + args.wire_hold_ms / 1000.0 - time.monotonic())
        try:
            ready, _, _ = select.select(inputs, [], [], timeout)
        except InterruptedError:
            continue
        if not ready:
            release_held()
            continue
        if wake_read in ready:
            break
        if master.master in ready:
            chunk = os.read(master.master, 512)
            time.sleep(len(chunk) * character)  # on the line
            slave.write(chunk)
            tap1.write(chunk)
            release_held()
            held, held_since = chunk, time.monotonic()
        if slave.master in ready:
            chunk = bytearray(os.read(slave.master, 512))
            time.sleep(args.turnaround_ms / 1000.0)
            time.sleep(len(chunk) * character)  # on the line
            responses += 1
            if responses == args.corrupt_response and len(chunk) > 3:
                chunk[3] ^= 0x10
            master.write(chunk)
            if responses == args.split_response:
                tap2.write(chunk[:3])
                time.sleep(0.03)
                tap2.write(chunk[3:])
            else:
                tap2.write(chunk)
            wire.write(held + chunk)
            held = b""

    release_held()
    deadline = time.monotonic() + 10.0
    while time.monotonic() < deadline and any(p.queued() for p in (tap1, tap2, wire)):
        time.sleep(0.01)
    print("drained", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
