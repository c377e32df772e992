#!/usr/bin/python3
"""Reads a calendar file as another calendar program would, strictly.

Usage: read_calendar.py FILE

Prints the file's events as JSON, or the first fault and exits 1.  The file is read twice: as
octets, for what RFC 5545 asks of its lines (CRLF ends, at most 75 octets, continuations that
start with one blank, UTF-8 that no fold splits), and by Debian's python3-icalendar, for its
content: no property it cannot read, the calendar's PRODID and VERSION, and each event's UID and
DTSTAMP (a UTC date-time) once, with a DTSTART.
"""
import json
import sys

from icalendar import Calendar


def fail(why):
    print(why)
    sys.exit(1)


def check_lines(data):
    if not data.endswith(b"\r\n"):
        fail("the file does not end in CRLF")
    lines = data[:-2].split(b"\r\n")
    for number, line in enumerate(lines, 1):
        if b"\n" in line or b"\r" in line:
            fail("line %d has a bare line feed or carriage return" % number)
        if len(line) > 75:
            fail("line %d is %d octets long: %r" % (number, len(line), line))
        try:
            line.decode("utf-8")
        except UnicodeDecodeError:
            fail("line %d is not UTF-8 on its own (a fold split a character): %r"
                 % (number, line))
        if line[:1] == b"\t":
            fail("line %d continues with a tab" % number)


def one(component, name):
    values = component.get(name)
    if values is None:
        fail("%s has no %s" % (component.name, name))
    if isinstance(values, list):
        fail("%s has %d %s" % (component.name, len(values), name))
    return values


def utc(value, name):
    moment = value.dt
    if getattr(moment, "tzinfo", None) is None or moment.utcoffset().total_seconds() != 0:
        fail("%s is not a UTC date-time: %s" % (name, value.to_ical().decode()))
    return moment.strftime("%Y%m%dT%H%M%SZ")


def main():
    data = open(sys.argv[1], "rb").read()
    check_lines(data)
    try:
        calendars = Calendar.from_ical(data.decode("utf-8"), multiple=True)
    except Exception as error:  # noqa: BLE001 - any refusal is the fault to report
        fail("the reader refuses the file: %s" % error)
    if len(calendars) != 1 or calendars[0].name != "VCALENDAR":
        fail("not one VCALENDAR")
    calendar = calendars[0]
    for component in calendar.walk():
        if component.errors:
            fail("%s has properties the reader cannot read: %s"
                 % (component.name, component.errors))
    one(calendar, "PRODID")
    if str(one(calendar, "VERSION")) != "2.0":
        fail("VERSION is not 2.0")
    events = []
    for event in calendar.walk("VEVENT"):
        found = {
            "uid": str(one(event, "UID")),
            "dtstamp": utc(one(event, "DTSTAMP"), "DTSTAMP"),
            "dtstart": utc(one(event, "DTSTART"), "DTSTART"),
        }
        if "DTEND" in event:
            found["dtend"] = utc(one(event, "DTEND"), "DTEND")
        for name in ("SUMMARY", "LOCATION", "DESCRIPTION"):
            if name in event:
                found[name.lower()] = str(one(event, name))
        events.append(found)
    print(json.dumps(events, ensure_ascii=False))


main()
