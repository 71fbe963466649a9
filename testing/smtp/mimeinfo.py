#!/usr/bin/python3
"""Reads one message from standard input and prints what Python's own MIME parser sees in it, as
JSON: the decoded headers and every part (type, charset, file name, content id, disposition,
decoded content as base64), depth first."""
import base64
import json
import sys
from email import policy
from email.parser import BytesParser

message = BytesParser(policy=policy.default).parse(sys.stdin.buffer)
parts = []
for part in message.walk():
    entry = {"type": part.get_content_type(), "charset": part.get_content_charset() or "",
             "filename": part.get_filename() or "", "cid": (part.get("Content-ID") or "").strip("<>"),
             "disposition": part.get_content_disposition() or ""}
    if not part.is_multipart():
        entry["data"] = base64.b64encode(part.get_payload(decode=True) or b"").decode()
    parts.append(entry)
headers = {name: str(message.get(name, "")) for name in
           ("From", "To", "Cc", "Bcc", "Reply-To", "Subject", "Date", "Message-ID")}
headers["count"] = len(message.keys())
print(json.dumps({"headers": headers, "parts": parts, "defects": [str(d) for d in message.defects]}))
