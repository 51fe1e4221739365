#!/usr/bin/python3
"""An RFC 2217 server for the tests: the PortManager of python3-serial in
front of a scripted port. Prints the port it listens on, accepts one client
and then obeys one command per line on standard input:

  state          print the port settings, the lines and the bytes received
  send HEX       send these bytes to the client
  lines K=V ...  set cts, dsr, cd or ri to 0 or 1 and notify the client
  close          close the connection
  quit           end
"""
import socket
import sys
import threading

import serial
import serial.rfc2217


class ScriptedPort:
    """The attributes and methods PortManager uses of a serial port."""

    def __init__(self):
        self.baudrate = 9600
        self.bytesize = 7
        self.parity = serial.PARITY_EVEN
        self.stopbits = serial.STOPBITS_TWO
        self.xonxoff = False
        self.rtscts = False
        self.dtr = False
        self.rts = False
        self.break_condition = False
        self.cts = True
        self.dsr = True
        self.ri = False
        self.cd = True

    def reset_input_buffer(self):
        pass

    def reset_output_buffer(self):
        pass


class Connection:
    def __init__(self, sock):
        self.sock = sock
        self.lock = threading.Lock()

    def write(self, data):
        with self.lock:
            self.sock.sendall(data)


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    listener.settimeout(30)
    sock, _ = listener.accept()
    port = ScriptedPort()
    conn = Connection(sock)
    manager = serial.rfc2217.PortManager(port, conn)
    received = bytearray()
    lock = threading.Lock()

    def reader():
        while True:
            try:
                data = sock.recv(4096)
            except OSError:
                return
            if not data:
                return
            with lock:
                received.extend(b"".join(manager.filter(data)))

    threading.Thread(target=reader, daemon=True).start()
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "state":
            with lock:
                print(
                    "baud=%d size=%d parity=%s stop=%s dtr=%d rts=%d data=%s"
                    % (port.baudrate, port.bytesize, port.parity, port.stopbits,
                       port.dtr, port.rts, received.hex()),
                    flush=True)
        elif words[0] == "send":
            conn.write(b"".join(manager.escape(bytes.fromhex(words[1]))))
            print("ok", flush=True)
        elif words[0] == "lines":
            for pair in words[1:]:
                key, value = pair.split("=")
                setattr(port, key, value == "1")
            manager.check_modem_lines()
            print("ok", flush=True)
        elif words[0] == "close":
            sock.shutdown(socket.SHUT_RDWR)
            sock.close()
            print("ok", flush=True)
        elif words[0] == "quit":
            break


if __name__ == "__main__":
    main()
