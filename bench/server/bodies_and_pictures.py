#!/usr/bin/env python3
"""What strangers' bodies and made-up pictures cost the content server, asked from outside.

Starts the zept-server program (this tree's build, or the one given) on a free port, anew for
each step, and, over loopback, with no key:
  1. sends 32 multipart bodies at once, each one text part (no file name) of 19 MB, and prints
     their answers and time and the server's resident memory before, at its peak and after;
  2. asks 2,000 large animated pictures of made-up names from four clients and prints the time
     a picture takes and the resident memory before and after;
  3. times a write (a comment of a bound client) alone and beside four clients asking made-up
     animated pictures (medians of 12 each).
Figures in MB and ms.  Usage:

    bench/server/bodies_and_pictures.py [path/to/zept-server]
"""
import json
import os
import select
import socket
import statistics
import subprocess
import sys
import threading
import time
import urllib.parse
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVER = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/default/server/zept-server")


def memory(pid):
    """Resident memory now and at its peak, in MB."""
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0]) / 1024
    return values["VmRSS"], values["VmHWM"]


def send_in_pieces(port, start, fill, end):
    """Sends start, fill bytes of "a" and end; stops once an answer comes.  The answer's status."""
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(start)
    chunk = b"a" * 65536
    left = fill
    answer = b""
    try:
        while left > 0:
            readable, _, _ = select.select([s], [], [], 0)
            if readable:
                break
            piece = chunk[: min(left, len(chunk))]
            s.sendall(piece)
            left -= len(piece)
        if left == 0:
            s.sendall(end)
    except OSError:
        pass
    s.settimeout(60)
    try:
        while b"\r\n" not in answer:
            got = s.recv(4096)
            if not got:
                break
            answer += got
    except OSError:
        pass
    s.close()
    line = answer.split(b"\r\n", 1)[0].split()
    return int(line[1]) if len(line) > 1 else 0


def started(work, count):
    """`count` threads running work(i), started."""
    threads = [threading.Thread(target=work, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    return threads


def joined(threads):
    for t in threads:
        t.join()


def text_part_body(port, size):
    boundary = "strangerboundary"
    first = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"content\"\r\n\r\n").encode()
    end = f"\r\n--{boundary}--\r\n".encode()
    head = (f"POST /Operates/StatusesUpload.aspx?std=2.0 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            f"Content-Type: multipart/form-data; boundary={boundary}\r\n"
            f"Content-Length: {len(first) + size + len(end)}\r\n\r\n").encode()
    return head + first, size, end


def get(base, path):
    start = time.monotonic()
    with urllib.request.urlopen(base + path, timeout=120) as r:
        r.read()
    return (time.monotonic() - start) * 1000


def post(base, path, form):
    data = urllib.parse.urlencode(form).encode()
    start = time.monotonic()
    with urllib.request.urlopen(base + path, data=data, timeout=120) as r:
        body = r.read()
    return (time.monotonic() - start) * 1000, json.loads(body)


def on_a_server(step):
    """Runs step(process, port, base) beside a server of its own."""
    process = subprocess.Popen([SERVER, "--port", "0"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    try:
        port = int(process.stdout.readline().split()[1])
        step(process, port, f"http://127.0.0.1:{port}")
    finally:
        process.terminate()
        process.wait()


def text_parts(process, port, base):
    start, fill, end = text_part_body(port, 19 << 20)
    send_in_pieces(port, start, fill, end)
    before = memory(process.pid)
    statuses = []
    began = time.monotonic()
    joined(started(lambda i: statuses.append(send_in_pieces(port, start, fill, end)), 32))
    after = memory(process.pid)
    print(f"32 bodies of one 19 MB text part: answers {sorted(set(statuses))}, "
          f"{time.monotonic() - began:.1f} s; resident {before[0]:.0f} MB before, "
          f"peak {after[1]:.0f} MB, {after[0]:.0f} MB after")


def made_up_pictures(process, port, base):
    get(base, "/pic/large/warm.gif")
    before = memory(process.pid)
    times = []

    def ask(a):
        for i in range(500):
            times.append(get(base, f"/pic/large/made-up-{a}-{i}.gif"))
    joined(started(ask, 4))
    after = memory(process.pid)
    print(f"2,000 made-up large GIFs from 4 clients: {statistics.median(times):.1f} ms each "
          f"(median); resident {before[0]:.0f} MB before, {after[0]:.0f} MB after "
          f"(+{after[0] - before[0]:.0f} MB)")


def write_beside_drawings(process, port, base):
    _, registered = post(base, "/Accounts/Register.aspx?std=2.0", {"imsi": "1"})
    key = registered["ResultObj"]
    post(base, f"/Accounts/Bind.aspx?keys={key}&std=2.0", {"uid": "2010000004", "token": "t"})

    def writes(n):
        return statistics.median(
            post(base, f"/Operates/StatusesComment.aspx?keys={key}&std=2.0",
                 {"blog_id": "3589120000010087", "content": f"probe {i}"})[0]
            for i in range(n))
    alone = writes(12)
    done = threading.Event()

    def draw(a):
        i = 0
        while not done.is_set():
            get(base, f"/pic/large/beside-{a}-{i}.gif")
            i += 1
    drawers = started(draw, 4)
    time.sleep(0.3)
    beside = writes(12)
    done.set()
    joined(drawers)
    print(f"a write: {alone:.1f} ms alone, {beside:.1f} ms beside four clients asking "
          f"made-up GIFs (medians of 12)")


def main():
    print(f"server: {SERVER}")
    for step in (text_parts, made_up_pictures, write_beside_drawings):
        on_a_server(step)


if __name__ == "__main__":
    main()
