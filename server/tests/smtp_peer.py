"""A real SMTP server for the delivery tests (aiosmtpd, with AUTH over a plain connection).

Usage: smtp_peer.py DIR USER PASSWORD
Prints the bound port on the first line of standard output, then serves until standard input
closes. Each message it accepts is written to DIR as N.eml (as received) and N.json (envelope and
the subject and body decoded by Python's own e-mail parser).
"""
import asyncio
import email
import email.policy
import json
import logging
import os
import socket
import sys
import threading
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

# Plain AUTH is the point here: the peer only ever listens on loopback.
warnings.simplefilter("ignore")
logging.disable(logging.WARNING)
out_dir, user, password = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
count = 0


class Handler:
    async def handle_DATA(self, server, session, envelope):
        global count
        count += 1
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        decoded = {
            "mailFrom": envelope.mail_from,
            "rcptTos": envelope.rcpt_tos,
            "subject": str(msg["subject"]),
            "from": str(msg["from"]),
            "to": str(msg["to"]),
            "contentType": msg.get_content_type(),
            "charset": msg.get_content_charset(),
            "body": msg.get_content(),
            "defects": [type(d).__name__ for d in msg.defects],
        }
        base = os.path.join(out_dir, str(count))
        with open(base + ".eml", "wb") as f:
            f.write(raw)
        # Written last and renamed into place: a test that sees N.json sees the whole message.
        with open(base + ".tmp", "w", encoding="utf-8") as f:
            json.dump(decoded, f, ensure_ascii=False)
        os.rename(base + ".tmp", base + ".json")
        return "250 2.0.0 queued as %d" % count


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == user and auth_data.password == password
    return AuthResult(success=ok, handled=False)


async def main():
    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    sock.listen()
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(Handler(), authenticator=authenticate, auth_required=True, auth_require_tls=False),
        sock=sock)
    print(sock.getsockname()[1], flush=True)
    # Ends with the test that started it, however the test ends.
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    await server.serve_forever()


asyncio.run(main())
