#!/usr/bin/python3
# An independent reader of an exported calendar: icalendar parses it, dateutil expands its
# RRULEs. Prints one JSON object per VEVENT with every day it falls on inside [FROM, TO).
# Usage: read_ics.py FILE FROM TO   (dates as YYYY-MM-DD)
import datetime
import json
import sys

import icalendar
from dateutil import rrule


def day(value):
    return value.date() if isinstance(value, datetime.datetime) else value


def as_list(value):
    if value is None:
        return []
    return value if isinstance(value, list) else [value]


def rule_text(rule):
    try:
        return rule.to_ical().decode()
    except KeyError:
        # icalendar 4 writes no RFC 7529 keys (RSCALE, SKIP): the parsed parts as they came.
        return ';'.join('%s=%s' % (k, ','.join(str(v) for v in vs)) for k, vs in rule.items())


def rule_texts(event):
    texts = [rule_text(r) for r in as_list(event.get('RRULE')) if r is not None]
    # A leap month ("5L") is beyond icalendar 4's parser: it reports the rule's text as an error.
    prefix = 'Error in recurrence rule: '
    texts += [e[len(prefix):] for name, e in getattr(event, 'errors', []) if name == 'RRULE' and e.startswith(prefix)]
    return texts


def main():
    path, start, end = sys.argv[1], datetime.date.fromisoformat(sys.argv[2]), datetime.date.fromisoformat(sys.argv[3])
    with open(path, 'rb') as f:
        calendar = icalendar.Calendar.from_ical(f.read())
    out = []
    for event in calendar.walk('VEVENT'):
        dtstart_prop = event['DTSTART']
        first = dtstart_prop.dt
        entry = {
            'uid': str(event['UID']),
            'summary': str(event.get('SUMMARY', '')),
            'description': str(event.get('DESCRIPTION', '')),
            'categories': [str(c) for cats in as_list(event.get('CATEGORIES')) for c in cats.cats],
            'allDay': not isinstance(first, datetime.datetime) and dtstart_prop.params.get('VALUE') == 'DATE',
            'dtstart': first.isoformat(),
            'rrules': rule_texts(event),
            'rdates': sorted(day(d.dt).isoformat() for r in as_list(event.get('RDATE')) for d in r.dts),
            'alarms': [{'action': str(a.get('ACTION')), 'description': str(a.get('DESCRIPTION')),
                        'seconds': int(a['TRIGGER'].dt.total_seconds())} for a in event.walk('VALARM')],
        }
        days = {first} if start <= first < end else set()
        expandable = all('RSCALE' not in r for r in entry['rrules'])
        if expandable:
            origin = datetime.datetime.combine(first, datetime.time())
            for text in entry['rrules']:
                rule = rrule.rrulestr(text, dtstart=origin)
                for when in rule.between(datetime.datetime.combine(start, datetime.time()),
                                         datetime.datetime.combine(end, datetime.time()), inc=True):
                    if when.date() < end:
                        days.add(when.date())
            days.update(d for d in (datetime.date.fromisoformat(x) for x in entry['rdates']) if start <= d < end)
            entry['days'] = sorted(d.isoformat() for d in days)
        else:
            entry['days'] = None
        out.append(entry)
    json.dump(out, sys.stdout, ensure_ascii=False)


main()
