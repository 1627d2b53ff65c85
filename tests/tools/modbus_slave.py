#!/usr/bin/env python3
"""A Modbus RTU slave for process tests: Debian's libmodbus answers the requests (through ctypes),
this script only sets up its tables and loops.

    modbus_slave.py DEVICE UNIT

Holding registers 0..9: 0x1234 0xABCD 0x0007 0 0 0 0 0 0 0; input registers 0..3: 0x0102 0x0304
0x0506 0x0708; coils 0..15: 1 at 0, 2, 5 and 9. Anything outside those tables is answered with
exception 2 (Illegal Data Address) by libmodbus. Prints "ready" once the device is open and ends on
SIGTERM or SIGINT.
"""

import ctypes
import ctypes.util
import signal
import sys


class Mapping(ctypes.Structure):
    _fields_ = [
        ("nb_bits", ctypes.c_int),
        ("start_bits", ctypes.c_int),
        ("nb_input_bits", ctypes.c_int),
        ("start_input_bits", ctypes.c_int),
        ("nb_input_registers", ctypes.c_int),
        ("start_input_registers", ctypes.c_int),
        ("nb_registers", ctypes.c_int),
        ("start_registers", ctypes.c_int),
        ("tab_bits", ctypes.POINTER(ctypes.c_uint8)),
        ("tab_input_bits", ctypes.POINTER(ctypes.c_uint8)),
        ("tab_input_registers", ctypes.POINTER(ctypes.c_uint16)),
        ("tab_registers", ctypes.POINTER(ctypes.c_uint16)),
    ]


def load():
    for name in ("libmodbus.so.5", ctypes.util.find_library("modbus")):
        if name:
            try:
                return ctypes.CDLL(name, use_errno=True)
            except OSError:
                pass
    sys.stderr.write("modbus_slave: libmodbus is not installed\n")
    sys.exit(3)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: modbus_slave.py DEVICE UNIT\n")
        return 2
    device, unit = sys.argv[1], int(sys.argv[2])
    lib = load()
    lib.modbus_new_rtu.restype = ctypes.c_void_p
    lib.modbus_new_rtu.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_char, ctypes.c_int,
                                   ctypes.c_int]
    lib.modbus_set_slave.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.modbus_connect.argtypes = [ctypes.c_void_p]
    lib.modbus_receive.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_uint8)]
    lib.modbus_reply.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_uint8), ctypes.c_int,
                                 ctypes.POINTER(Mapping)]
    lib.modbus_mapping_new_start_address.restype = ctypes.POINTER(Mapping)
    lib.modbus_mapping_new_start_address.argtypes = [ctypes.c_uint] * 8
    lib.modbus_strerror.restype = ctypes.c_char_p
    lib.modbus_strerror.argtypes = [ctypes.c_int]

    ctx = lib.modbus_new_rtu(device.encode(), 19200, b"E", 8, 1)
    if not ctx:
        sys.stderr.write("modbus_slave: modbus_new_rtu failed\n")
        return 1
    lib.modbus_set_slave(ctx, unit)
    # coils 0..15, no discrete inputs, holding registers 0..9, input registers 0..3
    mapping = lib.modbus_mapping_new_start_address(0, 16, 0, 0, 0, 10, 0, 4)
    for coil in (0, 2, 5, 9):
        mapping.contents.tab_bits[coil] = 1
    for i, value in enumerate((0x1234, 0xABCD, 0x0007)):
        mapping.contents.tab_registers[i] = value
    for i, value in enumerate((0x0102, 0x0304, 0x0506, 0x0708)):
        mapping.contents.tab_input_registers[i] = value
    if lib.modbus_connect(ctx) != 0:
        error = ctypes.get_errno()
        sys.stderr.write("modbus_slave: cannot open %s: %s\n"
                         % (device, lib.modbus_strerror(error).decode()))
        return 1

    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(True))
    signal.signal(signal.SIGINT, lambda *_: stop.append(True))
    print("ready", flush=True)
    request = (ctypes.c_uint8 * 256)()
    while not stop:
        length = lib.modbus_receive(ctx, request)
        if length > 0:
            lib.modbus_reply(ctx, request, length, mapping)
        # 0: a request to another unit; -1: a broken request or an interrupted wait
    return 0


if __name__ == "__main__":
    sys.exit(main())
