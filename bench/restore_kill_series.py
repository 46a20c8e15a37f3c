#!/usr/bin/env python3
"""Kills `tarvelo-cli restore` at random moments and says what the next start found.

restore_kill_series.py BUILD_DIR [RUNS] [CONTRACTS] [FROM]

A council A (CONTRACTS contracts, from generate_council) is the current data; an archive of a
smaller council B is restored over it RUNS times, each run killed (SIGKILL) at a moment drawn
uniformly over the length of an unkilled restore (or over its part after the fraction FROM, since
unpacking the archive and keeping the current data take most of it and the replace comes last). After each kill `tarvelo-cli check` is the
next start. Each run is counted by what the data folder then holds (A whole, B whole, or
neither) and whether A is still whole somewhere (the data folder, DataBAK, or the archive the
restore keeps in the backups folder): a run where it is not lost data.
"""
import hashlib
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib


def folder_digest(folder):
    """The folder's non-empty files by name and bytes."""
    if not os.path.isdir(folder):
        return None
    h = hashlib.sha256()
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and os.path.getsize(path) > 0:
            h.update(name.encode() + b"\0")
            with open(path, "rb") as f:
                h.update(hashlib.sha256(f.read()).digest())
    return h.hexdigest()


def archive_digest(path):
    """The digest of the files an archive holds, read as the program reads it."""
    with open(path, "rb") as f:
        data = f.read()
    (count,) = struct.unpack_from("<i", data, 0)
    pos = 4
    files = {}
    for _ in range(count):
        (length,) = struct.unpack_from("<i", data, pos)
        name = data[pos + 4:pos + 4 + length].decode("cp1250")
        (size,) = struct.unpack_from("<i", data, pos + 4 + length)
        pos += 8 + length
        inflater = zlib.decompressobj()
        content = inflater.decompress(data[pos:])
        pos = len(data) - len(inflater.unused_data)
        assert len(content) == size
        files[name] = content
    h = hashlib.sha256()
    for name in sorted(files):
        h.update(name.encode() + b"\0")
        h.update(hashlib.sha256(files[name]).digest())
    return h.hexdigest()


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    contracts = sys.argv[3] if len(sys.argv) > 3 else "3000"
    start_fraction = float(sys.argv[4]) if len(sys.argv) > 4 else 0.0
    cli = os.path.join(build, "cli", "tarvelo-cli")
    generate = os.path.join(build, "bench", "generate_council")
    work = tempfile.mkdtemp(prefix="restore-kills-")
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "xdg"))
    machine = os.path.join(work, "xdg", "Tarvelo")
    keep = os.path.join(work, "salvari")
    os.makedirs(machine)
    with open(os.path.join(machine, "GMT.dII"), "w") as f:
        f.write("[56]\r\nCALESALVARI=%s\r\n" % keep)

    def run(*args, timeout=None):
        return subprocess.run([cli, *args], env=env, capture_output=True, text=True,
                              timeout=timeout)

    base = os.path.join(work, "base", "Data")
    subprocess.run([generate, base, contracts], check=True, capture_output=True)
    other = os.path.join(work, "other", "Data")
    subprocess.run([generate, other, str(max(1, int(contracts) // 2))], check=True,
                   capture_output=True)
    archive = os.path.join(work, "B.tvl")
    assert run("backup", "--data", other, "--out", archive).returncode == 0
    digest_a = folder_digest(base)

    # An unkilled restore: its length, and what the data folder holds after it.
    trial = os.path.join(work, "trial")
    shutil.copytree(os.path.dirname(base), trial)
    start = time.monotonic()
    done = run("restore", "--data", os.path.join(trial, "Data"), archive, "--yes")
    length = time.monotonic() - start
    assert done.returncode == 0, done.stderr
    digest_b = folder_digest(os.path.join(trial, "Data"))
    shutil.rmtree(trial)
    shutil.rmtree(keep, ignore_errors=True)

    counts = {}
    for i in range(runs):
        place = os.path.join(work, "run")
        shutil.rmtree(place, ignore_errors=True)
        shutil.rmtree(keep, ignore_errors=True)
        shutil.copytree(os.path.dirname(base), place)
        data = os.path.join(place, "Data")
        delay = random.uniform(start_fraction * length, length)
        process = subprocess.Popen([cli, "restore", "--data", data, archive, "--yes"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(delay)
        killed = process.poll() is None
        if killed:
            process.kill()
        process.wait()
        check = run("check", "--data", data)
        recovered = "puse la loc" in check.stderr
        now = folder_digest(data)
        holds = "A" if now == digest_a else "B" if now == digest_b else "neither"
        kept = [os.path.join(keep, n) for n in os.listdir(keep)] if os.path.isdir(keep) else []
        a_whole = (now == digest_a or folder_digest(os.path.join(place, "DataBAK")) == digest_a
                   or any(archive_digest(k) == digest_a for k in kept))
        key = "%s, data folder holds %s%s, A %s, check %s" % (
            "killed" if killed else "finished", holds,
            " (journal undone)" if recovered else "", "whole somewhere" if a_whole else "LOST",
            "ran" if check.returncode in (0, 1) else "failed: " + check.stderr.strip())
        counts[key] = counts.get(key, 0) + 1
        print("run %2d: kill at %.3f s of %.3f s: %s" % (i + 1, delay, length, key), flush=True)
    print("\n%d runs, restore of %s contracts over %s:" % (runs, int(contracts) // 2, contracts))
    for key, count in sorted(counts.items()):
        print("%4d  %s" % (count, key))
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
