#!/usr/bin/env python3
"""What the zept-server program (with its platform) keeps of the writes it answered while its
home's disk was full, on 127.0.0.1 only.

    bench/server/full_disk_probe.py [path/to/zept-server]
                                    [--port N] [--platform-port N] [--platform-site-port N]

The home is on a tmpfs of 2 MB of the probe's own (the probe runs itself again under
`unshare -rm`, a user and mount namespace where it may mount one).  Once a bound reader has
posted, the disk is filled but for 6 KB; then 60 posts, 20 client registrations and 20 platform
registrations; then the filler goes and 10 more posts follow.  The server stops (SIGTERM) and
starts again on the same home, and the probe counts what of each kind answered as done is there:
the posts on the wall, the client keys that log in, the accounts that sign in.  Each refusal's
message is counted too.
The server defaults to this tree's build; give another build's program to compare.  Its ports
are ones the system picks, or those the port options name (the content server, the platform's
API, its mobile site).
"""
import http.client
import json
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from platform_use import SERVER, Server, bound_client, content, port_arguments, request, sign_in, \
    take_ports  # noqa: E402

INSIDE = "ZEPT_FULL_DISK_PROBE"


def reply_of(raw):
    try:
        return json.loads(raw)
    except ValueError:
        return {}


def post(connection, key, text):
    status, _, raw = request(connection, "POST",
                             "/Operates/StatusesUpdate.aspx?std=2.0&keys=" + key,
                             {"content": text})
    reply = reply_of(raw)
    return status == 200 and reply.get("ResultBoolean") is True, reply.get("ResultMsg", "")


def wall_texts(server, key):
    """Every text on the wall (channel 2), page by page."""
    c = content(server)
    texts, cursor = [], None
    while True:
        query = {"std": "2.0", "keys": key, "channel_id": "2"}
        query.update({"since_id": cursor} if cursor is not None else {"max_id": "0"})
        status, _, raw = request(c, "GET", "/Channels/Channel.aspx?" + urllib.parse.urlencode(query))
        page = reply_of(raw)
        texts += [s.get("text", "") for s in page.get("statuses", [])]
        cursor = page.get("next_cursor")
        if status != 200 or cursor is None:
            return texts


def fill(disk, left):
    stat = os.statvfs(disk)
    free = stat.f_bavail * stat.f_frsize
    with open(os.path.join(disk, "filler"), "wb") as f:
        f.write(b"f" * (free - left))


def probe(program, disk):
    home = os.path.join(disk, "home")
    server = Server(program, home)
    c, key = bound_client(server)
    assert post(c, key, "满盘之前")[0]
    fill(disk, 6 * 1024)
    done = {"posts": [], "keys": [], "accounts": []}
    refusals = {}

    def tell(kind, name, ok, message):
        if ok:
            done[kind].append(name)
        else:
            refusals[message] = refusals.get(message, 0) + 1

    for i in range(1, 61):
        text = "满盘第%d条" % i
        tell("posts", text, *post(c, key, text))
    for i in range(20):
        status, _, raw = request(content(server), "POST", "/Accounts/Register.aspx?std=2.0",
                                 {"imsi": "9", "ver": str(i)})
        reply = reply_of(raw)
        tell("keys", reply.get("ResultObj"), reply.get("ResultBoolean") is True,
             reply.get("ResultMsg", ""))
    site = http.client.HTTPConnection("127.0.0.1", server.site, timeout=120)
    for i in range(20):
        login = "full%d@probe.example" % i
        _, _, page = request(site, "POST", "/prog/wapsite/sso/register.php",
                             {"email": login, "password": "full-pass"})
        page = page.decode()
        tell("accounts", login, "注册成功" in page,
             "存储空间不足，未能保存，请稍后再试" if "存储空间不足" in page else "(another page)")
    full = {kind: len(names) for kind, names in done.items()}
    os.remove(os.path.join(disk, "filler"))
    for i in range(1, 11):
        text = "腾出之后第%d条" % i
        tell("posts", text, *post(c, key, text))
    server.stop()

    server = Server(program, home)
    shown = set(wall_texts(server, key))
    kept_posts = sum(1 for t in done["posts"] if t in shown)
    kept_keys = 0
    for k in done["keys"]:
        _, _, raw = request(content(server), "POST", "/Accounts/Login.aspx?std=2.0&keys=" + k, {})
        kept_keys += reply_of(raw).get("ResultBoolean") is True
    kept_accounts = sum(1 for a in done["accounts"] if sign_in(server, a, "full-pass")[0] == 200)
    server.stop()
    print("server: %s" % program)
    print("on the full disk: %d of 60 posts, %d of 20 client keys, %d of 20 accounts answered as "
          "done" % (full["posts"], full["keys"], full["accounts"]))
    for message, n in sorted(refusals.items()):
        print("  refused %d times: %s" % (n, message or "(no message)"))
    print("after a restart: %d of the %d posts answered as published are on the wall (the 10 "
          "after space came back among them: %d)" %
          (kept_posts, len(done["posts"]),
           sum(1 for t in done["posts"] if t.startswith("腾出之后") and t in shown)))
    print("                 %d of %d client keys log in, %d of %d accounts sign in" %
          (kept_keys, len(done["keys"]), kept_accounts, len(done["accounts"])))


def main():
    args = sys.argv[1:]
    take_ports(args)
    program = os.path.abspath(args[0]) if args else SERVER
    if os.environ.get(INSIDE) != "1":
        environment = dict(os.environ, **{INSIDE: "1"})
        os.execvpe("unshare", ["unshare", "-rm", sys.executable, os.path.abspath(__file__),
                               program, *port_arguments()], environment)
    work = tempfile.mkdtemp(prefix="zept-full-disk-")
    disk = os.path.join(work, "disk")
    os.mkdir(disk)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "zept-full-disk", disk], check=True)
    try:
        probe(program, disk)
    finally:
        subprocess.run(["umount", "-l", disk])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
