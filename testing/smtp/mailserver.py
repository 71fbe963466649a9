#!/usr/bin/python3
"""Mail servers for the tests: SMTP (aiosmtpd), POP3 and IMAP (just enough to log in and append).

Listens on 127.0.0.1 on a port the system chooses and prints "PORT <n>" once it listens. Every
received message goes into --outdir as NNNN.eml with NNNN.json (envelope, log-in, TLS); every
log-in attempt adds a line "<mechanism> <user> ok|refused tls|plain" to auth.log. Ends when its
standard input closes.
"""
import argparse
import asyncio
import base64
import hashlib
import json
import os
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, outdir):
        self.outdir = outdir
        self.count = 0
        self.lock = threading.Lock()

    def auth(self, mechanism, user, ok, tls):
        with self.lock, open(os.path.join(self.outdir, "auth.log"), "a") as log:
            log.write(f"{mechanism} {user} {'ok' if ok else 'refused'} {'tls' if tls else 'plain'}\n")

    def message(self, content, meta):
        with self.lock:
            self.count += 1
            base = os.path.join(self.outdir, f"{self.count:04d}")
        with open(base + ".eml.part", "wb") as f:
            f.write(content)
        with open(base + ".json", "w") as f:
            json.dump(meta, f)
        os.replace(base + ".eml.part", base + ".eml")


def is_tls(transport):
    return transport is not None and transport.get_extra_info("sslcontext") is not None


class SmtpHandler:
    def __init__(self, args, recorder):
        self.args = args
        self.recorder = recorder

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.args.reject and self.args.reject in address:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        login = session.auth_data.decode() if isinstance(session.auth_data, bytes) else (
            session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else None)
        self.recorder.message(envelope.original_content or envelope.content, {
            "mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
            "login": login, "tls": is_tls(server.transport)})
        return "250 Message accepted"

    async def auth_XOAUTH2(self, server, args):
        if not self.args.token:
            return AuthResult(success=False, handled=False)
        blob = base64.b64decode(args[1]) if len(args) > 1 else await server.challenge_auth("")
        fields = dict(part.split("=", 1) for part in blob.decode().split("\x01") if "=" in part)
        user, bearer = fields.get("user", ""), fields.get("auth", "")
        ok = bearer == "Bearer " + self.args.token
        self.recorder.auth("XOAUTH2", user, ok, is_tls(server.transport))
        return AuthResult(success=ok, handled=False, auth_data=user.encode())


def make_authenticator(args, recorder):
    def authenticator(server, session, envelope, mechanism, auth_data):
        user = auth_data.login.decode()
        ok = user == args.user and auth_data.password.decode() == args.password
        recorder.auth(mechanism, user, ok, is_tls(server.transport))
        return AuthResult(success=ok, handled=False, auth_data=auth_data)
    return authenticator


class LineServer:
    """A small line-based server for POP3 and IMAP."""

    def __init__(self, args, recorder, context):
        self.args, self.recorder, self.context = args, recorder, context

    async def serve(self, reader, writer):
        self.reader, self.writer = reader, writer
        self.tls = writer.get_extra_info("sslcontext") is not None
        try:
            await self.session()
        except (ConnectionError, asyncio.IncompleteReadError):
            pass
        finally:
            writer.close()

    async def send(self, text):
        self.writer.write(text.encode() + b"\r\n")
        await self.writer.drain()

    async def line(self):
        data = await self.reader.readline()
        if not data:
            raise ConnectionError()
        return data.decode(errors="replace").rstrip("\r\n")

    async def starttls(self):
        await self.writer.start_tls(self.context)
        self.tls = True

    def check(self, mechanism, user, password):
        ok = user == self.args.user and password == self.args.password
        self.recorder.auth(mechanism, user, ok, self.tls)
        return ok


class Pop3Server(LineServer):
    async def session(self):
        stamp = "<4711.1234567890@localhost>"
        offer_apop = "APOP" not in self.args.exclude_mechanism
        await self.send("+OK POP3 ready" + (" " + stamp if offer_apop else ""))
        user = None
        while True:
            words = (await self.line()).split(" ")
            command = words[0].upper()
            if command == "CAPA":
                sasl = [] if "PLAIN" in self.args.exclude_mechanism else ["SASL PLAIN"]
                capabilities = ["USER"] + sasl + (["STLS"] if self.args.tls == "starttls" and not self.tls else [])
                await self.send("+OK\r\n" + "\r\n".join(capabilities) + "\r\n.")
            elif command == "STLS" and self.args.tls == "starttls":
                await self.send("+OK Begin TLS")
                await self.starttls()
            elif command == "USER":
                user = words[1] if len(words) > 1 else ""
                await self.send("+OK")
            elif command == "PASS":
                ok = self.check("USER", user or "", " ".join(words[1:]))
                await self.send("+OK logged in" if ok else "-ERR invalid log-in")
            elif command == "APOP" and offer_apop:
                expected = hashlib.md5((stamp + self.args.password).encode()).hexdigest()
                ok = words[1] == self.args.user and len(words) > 2 and words[2] == expected
                self.recorder.auth("APOP", words[1], ok, self.tls)
                await self.send("+OK logged in" if ok else "-ERR invalid log-in")
            elif command == "AUTH" and len(words) > 1 and words[1].upper() == "PLAIN":
                if len(words) > 2:
                    blob = words[2]
                else:
                    await self.send("+ ")
                    blob = await self.line()
                _, login, password = base64.b64decode(blob).decode().split("\x00")
                ok = self.check("PLAIN", login, password)
                await self.send("+OK logged in" if ok else "-ERR invalid log-in")
            elif command in ("NOOP", "RSET"):
                await self.send("+OK")
            elif command == "STAT":
                await self.send("+OK 0 0")
            elif command == "QUIT":
                await self.send("+OK bye")
                return
            else:
                await self.send("-ERR unknown command")


class ImapServer(LineServer):
    async def session(self):
        await self.send("* OK IMAP4rev1 ready")
        while True:
            text = await self.line()
            tag, _, rest = text.partition(" ")
            command, _, arg = rest.partition(" ")
            command = command.upper()
            if command == "CAPABILITY":
                extra = " STARTTLS" if self.args.tls == "starttls" and not self.tls else ""
                sasl = "" if "PLAIN" in self.args.exclude_mechanism else " AUTH=PLAIN"
                await self.send("* CAPABILITY IMAP4rev1" + sasl + extra)
                await self.send(tag + " OK CAPABILITY completed")
            elif command == "STARTTLS" and self.args.tls == "starttls":
                await self.send(tag + " OK Begin TLS")
                await self.starttls()
            elif command == "LOGIN":
                user, password = [w.strip('"') for w in arg.split(" ", 1)]
                ok = self.check("LOGIN", user, password)
                await self.send(tag + (" OK LOGIN completed" if ok else " NO LOGIN failed"))
            elif command == "AUTHENTICATE" and arg.upper().startswith("PLAIN"):
                parts = arg.split(" ")
                if len(parts) > 1:
                    blob = parts[1]
                else:
                    await self.send("+ ")
                    blob = await self.line()
                _, login, password = base64.b64decode(blob).decode().split("\x00")
                ok = self.check("PLAIN", login, password)
                await self.send(tag + (" OK AUTHENTICATE completed" if ok else " NO AUTHENTICATE failed"))
            elif command == "APPEND":
                await self.append(tag, arg)
            elif command == "NOOP":
                await self.send(tag + " OK NOOP completed")
            elif command == "LOGOUT":
                await self.send("* BYE")
                await self.send(tag + " OK LOGOUT completed")
                return
            else:
                await self.send(tag + " BAD unknown command")

    async def append(self, tag, arg):
        if arg.startswith('"'):
            folder = arg[1:arg.index('"', 1)]
        else:
            folder = arg.split(" ", 1)[0]
        literal = arg[arg.rindex("{") + 1:arg.rindex("}")]
        if not literal.endswith("+"):
            await self.send("+ Ready for literal data")
        content = await self.reader.readexactly(int(literal.rstrip("+")))
        await self.line()
        self.recorder.message(content, {"folder": folder, "tls": self.tls})
        await self.send(tag + " OK APPEND completed")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--protocol", choices=["smtp", "pop3", "imap"], default="smtp")
    parser.add_argument("--tls", choices=["none", "implicit", "starttls"], default="none")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--outdir", required=True)
    parser.add_argument("--user")
    parser.add_argument("--password", default="")
    parser.add_argument("--token")
    parser.add_argument("--exclude-mechanism", action="append", default=[])
    parser.add_argument("--reject")
    args = parser.parse_args()

    context = None
    if args.tls != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    recorder = Recorder(args.outdir)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    if args.protocol == "smtp":
        handler = SmtpHandler(args, recorder)
        starttls = args.tls == "starttls"

        def factory():
            return SMTP(handler, hostname="localhost", loop=loop,
                        tls_context=context if starttls else None, require_starttls=starttls,
                        auth_required=bool(args.user or args.token), auth_require_tls=starttls,
                        authenticator=make_authenticator(args, recorder),
                        auth_exclude_mechanism=args.exclude_mechanism)
        server = loop.run_until_complete(loop.create_server(
            factory, "127.0.0.1", 0, ssl=context if args.tls == "implicit" else None))
    else:
        kind = Pop3Server if args.protocol == "pop3" else ImapServer

        async def serve(reader, writer):
            await kind(args, recorder, context).serve(reader, writer)
        server = loop.run_until_complete(asyncio.start_server(
            serve, "127.0.0.1", 0, ssl=context if args.tls == "implicit" else None))

    print("PORT", server.sockets[0].getsockname()[1], flush=True)

    def wait_for_parent():
        sys.stdin.read()
        loop.call_soon_threadsafe(loop.stop)
    threading.Thread(target=wait_for_parent, daemon=True).start()
    loop.run_forever()


if __name__ == "__main__":
    main()
