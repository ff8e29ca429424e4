#!/usr/bin/env python3
# scripts/screen-to-bin.py CAPTURE BIN ROWS: a tmux capture-pane -e of the
# setup program turned into an 80-column BIN file (character and attribute
# pairs), which ansilove draws with the PC font.
import re
import sys

ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]
# The glyphs of bytes below blank, which Python's cp437 codec leaves out.
LOW_GLYPHS = {ch: i for i, ch in enumerate(' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼') if i}


def pc_byte(ch):
    return LOW_GLYPHS[ch] if ch in LOW_GLYPHS else ch.encode('cp437', 'replace')[0]

rows = open(sys.argv[1], encoding='utf-8').read().split('\n')[:int(sys.argv[3])]
out = bytearray()
fg, bg, blink = 7, 0, 0
for line in rows:
    cells = []
    for m in re.finditer(r'\x1b\[([0-9;]*)m|(.)', line, re.S):
        if m.group(1) is not None:
            codes = [int(c) for c in m.group(1).split(';') if c] or [0]
            for c in codes:
                if c == 0: fg, bg, blink = 7, 0, 0
                elif 30 <= c <= 37: fg = ANSI_TO_PC[c - 30]
                elif 90 <= c <= 97: fg = ANSI_TO_PC[c - 90] + 8
                elif 40 <= c <= 47: bg = ANSI_TO_PC[c - 40]
                elif c == 39: fg = 7
                elif c == 49: bg = 0
                elif c == 5: blink = 1
                elif c == 25: blink = 0
        else:
            cells.append((pc_byte(m.group(2)), fg | bg << 4 | blink << 7))
    cells = (cells + [(32, bg << 4)] * 80)[:80]
    for ch, at in cells: out += bytes([ch, at])
open(sys.argv[2], 'wb').write(out)
