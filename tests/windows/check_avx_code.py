#!/usr/bin/env python3
"""Checks the Windows DLL's wide-register code: it carries an AVX loop (so it can dispatch to
one), and no instruction moves a 256- or 512-bit register to or from the stack with an aligned move,
which would fault wherever mingw-w64's GCC leaves the stack only 16-byte aligned (GCC bug 54412).
Usage: check_avx_code.py DLL"""
import re
import subprocess
import sys


def main(dll):
    listing = subprocess.run(["x86_64-w64-mingw32-objdump", "-d", "--no-show-raw-insn", dll],
                             check=True, capture_output=True, text=True).stdout
    wide = [line for line in listing.splitlines() if "%ymm" in line or "%zmm" in line]
    aligned_stack = [line.strip() for line in wide
                     if re.search(r"\bv(movapd|movaps|movdqa|movdqa64|movdqa32)\b", line)
                     and re.search(r"\(%r[sb]p", line)]
    print(f"check-avx-code: {len(wide)} instructions use 256- or 512-bit registers; "
          f"{len(aligned_stack)} move them to or from the stack with aligned moves")
    if not wide:
        print("check-avx-code: FAIL: the DLL has no AVX code", file=sys.stderr)
        return 1
    for line in aligned_stack[:10]:
        print("  " + line, file=sys.stderr)
    return 1 if aligned_stack else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
