#!/usr/bin/env python3
"""The zept-server program's two servers asking each other while they answer, on 127.0.0.1 only.

    bench/server/side_by_side.py [path/to/zept-server] [--seconds N] [--posts N] [--only a,b]
                                 [--port N] [--platform-port N] [--platform-site-port N]

Each figure comes from a server of its own (the platform beside it), started for it.
  mix        for N seconds (10 by default), all at once: 8 clients binding the platform's reader
             with a made-up token, 3 registering accounts on the mobile site, 4 reading the
             content server's channels, 2 reading the platform's timelines, comments, unread
             counts and profile, 2 bound clients posting, and the posts deleted as they come, half
             through the content server and half through the platform; then one request to each
             of the three ports (content, platform, mobile site) at once.  Per kind: the requests
             answered as they should be, answered otherwise, not answered within 30 s, and the
             longest wait; then whether every port answered.
  timelines  with N posts of the reader's kept (5,000 by default), each commented: the median
             time of the platform's friends_timeline, statuses/show and comments/to_me (each
             reads the content server's record of comments, likes and favourites)
The server defaults to this tree's build; give another build's program to compare.  Its ports
are ones the system picks, or those the port options name (the content server, the platform's
API, its mobile site).
"""
import http.client
import json
import os
import signal
import statistics
import subprocess
import sys
import threading
import time
import urllib.parse

from platform_use import READER, Server, api, content, request, run_parts, sign_in, \
    take_option

WAIT = 30  # seconds: a request not answered by then counts as unanswered


def timed_request(make, method, path, body=None, headers=None):
    """(status, body, seconds) of one request on a connection of its own; status None when no
    answer came."""
    connection = make()
    start = time.monotonic()
    try:
        status, _, reply = request(connection, method, path, body, headers)
    except (OSError, http.client.HTTPException):
        status, reply = None, b""
    finally:
        connection.close()
    return status, reply, time.monotonic() - start


class Tally:
    def __init__(self):
        self.lock = threading.Lock()
        self.answered = self.otherwise = self.unanswered = 0
        self.longest = 0.0

    def count(self, status, right, took):
        with self.lock:
            self.longest = max(self.longest, took)
            if status is None:
                self.unanswered += 1
            elif right:
                self.answered += 1
            else:
                self.otherwise += 1


def end(server):
    """Ends the server: asked to, then killed when it does not within 10 s (a server that stopped
    answering may not stop either).  Whether it ended when asked."""
    server.process.send_signal(signal.SIGTERM)
    try:
        server.process.wait(timeout=10)
        return True
    except subprocess.TimeoutExpired:
        server.process.kill()
        server.process.wait()
        return False


def parsed(reply):
    try:
        value = json.loads(reply)
        return value if isinstance(value, dict) else {}
    except ValueError:
        return {}


def mix(program, work, seconds):
    server = Server(program, work)
    server.context.check_hostname = False

    def plain(port):
        return lambda: http.client.HTTPConnection("127.0.0.1", port, timeout=WAIT)

    def secure():
        return http.client.HTTPSConnection("127.0.0.1", server.api, context=server.context,
                                           timeout=WAIT)

    token = sign_in(server, "reader@zept.example", "reader-pass")[1]
    setup = content(server)

    def registered():
        return json.loads(request(setup, "POST", "/Accounts/Register.aspx?std=2.0",
                                  {"imsi": "9"})[2])["ResultObj"]

    posters = []
    for _ in range(3):
        key = registered()
        request(setup, "POST", "/Accounts/Bind.aspx?std=2.0&keys=" + key,
                {"uid": READER, "token": token})
        posters.append(key)
    binders = [registered() for _ in range(8)]

    tallies = {kind: Tally() for kind in (
        "binding with a made-up token", "platform registration", "content timeline",
        "platform timeline", "post", "delete through the content server",
        "delete through the platform")}
    made = [0]
    posted, posted_lock = [], threading.Lock()
    stop = threading.Event()

    def loop(kind, once):
        def run():
            n = 0
            while not stop.is_set():
                once(tallies[kind], n)
                n += 1
        return threading.Thread(target=run)

    def binder(i):
        def once(tally, n):
            status, reply, took = timed_request(
                plain(server.port), "POST", "/Accounts/Bind.aspx?std=2.0&keys=" + binders[i],
                {"uid": READER, "token": "2.00made-up-%d-%d" % (i, n)})
            tally.count(status, parsed(reply).get("ResultCode") == 21332, took)
        return once

    def registrar(i):
        def once(tally, n):
            status, reply, took = timed_request(
                plain(server.site), "POST", "/prog/wapsite/sso/register.php",
                {"email": "side%d-%d@probe.example" % (i, n), "password": "side-by-side"})
            done = status == 200 and "注册成功".encode() in reply
            with tally.lock:
                made[0] += done
            tally.count(status, done or status == 429, took)
        return once

    def content_reader(i):
        def once(tally, n):
            status, reply, took = timed_request(
                plain(server.port), "GET", "/Channels/Channel.aspx?std=2.0&max_id=0&keys=%s&"
                "channel_id=%s" % (binders[i], "2" if i % 2 else "101"))
            tally.count(status, status == 200 and "statuses" in parsed(reply), took)
        return once

    reads = ("/2/statuses/friends_timeline.json?count=20&", "/2/comments/to_me.json?count=20&",
             "/2/remind/unread_count.json?", "/2/users/show.json?uid=%s&" % READER)

    def platform_reader(i):
        def once(tally, n):
            status, reply, took = timed_request(
                secure, "GET", reads[(i + n) % len(reads)] + "access_token=" + token)
            tally.count(status, status == 200 and "error_code" not in parsed(reply), took)
        return once

    def poster(i):
        def once(tally, n):
            status, reply, took = timed_request(
                plain(server.port), "POST",
                "/Operates/StatusesUpdate.aspx?std=2.0&keys=" + posters[i],
                {"content": "side by side %d-%d" % (i, n)})
            obj = parsed(reply).get("ResultObj")
            post = obj.get("id") if isinstance(obj, dict) else None
            tally.count(status, bool(post), took)
            if post:
                with posted_lock:
                    posted.append(post)
        return once

    def take():
        with posted_lock:
            return posted.pop(0) if posted else None

    def content_delete(tally, n):
        post = take()
        if post is None:
            time.sleep(0.02)
            return
        status, reply, took = timed_request(
            plain(server.port), "POST",
            "/Operates/StatusesDestroy.aspx?std=2.0&keys=" + posters[2], {"blog_id": post})
        tally.count(status, parsed(reply).get("ResultBoolean") is True, took)

    def platform_delete(tally, n):
        post = take()
        if post is None:
            time.sleep(0.02)
            return
        status, reply, took = timed_request(secure, "POST", "/2/statuses/destroy.json",
                                            {"id": post, "access_token": token})
        tally.count(status, parsed(reply).get("id") == post, took)

    workers = ([loop("binding with a made-up token", binder(i)) for i in range(8)] +
               [loop("platform registration", registrar(i)) for i in range(3)] +
               [loop("content timeline", content_reader(i)) for i in range(4)] +
               [loop("platform timeline", platform_reader(i)) for i in range(2)] +
               [loop("post", poster(i)) for i in range(2)] +
               [loop("delete through the content server", content_delete),
                loop("delete through the platform", platform_delete)])
    for w in workers:
        w.start()
    time.sleep(seconds)
    stop.set()
    for w in workers:
        w.join()

    probes = {"content": (plain(server.port), "/lookup?id=586471234"),
              "platform": (secure, "/2/users/show.json?uid=%s&access_token=%s" % (READER, token)),
              "mobile site": (plain(server.site), "/prog/wapsite/sso/register.php?backURL=x")}
    answers = {}

    def probe(name):
        make, path = probes[name]
        answers[name] = timed_request(make, "GET", path)

    threads = [threading.Thread(target=probe, args=(name,)) for name in probes]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    ended = end(server)

    total, longest = 0, 0.0
    for kind, t in tallies.items():
        print("mix: %-34s %6d answered, %d otherwise, %d unanswered, longest wait %.3f s" %
              (kind, t.answered, t.otherwise, t.unanswered, t.longest))
        total += t.answered
        longest = max(longest, t.longest)
    print("mix: %d s side by side: %d requests answered (%d accounts registered), the longest "
          "wait %.3f s" % (seconds, total, made[0], longest))
    print("mix: then at once: " + ", ".join(
        "%s %s in %.3f s" % (name, status if status else "no answer", took)
        for name, (status, _, took) in answers.items()))
    if not ended:
        print("mix: the server did not end when asked: killed")


def timelines(program, work, posts):
    home = os.path.join(work, "content")
    os.makedirs(home)
    with open(os.path.join(home, "writes.jsonl"), "w") as out:
        for i in range(posts):
            query = [["keys", "ZPROBE"], ["std", "2.0"], ["u_id", READER]]
            out.write(json.dumps({"time": 1371000000 + 2 * i, "path": "/Operates/StatusesUpdate.aspx",
                                  "query": query, "form": [["content", "第%d条" % i]],
                                  "files": []}, ensure_ascii=False) + "\n")
    server = Server(program, work)
    token = sign_in(server, "reader@zept.example", "reader-pass")[1]
    a = api(server)
    status, _, reply = request(a, "GET", "/2/statuses/user_timeline.json?count=1&access_token=" +
                               token)
    newest = json.loads(reply)["statuses"][0]["id"]
    # Another reader comments on the newest, so that the reader's comments list one.
    c = content(server)
    key = json.loads(request(c, "POST", "/Accounts/Register.aspx?std=2.0", {"imsi": "9"})[2])
    key = key["ResultObj"]
    request(c, "POST", "/Accounts/Bind.aspx?std=2.0&keys=" + key,
            {"uid": "3100000002", "token": sign_in(server, "editor@zept.example",
                                                    "editor-pass")[1]})
    request(c, "POST", "/Operates/StatusesComment.aspx?std=2.0&keys=" + key,
            {"blog_id": newest, "content": "评"})
    figures = []
    for name, path in (("friends_timeline", "/2/statuses/friends_timeline.json?count=20&"),
                       ("statuses/show", "/2/statuses/show.json?id=%s&" % newest),
                       ("comments/to_me", "/2/comments/to_me.json?count=20&")):
        times = []
        for _ in range(50):
            start = time.monotonic()
            status, _, reply = request(a, "GET", path + "access_token=" + token)
            times.append(time.monotonic() - start)
            assert status == 200, reply[:200]
        figures.append("%s %.2f ms" % (name, statistics.median(times) * 1000))
    server.stop()
    print("timelines: %d posts kept: median of 50: %s" % (posts, ", ".join(figures)))


def main():
    args = sys.argv[1:]
    seconds = int(take_option(args, "--seconds", 10))
    posts = int(take_option(args, "--posts", 5000))
    run_parts(args, (("mix", lambda p, w: mix(p, w, seconds)),
                     ("timelines", lambda p, w: timelines(p, w, posts))), "zept-side-by-side-")


if __name__ == "__main__":
    main()
