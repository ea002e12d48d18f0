#!/usr/bin/python3
# pyserial's RFC 2217 server (serial.rfc2217.PortManager) in front of a serial device on
# 127.0.0.1, one client at a time: the tests' second device server beside ser2net.
# Usage: rfc2217_server.py TCPPORT DEVICE
import socket
import sys
import threading

import serial
import serial.rfc2217


class PtyLine(serial.Serial):
    """A pty has no modem lines (their ioctls fail): they read as off, as on a line without
    them, for the modem state PortManager reports."""

    cts = dsr = ri = cd = property(lambda self: False)


class Client:
    """The connection as PortManager writes to it: whole writes, one at a time."""

    def __init__(self, sock):
        self.sock = sock
        self.lock = threading.Lock()

    def write(self, data):
        with self.lock:
            self.sock.sendall(data)


def serve(client, line):
    manager = serial.rfc2217.PortManager(line, client)
    alive = threading.Event()
    alive.set()

    def device_to_client():
        while alive.is_set():
            data = line.read(line.in_waiting or 1)
            if data:
                try:
                    client.write(b"".join(manager.escape(data)))
                except OSError:
                    return

    reader = threading.Thread(target=device_to_client, daemon=True)
    reader.start()
    try:
        while data := client.sock.recv(4096):
            line.write(b"".join(manager.filter(data)))
    except OSError:
        pass
    alive.clear()
    reader.join()


def main():
    port, device = int(sys.argv[1]), sys.argv[2]
    line = PtyLine(device, 19200, timeout=0.05)
    listener = socket.create_server(("127.0.0.1", port))
    while True:
        sock, _ = listener.accept()
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        with sock:
            serve(Client(sock), line)


if __name__ == "__main__":
    main()
