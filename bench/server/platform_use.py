#!/usr/bin/env python3
"""What use costs the zept-server program with its platform beside it, on 127.0.0.1 only.

    bench/server/platform_use.py [path/to/zept-server] [--journal-lines N] [--only a,b]
                                 [--port N] [--platform-port N] [--platform-site-port N]

Each figure comes from a server of its own, started for it:
  pictures   six 19 MB picture posts of a bound reader, then 32 avatar requests to the platform
             from 8 clients at once: the requests' median and longest time, the server's
             resident and peak memory (MB) at the end
  log        5,000 POSTs of 20 KB to each server: the growth of its resident memory (MB)
  state      200 registered accounts, and one with a 15 MB address when the server takes it:
             the size of state.json and the median time of a sign-in with its token exchange
  signins    40 sign-ins of registered accounts (their passwords hashed) from 8 clients at once:
             the time they take in all (the hashing is outside the platform's lock or not)
  journal    a journal of N writes (posts, comments, likes, favourites; 200,000 make 148 MB):
             the time until the server prints its port
  posts      200 text posts of a bound reader, one after another: the median time of a post
             (each is on disk, synced, before it is answered)
The server defaults to this tree's build; give another build's program to compare.  It listens
on ports the system picks, or on those --port (the content server), --platform-port (the
platform's API) and --platform-site-port (its mobile site) name; each figure's server takes them
in turn.
"""
import http.client
import json
import os
import shutil
import signal
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVER = os.path.join(ROOT, "build/default/server/zept-server")
CLIENT, SECRET = "2718093456", "5e1f0a9c3b7d2468ace013579bdf2468"
REDIRECT = "http://www.zept.example/callback.aspx"
READER = "3100000001"
# The ports the servers listen on (0: one the system picks), as the arguments name them
# (take_ports).
PORTS = {"--port": 0, "--platform-port": 0, "--platform-site-port": 0}


class Server:
    def __init__(self, program, home, platform=True):
        args = [program, "--port", str(PORTS["--port"]), "--home", os.path.join(home, "content"),
                "--clients", os.path.join(home, "clients.json")]
        if platform:
            args += ["--platform", os.path.join(home, "platform"),
                     "--platform-port", str(PORTS["--platform-port"]),
                     "--platform-site-port", str(PORTS["--platform-site-port"])]
        self.started = time.monotonic()
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True)
        self.said = {}
        wanted = ("port", "platform port", "platform site port", "platform authority",
                  "platform account") if platform else ("port",)
        while not all(w in self.said for w in wanted):
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("the server ended")
            for w in sorted(wanted, key=len, reverse=True):
                if line.startswith(w + " "):
                    self.said[w] = line[len(w) + 1:].strip()
                    break
        self.ready = time.monotonic() - self.started
        self.port = int(self.said["port"])
        if platform:
            self.api = int(self.said["platform port"])
            self.site = int(self.said["platform site port"])
            self.context = ssl.create_default_context(cafile=self.said["platform authority"])
        threading.Thread(target=self.process.stdout.read, daemon=True).start()

    def memory(self):
        fields = {}
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        return int(fields["VmRSS"].split()[0]) / 1024, int(fields["VmHWM"].split()[0]) / 1024

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=60)


def request(connection, method, path, body=None, headers=None):
    headers = dict(headers or {})
    if isinstance(body, dict):
        body = urllib.parse.urlencode(body)
        headers["Content-Type"] = "application/x-www-form-urlencoded"
    connection.request(method, path, body=body, headers=headers)
    reply = connection.getresponse()
    return reply.status, reply.getheader("Location"), reply.read()


def content(server):
    return http.client.HTTPConnection("127.0.0.1", server.port, timeout=120)


def api(server):
    return http.client.HTTPSConnection("127.0.0.1", server.api, context=server.context,
                                       timeout=120)


def bound_client(server):
    c = content(server)
    key = json.loads(request(c, "POST", "/Accounts/Register.aspx?std=2.0", {"model": "probe"})[2])
    key = key["ResultObj"]
    # A token of the reader's own: a server whose platform checks bindings takes no other.
    token = sign_in(server, "reader@zept.example", "reader-pass")[1] or "t"
    request(c, "POST", "/Accounts/Bind.aspx?std=2.0&keys=" + key, {"uid": READER, "token": token})
    return c, key


def sign_in(server, login, password):
    c = api(server)
    status, location, _ = request(c, "POST", "/oauth2/authorize", {
        "client_id": CLIENT, "redirect_uri": REDIRECT, "userId": login, "passwd": password})
    if status != 302:
        return None, None
    code = location.split("code=", 1)[1]
    query = urllib.parse.urlencode({"client_id": CLIENT, "client_secret": SECRET,
                                    "grant_type": "authorization_code", "redirect_uri": REDIRECT,
                                    "code": code})
    status, _, body = request(c, "POST", "/oauth2/access_token?" + query)
    return status, json.loads(body).get("access_token") if status == 200 else None


def pictures(program, work):
    server = Server(program, work)
    c, key = bound_client(server)
    boundary = "probeboundary"
    # A real photo (the server's own, as it takes no upload that is not a picture), made large
    # by bytes after its end.
    photo = request(c, "GET", "/pic/large/probe.jpg")[2]
    picture = photo + os.urandom(19 * 1024 * 1024 - len(photo))
    for i in range(6):
        body = (("--%s\r\nContent-Disposition: form-data; name=\"content\"\r\n\r\n图%d\r\n"
                 "--%s\r\nContent-Disposition: form-data; name=\"imgfile\"; filename=\"p.jpg\"\r\n"
                 "Content-Type: image/jpeg\r\n\r\n" % (boundary, i, boundary)).encode()
                + picture + ("\r\n--%s--\r\n" % boundary).encode())
        status, _, reply = request(c, "POST", "/Operates/StatusesUpload.aspx?std=2.0&keys=" + key,
                                   body, {"Content-Type": "multipart/form-data; boundary=" +
                                          boundary})
        assert status == 200 and b'"ResultBoolean":true' in reply, reply[:200]
    times = []
    lock = threading.Lock()

    def fetch():
        connection = api(server)
        for _ in range(4):
            start = time.monotonic()
            status, _, _ = request(connection, "GET", "/avatar/%s.png" % READER)
            with lock:
                times.append(time.monotonic() - start)

    threads = [threading.Thread(target=fetch) for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    rss, peak = server.memory()
    server.stop()
    print("pictures: 32 avatar requests after six 19 MB picture posts: median %.3f s, longest "
          "%.3f s; server %.0f MB resident, %.0f MB peak" %
          (statistics.median(times), max(times), rss, peak))


def log(program, work):
    server = Server(program, work)
    c, key = bound_client(server)
    a = api(server)
    filler = "x" * (20 * 1024)
    before, _ = server.memory()
    for i in range(5000):
        request(a, "POST", "/2/remind/set_count.json", {"access_token": "none", "type": filler})
    after_platform, _ = server.memory()
    c = content(server)  # the first one has long been idle
    for i in range(5000):
        request(c, "POST", "/AppUpdate.aspx?std=2.0&keys=" + key, {"note": filler})
    after_content, _ = server.memory()
    server.stop()
    print("log: 5,000 POSTs of 20 KB: platform +%.0f MB, content server +%.0f MB resident" %
          (after_platform - before, after_content - after_platform))


def state(program, work):
    server = Server(program, work)
    site = http.client.HTTPConnection("127.0.0.1", server.site, timeout=300)
    for i in range(200):
        request(site, "POST", "/prog/wapsite/sso/register.php",
                {"email": "reader%d@probe.example" % i, "password": "secret-%d" % i})
    big = "a" * (15 * 1024 * 1024) + "@probe.example"
    status, _, page = request(site, "POST", "/prog/wapsite/sso/register.php",
                              {"email": big, "password": "secret-1"})
    taken = "注册成功".encode() in page
    times = []
    for i in range(20):
        start = time.monotonic()
        assert sign_in(server, "reader@zept.example", "reader-pass")[0] == 200
        times.append(time.monotonic() - start)
    size = os.path.getsize(os.path.join(work, "platform", "state.json"))
    server.stop()
    print("state: 200 accounts%s: state.json %.1f MB, a sign-in with its token exchange %.3f s "
          "(median of 20)" % (" and one of a 15 MB address" if taken else
                              " (the 15 MB address refused)", size / 1e6,
                              statistics.median(times)))


def signins(program, work):
    server = Server(program, work)
    site = http.client.HTTPConnection("127.0.0.1", server.site, timeout=300)
    for i in range(8):
        request(site, "POST", "/prog/wapsite/sso/register.php",
                {"email": "hashed%d@probe.example" % i, "password": "secret-%d" % i})
    failures = []

    def reader(i):
        for _ in range(5):
            if sign_in(server, "hashed%d@probe.example" % i, "secret-%d" % i)[0] != 200:
                failures.append(i)

    start = time.monotonic()
    threads = [threading.Thread(target=reader, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    took = time.monotonic() - start
    server.stop()
    print("signins: 40 sign-ins of registered accounts from 8 clients: %.2f s in all%s" %
          (took, " (%d failed)" % len(failures) if failures else ""))


def journal(program, work, lines):
    home = os.path.join(work, "content")
    os.makedirs(home)
    statuses = ["3589120000010087", "3589120000010038"]
    with open(os.path.join(home, "writes.jsonl"), "w") as out:
        for i in range(lines):
            query = [["keys", "ZPROBE"], ["std", "2.0"], ["u_id", "2010000004"]]
            kind = i % 4
            if kind == 0:
                path, form = "/Operates/StatusesUpdate.aspx", [["content", "第%d条 " % i + "x" * 2000]]
            elif kind == 1:
                path, form = "/Operates/StatusesComment.aspx", [["blog_id", statuses[i % 2]],
                                                                ["content", "评论" + "y" * 200]]
            elif kind == 2:
                path, form = "/Operates/Like.aspx", [["blog_id", statuses[i % 2]]]
                query[2][1] = str(2010000004 + i % 50)
            else:
                path, form = "/Operates/FavoritesCreate.aspx", [["blog_id", statuses[i % 2]]]
            out.write(json.dumps({"time": 1371000000 + i, "path": path, "query": query,
                                  "form": form, "files": []}, ensure_ascii=False) + "\n")
    size = os.path.getsize(os.path.join(home, "writes.jsonl"))
    server = Server(program, work, platform=False)
    server.stop()
    print("journal: %d writes (%.0f MB): ready after %.1f s" % (lines, size / 1e6, server.ready))


def posts(program, work):
    server = Server(program, work, platform=False)
    c = content(server)
    key = json.loads(request(c, "POST", "/Accounts/Register.aspx?std=2.0", {"imsi": "9"})[2])
    key = key["ResultObj"]
    request(c, "POST", "/Accounts/Bind.aspx?std=2.0&keys=" + key, {"uid": "2010000004",
                                                                   "token": "t"})
    times = []
    for i in range(200):
        start = time.monotonic()
        status, _, reply = request(c, "POST", "/Operates/StatusesUpdate.aspx?std=2.0&keys=" + key,
                                   {"content": "第%d条" % i})
        times.append(time.monotonic() - start)
        assert status == 200 and b'"ResultBoolean":true' in reply, reply[:200]
    server.stop()
    print("posts: 200 text posts one after another: median %.2f ms a post" %
          (statistics.median(times) * 1000))


def take_option(args, name, default):
    """The value after `name` in the arguments, both taken out of them; `default` without it."""
    if name not in args:
        return default
    i = args.index(name)
    value = args[i + 1]
    del args[i:i + 2]
    return value


def take_ports(args):
    """Takes the ports the arguments name (--port, --platform-port, --platform-site-port) out of
    them for the servers started after; 0 for those they do not name."""
    for name in PORTS:
        value = take_option(args, name, PORTS[name])
        if not str(value).isdigit() or int(value) > 65535:
            sys.exit("%s takes a port number (0 for any): %s" % (name, value))
        PORTS[name] = int(value)


def port_arguments():
    """The port options the servers are started with, to hand on to another run of a script."""
    return [word for name, port in PORTS.items() for word in (name, str(port))]


def run_parts(args, parts, prefix):
    """Runs the (name, run) parts that --only names (all without it), each with the program the
    arguments name (this tree's build without one), the ports they name, and a work folder of its
    own."""
    take_ports(args)
    only = take_option(args, "--only", None)
    only = only.split(",") if only else None
    program = os.path.abspath(args[0]) if args else SERVER
    for name, run in parts:
        if only and name not in only:
            continue
        work = tempfile.mkdtemp(prefix=prefix)
        try:
            run(program, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)


def main():
    args = sys.argv[1:]
    lines = int(take_option(args, "--journal-lines", 200000))
    run_parts(args, (("pictures", pictures), ("log", log), ("state", state), ("signins", signins),
                     ("journal", lambda p, w: journal(p, w, lines)), ("posts", posts)),
              "zept-platform-use-")


if __name__ == "__main__":
    main()
