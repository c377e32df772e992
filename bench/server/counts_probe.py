#!/usr/bin/env python3
"""What the reads a stranger may send with the app's fallback key cost the zept-server program
when its home holds 50,000 readers' posts and 10,000 comments, on 127.0.0.1 only.

    bench/server/counts_probe.py [path/to/zept-server] [--posts N]

The home's journal is written before the server starts (the posts on the status wall by one
author of the demo, a comment on every tenth post and as many again on the first), and each
request is asked five times on a kept connection: its least time, the bytes of its answer, and
the server's peak resident size (VmHWM) after all of them, in MB.
  counts          /Channels/CountInfo.aspx of the wall without max_Id and since_Id
  counts x256     the same with the wall named 256 times
  counts wide     the same with max_Id 0 and since_Id 1
  feed            the first page of a subscribed feed of the wall and two channels
  feed page 51    the same by page number, 51
  video           a video page of the demo
The server defaults to this tree's build; give another build's program to compare.
"""
import http.client
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

KEY = "K37QWP2M9XD4HB8N5"
POSTER = "2010000007"
COMMENTER = "2010000004"


def write_home(home, posts):
    os.makedirs(home, exist_ok=True)
    # The posts take the ids after the demo's own, in the order they are replayed: the first is
    # named by its place in the wall's list below, once the server answers.
    with open(os.path.join(home, "writes.jsonl"), "w") as journal:
        t = 1600000000
        for i in range(posts):
            journal.write(json.dumps({
                "time": t, "path": "/Operates/StatusesUpdate.aspx",
                "query": [["keys", "ZPROBE"], ["std", "2.0"], ["u_id", POSTER]],
                "bound": POSTER, "form": [["content", "墙上第%d条" % i]], "files": []},
                ensure_ascii=False) + "\n")
            t += 1
    return t


def add_comments(home, first, posts, t):
    with open(os.path.join(home, "writes.jsonl"), "a") as journal:
        for i in range(posts // 10):
            for on in (first + i * 10, first):
                journal.write(json.dumps({
                    "time": t, "path": "/Operates/StatusesComment.aspx",
                    "query": [["keys", "ZPROBE"], ["std", "2.0"], ["u_id", COMMENTER]],
                    "bound": COMMENTER,
                    "form": [["blog_id", str(on)], ["content", "评论%d" % t]], "files": []},
                    ensure_ascii=False) + "\n")
                t += 1


def start(program, home):
    server = subprocess.Popen([program, "--port", "0", "--home", home],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = server.stdout.readline().split()
    if len(line) != 2 or line[0] != "port":
        server.kill()
        sys.exit("the server did not start")
    return server, int(line[1])


def peak_mb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0


def main():
    args = sys.argv[1:]
    posts = 50000
    if "--posts" in args:
        at = args.index("--posts")
        posts = int(args[at + 1])
        del args[at:at + 2]
    here = os.path.dirname(os.path.abspath(__file__))
    program = args[0] if args else os.path.join(here, "../../build/default/server/zept-server")
    folder = tempfile.mkdtemp(prefix="zept-counts-probe-")
    try:
        home = os.path.join(folder, "home")
        t = write_home(home, posts)
        # The first post's id, from a server that replayed the posts alone.
        server, port = start(program, home)
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
        c.request("GET", "/Channels/Channel.aspx?std=2.0&keys=%s&channel_id=2&page=%d"
                  % (KEY, (posts + 19) // 20))
        last_page = json.loads(c.getresponse().read())["statuses"]
        server.terminate()
        server.wait()
        first = min(s["eid"] for s in last_page if str(s["user"]["id"]) == POSTER)
        add_comments(home, first, posts, t)
        server, port = start(program, home)
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
        wall256 = ",".join(["2"] * 256)
        asked = [
            ("counts", "/Channels/CountInfo.aspx?channel_ids=2"),
            ("counts x256", "/Channels/CountInfo.aspx?channel_ids=" + wall256),
            ("counts wide", "/Channels/CountInfo.aspx?channel_ids=2&max_Id=0&since_Id=1"),
            ("feed", "/Channels/Feed.aspx?channel_ids=2-1-101&max_id=0"),
            ("feed page 51", "/Channels/Feed.aspx?channel_ids=2-1-101&page=51"),
            ("video", "/video/v_formula_line.html"),
        ]
        print("%d posts, %d comments; %s" % (posts, 2 * (posts // 10), program))
        for what, path in asked:
            least, size = None, 0
            for _ in range(5):
                began = time.monotonic()
                c.request("POST", path.split("?")[0] + "?std=2.0&keys=" + KEY,
                          body=path.split("?", 1)[1] if "?" in path else "",
                          headers={"Content-Type": "application/x-www-form-urlencoded"})
                body = c.getresponse().read()
                took = time.monotonic() - began
                least = took if least is None else min(least, took)
                size = len(body)
            print("  %-13s %9.2f ms %10d bytes" % (what, least * 1000, size))
        print("  peak resident %.0f MB" % peak_mb(server.pid))
        server.terminate()
        server.wait()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
