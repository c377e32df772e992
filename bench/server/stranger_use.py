#!/usr/bin/env python3
"""What requests anybody may send cost the zept-server program and its other clients, on
127.0.0.1 only.

    bench/server/stranger_use.py [path/to/zept-server] [--only a,b] [--codes N]
                                 [--stranger-networks N] [--spread-networks N]
                                 [--port N] [--platform-port N] [--platform-site-port N]

Each figure comes from a server of its own (the platform beside it), started for it.  Memory is
the server's resident size before (VmRSS), its peak (VmHWM) and its resident size a few seconds
after, in MB.
  registrations  100,000 client registrations with the app's thirteen fields, from 8 clients:
                 how many were taken, the memory, the size of the clients' files
  codes          1,000,000 sign-ins of the demo reader whose codes are never exchanged, from 8
                 clients (--codes N for another number): how many were answered, the memory
  bodies         64 multipart bodies of 200,000 one-byte parts (12.4 MB each) sent at once:
                 their answers, how much of each was sent before its answer came, the memory
  search         a bound reader's post timed alone (the median of 20), then while 20 clients
                 search back to back with a keyword of 1 KB, then of 5 MB (a form field), then
                 while 3 clients search with the app's fallback key and a 5 MB keyword: the
                 post's median and longest time, and their ratio to the quiet median; beside
                 each, the same clients sending the same bytes to a cheap read (the service's
                 message), which shows what the machine's cores cost the post apart from any
                 lock
  door           strangers with 11 addresses in each of N /24 networks (127.0.1.0/24 ...;
                 --stranger-networks, 1) register as fast as they are let, then every 0.25 s
                 from each address, client keys and platform accounts alike; a new reader of
                 another network (127.0.200.1) asks once a second, 45 times for a client key and
                 60 times for an account: how many each got, and after how many seconds the
                 reader's first came
  spread         strangers holding 400 /24 networks in two /16s (127.1.0.0/24, 127.2.0.0/24,
                 127.1.1.0/24 ...; --spread-networks N, at most 512) send each request from the
                 next network in turn, from a new address of it each round: as fast as they are
                 let from 8 clients until a whole round is refused, then one request every
                 0.25 s, client keys and platform accounts alike; meanwhile nine new installs, one
                 every 30 s, each of a /16 of its own (127.200.1.1, 127.201.1.1 ...), ask once a
                 second, 30 times at most, as the app does: what the strangers got at first and in
                 all, how many installs got theirs and at which ask, and the memory
The server defaults to this tree's build; give another build's program to compare.  Its ports
are ones the system picks, or those the port options name (the content server, the platform's
API, its mobile site).
"""
import http.client
import os
import select
import socket
import statistics
import sys
import threading
import time
import urllib.parse

from platform_use import CLIENT, READER, REDIRECT, Server, api, bound_client, content, \
    request, run_parts, take_option

FALLBACK_KEY = "K37QWP2M9XD4HB8N5"
WAITED_OUT = 120  # seconds: the probe's connections give up on an answer then
DEVICE = {"imsi": "460001234567890", "mfg": "QX001", "ver": "2.0.1", "imei": "000000",
          "model": "iPhone4,1", "macaddress": "02:00:00:00:00:00",
          "vid": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "osver": "6.1.4", "brand": "Apple",
          "telco": "中国移动", "screensize": "640*960", "timestamp": "2013-06-03 12:00:00",
          "std": "2.0"}


def in_threads(count, work):
    threads = [threading.Thread(target=work, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def memory_line(before, server):
    time.sleep(3)
    after, peak = server.memory()
    return "resident %.0f MB before, peak %.0f MB, %.0f MB after" % (before, peak, after)


def registrations(program, work):
    server = Server(program, work)
    before, _ = server.memory()
    taken = [0] * 8

    def register(i):
        c = content(server)
        for _ in range(100000 // 8):
            status, _, body = request(c, "POST", "/Accounts/Register.aspx?std=2.0", DEVICE)
            taken[i] += status == 200 and b'"ResultBoolean":true' in body

    in_threads(8, register)
    line = memory_line(before, server)
    files = sum(os.path.getsize(os.path.join(work, f)) for f in os.listdir(work)
                if f.startswith("clients.json"))
    server.stop()
    print("registrations: 100,000 sent, %d taken: %s; clients' files %.1f MB" %
          (sum(taken), line, files / 1e6))


def codes(program, work, count):
    server = Server(program, work)
    before, _ = server.memory()
    answered = [0] * 8
    form = {"client_id": CLIENT, "redirect_uri": REDIRECT, "userId": "reader@zept.example",
            "passwd": "reader-pass"}

    def sign_in(i):
        c = api(server)
        for _ in range(count // 8):
            status, location, _ = request(c, "POST", "/oauth2/authorize", form)
            answered[i] += status == 302 and "code=" in (location or "")

    in_threads(8, sign_in)
    line = memory_line(before, server)
    server.stop()
    print("codes: %d sign-ins, %d codes given, none exchanged: %s" % (count, sum(answered), line))


def bodies(program, work):
    server = Server(program, work)
    before, _ = server.memory()
    boundary = "strangerboundary"
    part = ("--%s\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\nx\r\n" % boundary).encode()
    body = part * 200000 + ("--%s--\r\n" % boundary).encode()
    head = ("POST /Operates/StatusesUpload.aspx?std=2.0 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Content-Type: multipart/form-data; boundary=%s\r\nContent-Length: %d\r\n\r\n" %
            (boundary, len(body))).encode()
    request_bytes = memoryview(head + body)
    results = [None] * 64
    start = threading.Barrier(64)

    def send(i):
        start.wait()
        s = socket.create_connection(("127.0.0.1", server.port))
        s.setblocking(False)
        sent, reply, sending = 0, b"", True
        deadline = time.monotonic() + 300
        while b"\r\n" not in reply and time.monotonic() < deadline:
            wanted = [s] if sending and sent < len(request_bytes) else []
            readable, writable, _ = select.select([s], wanted, [], 1)
            if readable:
                try:
                    got = s.recv(65536)
                except OSError:
                    break
                if not got:
                    break
                reply += got
            elif writable:
                try:
                    sent += s.send(request_bytes[sent:sent + 65536])
                except OSError:
                    sending = False  # the server closed its side; its answer may be there
        s.close()
        status = int(reply[9:12]) if reply.startswith(b"HTTP/1.") else 0
        results[i] = (status, (sent - len(head)) / len(body))

    in_threads(64, send)
    line = memory_line(before, server)
    server.stop()
    statuses = {}
    for status, _ in results:
        statuses[status] = statuses.get(status, 0) + 1
    print("bodies: 64 of 200,000 one-byte parts (%.1f MB each): answered %s after %.1f %% of a "
          "body at most: %s" % (len(body) / 1e6,
                                ", ".join("%d %s" % (n, s if s else "without an answer")
                                          for s, n in sorted(statuses.items())),
                                100 * max(r[1] for r in results), line))


def search(program, work):
    server = Server(program, work)
    poster, key = bound_client(server)
    number = [0]

    def post():
        """A post's time; WAITED_OUT when it was not answered within two minutes."""
        nonlocal poster
        number[0] += 1
        started = time.monotonic()
        try:
            status, _, body = request(poster, "POST", "/Operates/StatusesUpdate.aspx?std=2.0&keys="
                                      + key, {"u_id": READER, "content": "第%d条" % number[0]})
        except TimeoutError:
            poster.close()
            poster = content(server)
            return WAITED_OUT
        assert status == 200 and b'"ResultBoolean":true' in body, body[:200]
        return time.monotonic() - started

    post()
    quiet = statistics.median(post() for _ in range(20))
    print("search: a post alone %.2f ms (median of 20)" % (quiet * 1000))

    def beside(clients, path, search_key, form, posts):
        """The times of `posts` posts while the clients send the form back to back."""
        sending = [True]
        sent = [0] * clients

        def sender(i):
            c = content(server)
            while sending[0]:
                request(c, "POST", path + "?std=2.0&keys=" + search_key, form,
                        {"Content-Type": "application/x-www-form-urlencoded"})
                sent[i] += 1

        threads = [threading.Thread(target=sender, args=(i,), daemon=True) for i in range(clients)]
        for t in threads:
            t.start()
        times = []
        try:
            time.sleep(1)
            for _ in range(posts):
                times.append(post())
                time.sleep(0.1)
        finally:
            sending[0] = False
        for t in threads:
            t.join(130)
        return times, sum(sent)

    def ms(t):
        return "more than %d" % (WAITED_OUT * 1000) if t >= WAITED_OUT else "%.2f" % (t * 1000)

    for clients, keyword_size, search_key, posts in ((20, 1024, key, 10),
                                                     (20, 5 << 20, key, 3),
                                                     (3, 5 << 20, FALLBACK_KEY, 3)):
        what = "%d clients%s back to back, a %s field" % (
            clients, " of the fallback key" if search_key == FALLBACK_KEY else "",
            "1 KB" if keyword_size == 1024 else "5 MB")
        for path, field, to in (("/Notice/GetIAD.aspx", "junk", "the service message"),
                                ("/Search/Search.aspx", "keyword", "the search")):
            form = urllib.parse.urlencode({field: "x" * keyword_size})
            times, sent = beside(clients, path, search_key, form, posts)
            print("search: %s, to %s (%d requests): a post %s ms median (%.1f times alone), "
                  "%s ms longest" % (what, to, sent, ms(statistics.median(times)),
                                     statistics.median(times) / quiet, ms(max(times))))
    server.stop()


def door(program, work, networks):
    server = Server(program, work)
    strangers = ["127.0.%d.%d" % (n, h) for n in range(1, networks + 1) for h in range(1, 12)]
    reader = "127.0.200.1"
    asking = [True]
    lock = threading.Lock()
    got = {}

    def count(who, what, taken):
        with lock:
            got[(who, what)] = got.get((who, what), 0) + taken

    def client_key(connection):
        status, _, body = request(connection, "POST", "/Accounts/Register.aspx?std=2.0", DEVICE)
        return status == 200 and b'"ResultBoolean":true' in body

    def account(connection, name):
        status, _, body = request(connection, "POST", "/prog/wapsite/sso/register.php",
                                  {"email": name + "@door.example", "password": "secret-1"})
        return status == 200 and "注册成功".encode() in body

    def connect(what, address):
        port = server.port if what == "keys" else server.site
        return http.client.HTTPConnection("127.0.0.1", port, timeout=120,
                                          source_address=(address, 0))

    def ask(what, connection, n, address):
        return client_key(connection) if what == "keys" else account(connection, "%s-%d" % (
            address, n))

    drained = threading.Barrier(2 * len(strangers) + 1)

    def stranger(address, what):
        c = connect(what, address)
        n = 0
        while ask(what, c, n, address):
            n += 1
            count("strangers", what, 1)
        drained.wait()
        while asking[0]:
            time.sleep(0.25)
            n += 1
            count("strangers", what, ask(what, c, n, address))

    threads = [threading.Thread(target=stranger, args=(a, w)) for a in strangers
               for w in ("keys", "accounts")]
    for t in threads:
        t.start()
    drained.wait()
    first = {}

    def new_reader(what, times):
        c = connect(what, reader)
        for n in range(times):
            started = time.monotonic()
            if ask(what, c, n, reader):
                count("reader", what, 1)
                first.setdefault(what, n + 1)
            time.sleep(max(0.0, 1 - (time.monotonic() - started)))

    readers = [threading.Thread(target=new_reader, args=("keys", 45)),
               threading.Thread(target=new_reader, args=("accounts", 60))]
    for t in readers:
        t.start()
    for t in readers:
        t.join()
    asking[0] = False
    for t in threads:
        t.join()
    server.stop()
    for what, times in (("keys", 45), ("accounts", 60)):
        print("door: %d strangers in %d network%s, %s: strangers got %d; the new reader %d of %d%s"
              % (len(strangers), networks, "" if networks == 1 else "s",
                 "client keys" if what == "keys" else "platform accounts",
                 got.get(("strangers", what), 0), got.get(("reader", what), 0), times,
                 ", the first at its ask %d" % first[what] if what in first else ""))


def register_from(server, what, address, name):
    """Whether a client key (what "keys") or an account (else) came for a request from the
    address, on a connection of its own."""
    port = server.port if what == "keys" else server.site
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=120, source_address=(address, 0))
    try:
        if what == "keys":
            status, _, body = request(c, "POST", "/Accounts/Register.aspx?std=2.0", DEVICE)
            return status == 200 and b'"ResultBoolean":true' in body
        status, _, body = request(c, "POST", "/prog/wapsite/sso/register.php",
                                  {"email": name + "@spread.example", "password": "secret-1"})
        return status == 200 and "注册成功".encode() in body
    finally:
        c.close()


def spread(program, work, networks):
    assert 0 < networks <= 512, "--spread-networks: 1 to 512"
    server = Server(program, work)
    before, _ = server.memory()
    installs, every, asks = 9, 30, 30

    def stranger(n):
        network = n % networks
        return "127.%d.%d.%d" % (1 + network % 2, network // 2, 1 + n // networks % 254)

    def one_kind(what, out):
        lock = threading.Lock()
        state = {"next": 0, "refused": 0, "taken": 0}

        def ask_next():
            with lock:
                n = state["next"]
                state["next"] += 1
            taken = register_from(server, what, stranger(n), "s%d" % n)
            with lock:
                state["taken"] += taken
                state["refused"] = 0 if taken else state["refused"] + 1
                return state["refused"] < networks

        started = time.monotonic()

        def burst(_):
            while ask_next():
                pass

        in_threads(8, burst)
        out["burst"], out["burst time"] = state["taken"], time.monotonic() - started
        served = [None] * installs
        begun = time.monotonic()

        def install(k):
            time.sleep(max(0.0, begun + k * every - time.monotonic()))
            for n in range(asks):
                asked = time.monotonic()
                if register_from(server, what, "127.%d.1.1" % (200 + k), "install%d-%d" % (k, n)):
                    served[k] = n + 1
                    return
                time.sleep(max(0.0, 1 - (time.monotonic() - asked)))

        threads = [threading.Thread(target=install, args=(k,)) for k in range(installs)]
        for t in threads:
            t.start()
        while any(t.is_alive() for t in threads):
            asked = time.monotonic()
            ask_next()
            time.sleep(max(0.0, 0.25 - (time.monotonic() - asked)))
        out["taken"], out["served"] = state["taken"], served

    results = {"keys": {}, "accounts": {}}
    kinds = [threading.Thread(target=one_kind, args=(w, results[w])) for w in results]
    for t in kinds:
        t.start()
    for t in kinds:
        t.join()
    line = memory_line(before, server)
    server.stop()
    for what, out in results.items():
        served = [a for a in out["served"] if a]
        print("spread: strangers of %d /24s in two /16s, %s: %d at first (in %.1f s), %d in all; "
              "new installs served %d of %d%s" %
              (networks, "client keys" if what == "keys" else "platform accounts", out["burst"],
               out["burst time"], out["taken"], len(served), installs,
               " (at asks %s)" % ", ".join(str(a) for a in served) if served else ""))
    print("spread: %s" % line)


def main():
    args = sys.argv[1:]
    count = int(take_option(args, "--codes", 1000000))
    networks = int(take_option(args, "--stranger-networks", 1))
    spread_networks = int(take_option(args, "--spread-networks", 400))
    run_parts(args, (("registrations", registrations), ("codes", lambda p, w: codes(p, w, count)),
                     ("bodies", bodies), ("search", search),
                     ("door", lambda p, w: door(p, w, networks)),
                     ("spread", lambda p, w: spread(p, w, spread_networks))), "zept-stranger-use-")


if __name__ == "__main__":
    main()
