#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The entries of a zip archive as Python's zipfile reads them, each checked against its CRC, as
# JSON: [[name, text (each byte as the character of its value)], ...]; null where it is refused.
import json
import sys
import zipfile

try:
    with zipfile.ZipFile(sys.argv[1]) as archive:
        if archive.testzip() is not None:
            raise zipfile.BadZipFile("a CRC does not match")
        print(json.dumps([[info.filename, archive.read(info).decode("latin-1")] for info in archive.infolist()]))
except Exception:  # noqa: BLE001 - any refusal is the answer
    print("null")
