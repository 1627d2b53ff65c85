#!/usr/bin/env python3
"""A master and an outstation (or a Modbus unit) on a serial line of pseudo-terminals.

    serial_exchange.py dnp3|modbus-ascii|iec101|iec103|iec101-2|slip|mstp [--baud B]

Opens two pseudo-terminals and prints "tap1 PATH" (what the master sends) and "tap2 PATH" (what
the outstation sends), then "ready". Once SIGUSR1 comes (the captures are listening) it plays
the exchange: each frame takes its time on the line (10 bits a byte at
--baud) before it is written, and the answer comes 20 ms after the question. One frame of the
exchange is damaged on the line: in DNP3 a byte of the response's second data block, in Modbus
ASCII a digit of a response (its LRC then fails), in IEC 60870-5-101 and -103 a byte of a
response's ASDU (its checksum then fails), in SLIP (frames of a payload and its sum-8, escapes
and all) a byte of a payload, in BACnet MS/TP (station 1 on the first tap, station 3 on the
second) a byte of a data frame's data (its data CRC then fails). iec101-2 is IEC 60870-5-101 with link addresses of two bytes. Once
the captures have read every byte it
prints "done" and exits.

The frames are made here, with their checks computed bit by bit as the standards define them.
"""

import fcntl
import os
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
            view = view[os.write(self.master, view):]

    def queued(self):
        count = fcntl.ioctl(self.slave, termios.FIONREAD, struct.pack("i", 0))
        return struct.unpack("i", count)[0]


def reflect(value, width):
    return int(format(value, "0%db" % width)[::-1], 2)


def crc_dnp(data):
    """CRC-16/DNP: polynomial 0x3D65, reflected in and out, final XOR 0xFFFF; low byte first."""
    register = 0
    for byte in data:
        register ^= reflect(byte, 8) << 8
        for _ in range(8):
            register = ((register << 1) ^ 0x3D65) if register & 0x8000 else register << 1
            register &= 0xFFFF
    register = reflect(register, 16) ^ 0xFFFF
    return bytes([register & 0xFF, register >> 8])


def dnp3(control, destination, source, user=b""):
    header = bytes([0x05, 0x64, 5 + len(user), control, destination & 0xFF, destination >> 8,
                    source & 0xFF, source >> 8])
    frame = header + crc_dnp(header)
    for at in range(0, len(user), 16):
        block = user[at:at + 16]
        frame += block + crc_dnp(block)
    return frame


def modbus_ascii(body):
    lrc = (-sum(body)) & 0xFF
    return b":" + (bytes(body) + bytes([lrc])).hex().upper().encode() + b"\r\n"


def ft12_fixed(control, address, address_size):
    """A fixed frame: 10, control, link address (low byte first), checksum, 16."""
    body = bytes([control]) + address.to_bytes(address_size, "little")
    return b"\x10" + body + bytes([sum(body) & 0xFF]) + b"\x16"


def ft12_variable(control, address, asdu, address_size):
    """A variable frame: 68 L L 68, control, link address, ASDU, checksum, 16."""
    body = bytes([control]) + address.to_bytes(address_size, "little") + asdu
    return bytes([0x68, len(body), len(body), 0x68]) + body + bytes([sum(body) & 0xFF]) + b"\x16"


def crc_reflected(data, width, polynomial):
    """A reflected CRC from all ones, complemented: the register shifts right, a byte enters at
    its low end, and the polynomial (reflected) goes in where a 1 falls out."""
    register = (1 << width) - 1
    for byte in data:
        register ^= byte
        for _ in range(8):
            register = (register >> 1) ^ polynomial if register & 1 else register >> 1
    return register ^ ((1 << width) - 1)


def mstp(frame_type, destination, source, data=b""):
    """A BACnet MS/TP frame: its header's CRC-8 (x^8 + x^7 + 1), its data's CRC-16 (x^16 + x^12
    + x^5 + 1), low byte first."""
    header = bytes([frame_type, destination, source]) + len(data).to_bytes(2, "big")
    frame = b"\x55\xFF" + header + bytes([crc_reflected(header, 8, 0x81)])
    if data:
        frame += data + crc_reflected(data, 16, 0x8408).to_bytes(2, "little")
    return frame


def slip(payload):
    """A SLIP frame of the payload and its sum-8, C0 before and after."""
    content = bytes(payload) + bytes([sum(payload) & 0xFF])
    stuffed = content.replace(b"\xDB", b"\xDB\xDD").replace(b"\xC0", b"\xDB\xDC")
    return b"\xC0" + stuffed + b"\xC0"


MASTER, OUTSTATION = 1024, 1


def dnp3_exchange():
    """(from master?, frame, damaged?) in the order they go on the line."""
    read_class0 = bytes.fromhex("C0 C1 01 3C 01 06")
    response = bytes.fromhex("C1 C1 81 00 00 1E 02 00 00 02 01 34 12 01 78 56 01 BC 9A")
    select = bytes.fromhex("C2 C2 03 0C 01 17 01 00 01 01 E8 03 00 00 E8 03 00 00 00")
    return [
        (True, dnp3(0xC9, OUTSTATION, MASTER), False),           # Request Link Status
        (False, dnp3(0x0B, MASTER, OUTSTATION), False),          # Link Status
        (True, dnp3(0xC0, OUTSTATION, MASTER), False),           # Reset Link States
        (False, dnp3(0x00, MASTER, OUTSTATION), False),          # ACK
        (True, dnp3(0xC4, OUTSTATION, MASTER, read_class0), False),
        (False, dnp3(0x44, MASTER, OUTSTATION, response), True),  # its second block damaged
        (True, dnp3(0xC4, OUTSTATION, MASTER, read_class0), False),
        (False, dnp3(0x44, MASTER, OUTSTATION, response), False),
        (True, dnp3(0xC4, OUTSTATION, MASTER, select), False),
        (False, dnp3(0x44, MASTER, OUTSTATION,
                     bytes.fromhex("C3 C2 81 00 00") + select[3:]), False),
        (False, dnp3(0x44, MASTER, OUTSTATION, bytes.fromhex("C4 F3 82 80 00")), False),
    ]


def modbus_ascii_exchange():
    return [
        (True, modbus_ascii(bytes.fromhex("11 03 00 6B 00 03")), False),
        (False, modbus_ascii(bytes.fromhex("11 03 06 AE 41 56 52 43 40")), False),
        (True, modbus_ascii(bytes.fromhex("11 06 00 01 00 03")), False),
        (False, modbus_ascii(bytes.fromhex("11 06 00 01 00 03")), True),  # a digit changed
        (True, modbus_ascii(bytes.fromhex("11 03 00 64 00 01")), False),
        (False, modbus_ascii(bytes.fromhex("11 83 02")), False),
        (True, modbus_ascii(bytes.fromhex("11 10 00 01 00 02 04 00 0A 01 02")), False),
        (False, modbus_ascii(bytes.fromhex("11 10 00 01 00 02")), False),
    ]


def iec101_exchange(size):
    """An unbalanced master polling station 3 (two-byte addresses: 0x0203)."""
    station = 3 if size == 1 else 0x0203
    fixed = lambda control: ft12_fixed(control, station, size)  # noqa: E731
    variable = lambda control, asdu: ft12_variable(control, station, asdu, size)  # noqa: E731
    # Type, qualifier, cause, common address 1, IOA (two bytes), then the object's elements.
    interrogation = bytes.fromhex("64 01 06 01 00 00 14")
    confirmation = bytes.fromhex("64 01 07 01 00 00 14")
    single_point = bytes.fromhex("01 01 14 01 64 00 01")
    return [
        (True, fixed(0x49), False),            # Request Link Status
        (False, fixed(0x0B), False),           # Link Status
        (True, fixed(0x40), False),            # Reset Remote Link
        (False, fixed(0x00), False),           # ACK
        (True, variable(0x73, interrogation), False),
        (False, b"\xE5", False),
        (True, fixed(0x7A), False),            # Request Class 1 Data, FCB 1
        (False, variable(0x28, confirmation), False),
        (True, fixed(0x5A), False),            # Request Class 1 Data, FCB 0
        (False, variable(0x08, single_point), True),
        (True, fixed(0x5A), False),            # repeated: the answer was damaged
        (False, variable(0x08, single_point), False),
        (True, fixed(0x5B), False),            # Request Class 2 Data
        (False, fixed(0x09), False),           # NACK, no data
    ]


def iec103_exchange():
    """A master polling protection relay 5."""
    fixed = lambda control: ft12_fixed(control, 5, 1)  # noqa: E731
    variable = lambda control, asdu: ft12_variable(control, 5, asdu, 1)  # noqa: E731
    # Type, qualifier, cause, common address 5, function type, information number, then the
    # object's elements.
    interrogation = bytes.fromhex("07 81 09 05 FF 00 2A")            # scan number 42
    message = bytes.fromhex("01 81 01 05 A0 10 02 10 27 0C 0A 00")  # DPI 2, time, SIN 0
    termination = bytes.fromhex("08 81 0A 05 FF 00 2A")
    return [
        (True, fixed(0x40), False),            # Reset Remote Link (the communication unit)
        (False, fixed(0x20), False),           # ACK, ACD: class 1 data waits
        (True, variable(0x73, interrogation), False),
        (False, b"\xE5", False),
        (True, fixed(0x5A), False),            # Request Class 1 Data, FCB 0
        (False, variable(0x28, message), True),
        (True, fixed(0x5A), False),            # repeated
        (False, variable(0x28, message), False),
        (True, fixed(0x7A), False),            # FCB 1
        (False, variable(0x08, termination), False),
        (True, fixed(0x5B), False),            # Request Class 2 Data
        (False, fixed(0x09), False),
    ]


def mstp_exchange():
    """Station 1 (the first tap) and station 3 pass the token and read a property of each
    other."""
    read_property = bytes.fromhex("01 04 00 05 01 0C 0C 02 00 00 01 19 55")
    complex_ack = bytes.fromhex("01 00 30 01 0C 0C 02 00 00 01 19 55 3E 44 42 28 00 00 3F")
    return [
        (True, mstp(1, 3, 1), False),                   # Poll For Master
        (False, mstp(2, 1, 3), False),                  # Reply To Poll For Master
        (True, mstp(0, 3, 1), False),                   # Token
        (False, mstp(5, 1, 3, read_property), True),    # Data Expecting Reply, damaged
        (False, mstp(5, 1, 3, read_property), False),   # again
        (True, mstp(6, 3, 1, complex_ack), False),      # Data Not Expecting Reply
        (False, mstp(0, 1, 3), False),                  # Token
        (True, mstp(5, 3, 1, read_property), False),
        (False, mstp(7, 1, 3), False),                  # Reply Postponed
        (True, mstp(3, 3, 1, b"\x01\x02"), False),      # Test Request
        (False, mstp(4, 1, 3, b"\x01\x02"), False),     # Test Response
    ]


def slip_exchange():
    return [
        (True, slip(bytes.fromhex("01 C0 02")), False),
        (False, slip(bytes.fromhex("DB 10")), False),
        (True, slip(bytes.fromhex("05")), False),
        (False, slip(bytes.fromhex("11 22")), True),  # its 22 comes as 23
    ]


EXCHANGES = {
    "dnp3": dnp3_exchange,
    "modbus-ascii": modbus_ascii_exchange,
    "iec101": lambda: iec101_exchange(1),
    "iec101-2": lambda: iec101_exchange(2),
    "iec103": iec103_exchange,
    "slip": slip_exchange,
    "mstp": mstp_exchange,
}


def damage(protocol, frame):
    frame = bytearray(frame)
    if protocol.startswith("iec"):
        frame[-5] ^= 0x01  # a byte of the ASDU
    elif protocol == "slip":
        frame[2] ^= 0x01
    elif protocol == "mstp":
        frame[8 + 12] ^= 0x01  # the data's last byte
    elif protocol == "dnp3":
        frame[10 + 16 + 2] ^= 0x01  # the second data block's first byte
    else:
        frame[5] = ord("7") if frame[5] != ord("7") else ord("8")  # a digit of the data
    return bytes(frame)


def main():
    protocol = sys.argv[1]
    baud = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "--baud" else 9600
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1})
    master, outstation = Pty(), Pty()
    print("tap1", master.path)
    print("tap2", outstation.path)
    print("ready", flush=True)
    signal.sigwait({signal.SIGUSR1})
    character = 10.0 / baud
    exchange = EXCHANGES[protocol]()
    for from_master, frame, damaged in exchange:
        if damaged:
            frame = damage(protocol, frame)
        time.sleep(0.02 + len(frame) * character)  # the turnaround, and the frame on the line
        (master if from_master else outstation).write(frame)
    deadline = time.monotonic() + 10.0
    while time.monotonic() < deadline and (master.queued() or outstation.queued()):
        time.sleep(0.01)
    print("done", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
