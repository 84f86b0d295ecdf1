#!/usr/bin/env python3
"""Makes the Amiga reader fixtures of tests/data/amiga.

A sample photo reduced with pamscale/pnmquant and written by netpbm's
ppmtoilbm; the expected picture is what netpbm's ilbmtoppm makes of the
file, written through pnmtopng. The pictures are small so that the damage
sweep over every reader stays quick.

Run from anywhere: python3 tests/data/make_amiga.py
"""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "amiga")
PHOTOS = os.path.join(HERE, "..", "..", "..", "shared", "data")
if not os.path.isdir(PHOTOS):
    PHOTOS = "/work/shared/data"


def sh(command):
    return subprocess.run(command, shell=True, check=True, capture_output=True).stdout


def netpbm(name, photo, colours, options):
    path = os.path.join(OUT, name)
    ppm = sh(f"pngtopnm '{os.path.join(PHOTOS, photo)}' | pamscale -xsize 48 -ysize 30 | pnmquant {colours}")
    with open(path, "wb") as f:
        f.write(subprocess.run(f"ppmtoilbm {options}", shell=True, check=True, input=ppm,
                               capture_output=True).stdout)
    sh(f"ilbmtoppm '{path}' | pnmtopng > '{path}.png'")


os.makedirs(OUT, exist_ok=True)
netpbm("netpbm_32.iff", "astronaut.png", 32, "-compress")
netpbm("netpbm_8.iff", "coffee.png", 8, "-nocompress")
