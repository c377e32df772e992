#!/usr/bin/python3
"""Reads a mail of the outbox as a mail program would, strictly (RFC 5322 and MIME).

Usage: read_mail.py FILE

Prints what it read as JSON, or the first fault and exits 1.  The octets are held to the line
rules (CRLF ends, header lines of ASCII within 78 characters, body lines within 998), then
Python's own parser reads the mail with its strict policy, which raises on any defect of the
message; each header's own defects count too.  A mail must have one From with one address and
one Date that reads as a date; To, when present, is a list of addresses; the body decodes in
its declared transfer encoding and character set.
"""
import email
import email.policy
import json
import sys


def fail(why):
    print(why)
    sys.exit(1)


def check_lines(data):
    head, blank, body = data.partition(b"\r\n\r\n")
    if not blank:
        fail("no blank line after the headers")
    for number, line in enumerate(head.split(b"\r\n"), 1):
        if b"\n" in line or b"\r" in line:
            fail("header line %d holds a bare line feed or carriage return" % number)
        if len(line) > 78:
            fail("header line %d is %d characters long: %r" % (number, len(line), line))
        if any(byte > 126 or (byte < 32 and byte != 9) for byte in line):
            fail("header line %d is not printable ASCII: %r" % (number, line))
    if body and not body.endswith(b"\r\n"):
        fail("the body does not end in CRLF")
    for line in body.split(b"\r\n"):
        if b"\n" in line or b"\r" in line or len(line) > 998:
            fail("a body line breaks the line rules: %r" % line[:80])


def address(header_address):
    return {"name": header_address.display_name, "address": header_address.addr_spec}


def main():
    data = open(sys.argv[1], "rb").read()
    check_lines(data)
    try:
        message = email.message_from_bytes(data, policy=email.policy.strict)
        headers = {}
        for name in message.keys():
            values = message.get_all(name)
            if len(values) != 1:
                fail("%d %s headers" % (len(values), name))
            header = values[0]
            if header.defects:
                fail("%s has defects: %s" % (name, header.defects))
            headers[name.lower()] = header
        if "from" not in headers:
            fail("no From")
        if len(headers["from"].addresses) != 1:
            fail("From names %d senders" % len(headers["from"].addresses))
        if "date" not in headers or headers["date"].datetime is None:
            fail("no Date that reads as a date")
        body = message.get_content()
        if message.defects:
            fail("the mail has defects: %s" % message.defects)
    except Exception as error:  # noqa: BLE001 - any refusal is the fault to report
        fail("the reader refuses the mail: %r" % error)
    print(json.dumps({
        "from": address(headers["from"].addresses[0]),
        "to": [address(a) for a in headers["to"].addresses] if "to" in headers else [],
        "subject": str(headers.get("subject", "")),
        "date": headers["date"].datetime.isoformat(),
        "type": message.get_content_type(),
        "charset": message.get_content_charset(),
        "body": body,
    }, ensure_ascii=False))


main()
