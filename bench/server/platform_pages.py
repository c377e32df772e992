#!/usr/bin/env python3
"""What long platform pages cost the others, on 127.0.0.1 only.

    bench/server/platform_pages.py [path/to/zept-server] [--statuses N] [--readers N]
                                   [--count N] [--rounds N] [--pages a,b] [--max-id N]
                                   [--port N] [--platform-port N] [--platform-site-port N]

A server with its platform beside it starts over a journal of N posts (12,000) of one account,
which the platform publishes on that account's timeline; each names the demo reader ("@..."),
whom the reader's token belongs to, and the reader follows that account.  So every page below
has N statuses to choose from:
  user_timeline     the account's timeline, its first page of C statuses (100)
  mentions          the reader's mentions, the first page of C
  unread_count      the reader's unread counters (its mentions counted among them)
  friends_timeline  the timeline of the accounts the reader follows, the first page of C
--max-id asks for the friends timeline's page from that id on (1: below every status, so that
the page is empty and finding where it begins is all it costs).
For each page (all of them, or those --pages names) R readers (8) ask for it back to back, in
rounds (20): in each, a bound reader's text post is timed twice and a sign-in with its token
exchange once while the readers wait, and the same while they read.  The two sides take turns
so that the machine's other load weighs on both alike.  It prints the median and longest of
each, a page's median time, and the ratio of the post's and the sign-in's median beside the
readers to alone.  The aim is at most 3 times alone: it exits 1 when a ratio is over it.
The server defaults to this tree's build; give another build's program to compare.  Its ports
are ones the system picks, or those the port options name (the content server, the platform's
API, its mobile site).
"""
import http.client
import json
import multiprocessing
import os
import shutil
import ssl
import statistics
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from platform_use import READER, Server, SERVER, api, content, request, sign_in, take_option, \
    take_ports  # noqa: E402

AUTHOR = "2010000004"  # an author of the content server's demo, a platform account too
READER_NAME = "阅读者小周"  # the demo reader's screen name on the platform
AIM = 3.0
PAGES = ("user_timeline", "mentions", "unread_count", "friends_timeline")


def write_journal(home, statuses):
    os.makedirs(home)
    with open(os.path.join(home, "writes.jsonl"), "w") as out:
        for i in range(statuses):
            query = [["keys", "ZPROBE"], ["std", "2.0"], ["u_id", AUTHOR]]
            form = [["content", "第%d条 页面探针 @%s" % (i, READER_NAME)]]
            out.write(json.dumps({"time": 1371000000 + i, "path": "/Operates/StatusesUpdate.aspx",
                                  "query": query, "bound": AUTHOR, "form": form, "files": []},
                                 ensure_ascii=False) + "\n")


def timed(samples, run):
    times = []
    for _ in range(samples):
        start = time.monotonic()
        run()
        times.append(time.monotonic() - start)
    return times


def main():
    args = sys.argv[1:]
    take_ports(args)
    statuses = int(take_option(args, "--statuses", 12000))
    readers = int(take_option(args, "--readers", 8))
    count = int(take_option(args, "--count", 100))
    rounds = int(take_option(args, "--rounds", 20))
    pages = take_option(args, "--pages", ",".join(PAGES)).split(",")
    max_id = int(take_option(args, "--max-id", 0))
    for page in pages:
        if page not in PAGES:
            sys.exit("no page %s: one of %s" % (page, ", ".join(PAGES)))
    program = os.path.abspath(args[0]) if args else SERVER
    work = tempfile.mkdtemp(prefix="zept-platform-pages-")
    try:
        write_journal(os.path.join(work, "content"), statuses)
        server = Server(program, work)
        try:
            met = run(server, statuses, readers, count, rounds, pages, max_id)
        finally:
            server.stop()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(0 if met else 1)


def reader(port, authority, page_path, reading, asking, stop, pages):
    connection = http.client.HTTPSConnection(
        "127.0.0.1", port, context=ssl.create_default_context(cafile=authority), timeout=300)
    times = []
    while not stop.is_set():
        # Counted as asking before it looks whether to, so that once the readers are told to wait
        # and none is counted, none asks.
        with asking.get_lock():
            asking.value += 1
        if reading.is_set():
            start = time.monotonic()
            status, _, _ = request(connection, "GET", page_path)
            times.append(time.monotonic() - start)
            assert status == 200
        with asking.get_lock():
            asking.value -= 1
        reading.wait(0.1)
    pages.put(times)


def page_path(page, token, count, max_id=0):
    query = {"access_token": token}
    if page == "friends_timeline" and max_id:
        query.update(max_id=max_id)
    if page == "user_timeline":
        query.update(uid=AUTHOR, count=count)
    elif page == "unread_count":
        query.update(uid=READER)
    else:
        query.update(count=count)
    path = "/2/remind/unread_count.json" if page == "unread_count" else "/2/statuses/%s.json" % page
    return path + "?" + urllib.parse.urlencode(query)


def run(server, statuses, readers, count, rounds, pages, max_id):
    token = sign_in(server, "reader@zept.example", "reader-pass")[1]
    assert token, "the demo reader could not sign in"
    c = content(server)
    key = json.loads(request(c, "POST", "/Accounts/Register.aspx?std=2.0", {"model": "probe"})[2])
    key = key["ResultObj"]
    request(c, "POST", "/Accounts/Bind.aspx?std=2.0&keys=" + key, {"uid": READER, "token": token})
    # The first page publishes the journal's posts on the platform.
    status, _, body = request(api(server), "GET", page_path("user_timeline", token, count))
    shown = json.loads(body)
    assert status == 200 and shown["total_number"] >= statuses, body[:200]
    status, _, body = request(api(server), "POST", "/2/friendships/create.json",
                              {"access_token": token, "uid": AUTHOR})
    assert status == 200 or b"already followed" in body, body[:200]
    for page in ("mentions", "friends_timeline"):
        status, _, body = request(api(server), "GET", page_path(page, token, count))
        assert status == 200 and json.loads(body)["total_number"] >= statuses, body[:200]
    posted = [0]

    def post():
        posted[0] += 1
        # A connection of its own: one idle while the pages are slow may have been closed.
        status, _, reply = request(content(server), "POST",
                                   "/Operates/StatusesUpdate.aspx?std=2.0&keys=" + key,
                                   {"content": "探针第%d条" % posted[0]})
        assert status == 200 and b'"ResultBoolean":true' in reply, reply[:200]

    def signed_in():
        assert sign_in(server, "editor@zept.example", "editor-pass")[0] == 200

    print("%d statuses of one account, each naming the reader, whom the reader follows; "
          "%d readers:" % (statuses, readers))
    met = True
    for page in pages:
        label = page + (" from max_id %d" % max_id if page == "friends_timeline" and max_id else "")
        met = measure(server, label, page_path(page, token, count, max_id), readers, rounds, post,
                      signed_in) and met
    return met


def measure(server, page, path, readers, rounds, post, signed_in):
    # The readers run in processes of their own, so that their replies never keep the timed
    # requests of this one waiting for the interpreter.
    reading = multiprocessing.Event()
    asking = multiprocessing.Value("i", 0)
    stop = multiprocessing.Event()
    pages = multiprocessing.Queue()
    procs = [multiprocessing.Process(target=reader, args=(server.api, server.said[
        "platform authority"], path, reading, asking, stop, pages)) for _ in range(readers)]
    for p in procs:
        p.start()
    alone_posts, alone_signins, busy_posts, busy_signins = [], [], [], []
    for _ in range(rounds):
        reading.clear()
        while asking.value:  # the pages under way answered
            time.sleep(0.01)
        alone_posts += timed(2, post)
        alone_signins += timed(1, signed_in)
        reading.set()
        time.sleep(0.5)  # the readers under way
        busy_posts += timed(2, post)
        busy_signins += timed(1, signed_in)
    stop.set()
    times = []
    for _ in procs:
        times += pages.get()
    for p in procs:
        p.join()

    def line(name, times):
        return "  %-28s median %.4f s, longest %.3f s (%d)" % (
            name, statistics.median(times), max(times), len(times))

    print("%s:" % page)
    print(line("a page", times))
    print(line("a post alone", alone_posts))
    print(line("a post beside the readers", busy_posts))
    print(line("a sign-in alone", alone_signins))
    print(line("a sign-in beside the readers", busy_signins))
    post_ratio = statistics.median(busy_posts) / statistics.median(alone_posts)
    signin_ratio = statistics.median(busy_signins) / statistics.median(alone_signins)
    met = post_ratio <= AIM and signin_ratio <= AIM
    print("  ratios to alone: post %.1f, sign-in %.1f (aim: at most %.0f): %s" %
          (post_ratio, signin_ratio, AIM, "met" if met else "missed"), flush=True)
    return met


if __name__ == "__main__":
    main()
