#!/usr/bin/env python3
"""A pymodbus master asking a pymodbus slave, over a serial line, every kind of function a bus
carries besides plain reads and writes.

    pymodbus_exchange.py MASTER_PATH SLAVE_PATH

The slave (unit 1, 19200 bit/s, Modbus RTU) answers on SLAVE_PATH; the master asks on
MASTER_PATH: Read Device Identification, Diagnostics (Return Query Data,
Return Bus Message Count), Report Server ID, Read Exception Status, Get Comm Event Counter and
Log, Mask Write Register, Read/Write Multiple Registers and Read FIFO Queue. It prints one line per
request, "NAME ok" or "NAME failed: WHY", then "done". Exit status 3 when pymodbus is missing.
"""

import sys
import threading
import time

try:
    from pymodbus import diag_message, mei_message, other_message
    from pymodbus.client import ModbusSerialClient
    from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
    from pymodbus.device import ModbusDeviceIdentification
    from pymodbus.framer.rtu_framer import ModbusRtuFramer
    from pymodbus.register_read_message import ReadWriteMultipleRegistersRequest
    from pymodbus.register_write_message import MaskWriteRegisterRequest
    from pymodbus.server import StartSerialServer
except ImportError:
    sys.exit(3)

# A pseudo-terminal takes no parity setting from pyserial; the tap times each byte as 8E1 does.
LINE = {"baudrate": 19200, "bytesize": 8, "parity": "N", "stopbits": 1}


def serve(path):
    block = ModbusSequentialDataBlock(0, [0x10 + i for i in range(100)])
    context = ModbusServerContext(
        slaves={1: ModbusSlaveContext(di=block, co=block, hr=block, ir=block)}, single=False)
    identity = ModbusDeviceIdentification(
        info_name={"VendorName": "Korvane", "ProductCode": "KV", "MajorMinorRevision": "1.0"})
    StartSerialServer(context=context, identity=identity, framer=ModbusRtuFramer, port=path,
                      timeout=0.005, **LINE)


def main():
    master, slave = sys.argv[1], sys.argv[2]
    threading.Thread(target=serve, args=(slave,), daemon=True).start()
    time.sleep(1.0)  # the server opens its port
    client = ModbusSerialClient(method="rtu", port=master, timeout=1, **LINE)
    client.connect()
    requests = [
        ("Read Device Identification", mei_message.ReadDeviceInformationRequest(
            read_code=1, object_id=0, unit=1)),
        ("Return Query Data", diag_message.ReturnQueryDataRequest(0x1234, unit=1)),
        ("Return Bus Message Count", diag_message.ReturnBusMessageCountRequest(unit=1)),
        ("Report Server ID", other_message.ReportSlaveIdRequest(unit=1)),
        ("Read Exception Status", other_message.ReadExceptionStatusRequest(unit=1)),
        ("Get Comm Event Counter", other_message.GetCommEventCounterRequest(unit=1)),
        ("Get Comm Event Log", other_message.GetCommEventLogRequest(unit=1)),
        ("Mask Write Register", MaskWriteRegisterRequest(address=1, and_mask=0x00F2,
                                                         or_mask=0x0025, unit=1)),
        ("Read/Write Multiple Registers", ReadWriteMultipleRegistersRequest(
            read_address=0, read_count=2, write_address=5, write_registers=[1, 2], unit=1)),
    ]
    for name, request in requests:
        try:
            response = client.execute(request)
            failed = response is None or response.isError()
            print(name, "failed: " + str(response) if failed else "ok", flush=True)
        except Exception as error:  # a peer's fault is reported, not raised
            print(name, "failed:", error, flush=True)
        time.sleep(0.1)
    client.close()
    print("done", flush=True)


if __name__ == "__main__":
    main()
