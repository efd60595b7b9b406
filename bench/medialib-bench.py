#!/usr/bin/env python3
"""Benchmarks of the media-library store through medialib-cli.

    python3 bench/medialib-bench.py --build <build dir> [--work <dir>]

1. Generated libraries of 10^4 and 10^5 resources (rows inserted with a
   recursive CTE through Python's sqlite3, files made sparse with truncate so
   that sizes are real): searches and sorts timed by medialib-cli (median of
   several runs inside one process), next to a plain sqlite3 query of the same
   rows as a ratio.
   Each sorted search is also set against the store's search of the same
   rows without a sort.
2. Removing resources against moving them to the dustbin: the same 20 paths
   of the generated library, on two copies of it, timed from the command's
   start to its final announcement (median over three sets of paths).
3. Import of a 1080p H.264 clip and of a 12-megapixel JPEG: the per-file time
   read from the resourceAdding timestamps, median over several copies.

Targets: 10^4: folder view + name sort <= 150 ms, keyword <= 100 ms;
10^5: every search and sort <= 1500 ms, every sorted search (each of the six
orders) <= 1.5x the plain sqlite3 query of the same rows (the "ratio" column:
medians of three rounds of the store's search and the plain query run back to
back; "vs unsorted" sets it against the store's own search without a sort),
removing 20 resources <= 2x
moving them to the dustbin;
import: clip <= 80 ms median, JPEG <= 250 ms median.
"""

import argparse
import json
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

CHINESE = "第张章李王赵钱孙周吴郑集片段素材舞台灯光视频"
TARGETS_10K = {"folder+name sort": 150.0, "keyword": 100.0}
TARGET_100K = 1500.0
SORT_FACTOR = 1.5
SORT_ROUNDS = 3
REMOVE_COUNT = 20
REMOVE_FACTOR = 2.0


def run_cli(cli, env, *args):
    out = subprocess.run([cli, *args], env=env, check=True, capture_output=True, text=True).stdout
    return [json.loads(line) for line in out.splitlines() if line.startswith("{")]


def make_library(cli, env, work, count):
    root = os.path.join(work, "lib%d" % count)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    run_cli(cli, env, "create", root, "Bench")
    db = os.path.join(root, "Bench.zezuvidiz", "Bench.db")
    media = os.path.join(root, "media")
    os.makedirs(media)
    con = sqlite3.connect(db)
    folder = "{bench-folder-a}"
    con.execute("insert into folderManager values(?, 'A')", (folder,))
    n = len(CHINESE)
    con.execute(
        """
        with recursive seq(i) as (select 0 union all select i + 1 from seq where i < :last)
        insert into resourceMananger
        select printf('{%08x-0000-4000-8000-%012x}', i, i),
               :media || '/f' || i || '.mp4',
               case i % 5
                 when 0 then substr(:c, i % :n + 1, 1) || (i % 97) || '集.mp4'
                 when 1 then 'clip' || i || '.mp4'
                 when 2 then 'IMG_' || (i * 7919 % 100000) || '.mp4'
                 when 3 then substr(:c, (i / 3) % :n + 1, 1) || substr(:c, (i / 7) % :n + 1, 1)
                             || '.mp4'
                 else i || '.mp4' end,
               '', strftime('%Y-%m-%dT%H:%M:%S.000', 1700000000 + i * 13 % 100003, 'unixepoch'),
               i * 37 % 100000, 1920, 1080, '0'
        from seq
        """, {"last": count - 1, "media": media, "c": CHINESE, "n": n})
    con.execute(
        """
        insert into resFolderRelationManager
        select '{rel-' || resourceId || '}', resourceId, ? from resourceMananger
        where rowid % 2 = 0
        """, (folder,))
    con.execute("insert into labelManager values('{bench-label-red}', 'red')")
    con.execute(
        """
        insert into resLabelRelationMananger
        select '{lrel-' || resourceId || '}', resourceId, '{bench-label-red}'
        from resourceMananger where rowid % 10 = 3
        """)
    con.execute("update resourceMananger set isDelete = '1' where rowid % 50 = 0")
    con.commit()
    for i, (path, size) in enumerate(con.execute("select resourcePath, resourceSize from resourceMananger")):
        with open(path, "wb") as f:
            f.truncate(int(size))
    con.close()
    return db, folder


def sqlite_ms(db, statement, repeat=5):
    times = []
    for _ in range(repeat):
        con = sqlite3.connect(db)
        start = time.perf_counter()
        con.execute(statement).fetchall()
        times.append((time.perf_counter() - start) * 1000)
        con.close()
    return statistics.median(times)


def search_ms(cli, env, db, *args):
    lines = run_cli(cli, env, "--db", db, "search", "--count-only", "--repeat", "5", *args)
    result = [l for l in lines if "medianMs" in l][0]
    return result["medianMs"], result["count"]


def bench_searches(cli, env, db, folder, count):
    live = "(isDelete = '0' or isDelete is null)"
    in_folder = ("resourceId in (select resId from resFolderRelationManager where folderId = '%s')"
                 % folder)
    cases = [
        ("folder+name sort", ["--view", folder, "--types", "5", "--sort", "4"],
         "select * from resourceMananger where %s and %s" % (in_folder, live)),
        ("keyword", ["--view", "all", "--types", "0", "--text", "clip1"],
         "select * from resourceMananger where %s and resourceName like '%%clip1%%'" % live),
        ("initial", ["--view", "all", "--types", "1", "--text", "IMG_1"],
         "select * from resourceMananger where %s and resourceName like 'IMG_1%%'" % live),
        ("label", ["--view", "all", "--types", "2", "--text", "red"],
         "select * from resourceMananger where %s and resourceId in (select resId from "
         "resLabelRelationMananger)" % live),
        ("all", ["--view", "all", "--types", "5"],
         "select * from resourceMananger where %s" % live),
        ("unclassified", ["--view", "unclassified", "--types", "5"],
         "select * from resourceMananger where %s and resourceId not in "
         "(select resId from resFolderRelationManager)" % live),
        ("dustbin", ["--view", "dustbin", "--types", "5"],
         "select * from resourceMananger where isDelete = '1'"),
        ("merged 1,0", ["--view", "all", "--types", "1,0", "--text", "clip"],
         "select * from resourceMananger where %s and resourceName like '%%clip%%'" % live),
    ]
    for sort in range(1, 7):
        cases.append(("all+sort %d" % sort, ["--view", "all", "--types", "5", "--sort", str(sort)],
                      "select * from resourceMananger where %s" % live))
    results = []
    for name, args, plain in cases:
        if name == "all" or name.startswith("all+sort"):
            # The sorted searches and their unsorted reference: rounds of the
            # store's search and the plain query run back to back, medians
            # of the rounds, so both sides see the same machine load.
            stores, bases = [], []
            for _ in range(SORT_ROUNDS):
                ms, found = search_ms(cli, env, db, *args)
                stores.append(ms)
                bases.append(sqlite_ms(db, plain))
            results.append((name, found, statistics.median(stores), statistics.median(bases)))
            continue
        ms, found = search_ms(cli, env, db, *args)
        base = sqlite_ms(db, plain)
        results.append((name, found, ms, base))
    unsorted = dict((name, ms) for name, _, ms, _ in results)
    print("\n== %d resources ==" % count)
    print("%-18s %8s %10s %12s %8s %8s %10s" % ("case", "rows", "store ms", "sqlite3 ms", "ratio",
                                               "target", "vs unsorted"))
    ok = True
    for name, found, ms, base in results:
        target = TARGETS_10K.get(name) if count == 10000 else TARGET_100K
        verdict = ""
        if target is not None:
            verdict = "ok" if ms <= target else "MISSED"
            ok &= ms <= target
        against = ""
        if name.startswith("all+sort") and unsorted.get("all"):
            against = "%.2fx" % (ms / unsorted["all"])
            if count >= 100000 and base > 0:
                sort_ok = ms / base <= SORT_FACTOR
                ok &= sort_ok
                verdict += " sort/plain %.2fx <= %.1fx %s" % (ms / base, SORT_FACTOR,
                                                             "ok" if sort_ok else "MISSED")
        print("%-18s %8d %10.1f %12.2f %8.1f %8s %-6s %s" % (name, found, ms, base,
                                                             ms / base if base > 0 else 0,
                                                             target if target else "-", verdict,
                                                             against))
    return ok


def thumbnail_file(thumbs, path):
    """The thumbnail the store keeps for path (separators and ':' folded)."""
    folder, name = os.path.split(os.path.abspath(path))
    flat = (folder + "/" + name.split(".", 1)[0] + "thumbnail.png").replace(":", "").replace("/", "_")
    return os.path.join(thumbs, flat)


def final_signal_ms(lines, signal):
    marks = [l["ms"] for l in lines if l.get("signal") == signal]
    if not marks:
        raise RuntimeError("no %s announced" % signal)
    return marks[-1]


def bench_remove(cli, env, db, work, count):
    """Removes the same 20 resources as are moved to the dustbin, on copies."""
    con = sqlite3.connect(db)
    live = [row[0] for row in con.execute(
        "select resourcePath from resourceMananger where isDelete = '0' order by rowid")]
    con.close()
    stride = max(1, len(live) // REMOVE_COUNT)
    ratios, removes, dustbins = [], [], []
    for round_ in range(3):
        # Spread over the table: a path near its end costs a scan as long as
        # one near its start.
        paths = live[round_ * 7::stride][:REMOVE_COUNT]
        times = {}
        for command, signal in (("dustbin", "resourceToDustbin"), ("remove", "resourceRemove")):
            copy = os.path.join(work, "remove-%s" % command)
            shutil.rmtree(copy, ignore_errors=True)
            os.makedirs(os.path.join(copy, "thumbnail"))
            copy_db = os.path.join(copy, "Bench.db")
            shutil.copyfile(db, copy_db)
            for path in paths:
                open(thumbnail_file(os.path.join(copy, "thumbnail"), path), "wb").close()
            lines = run_cli(cli, env, "--db", copy_db, command, *paths)
            times[command] = final_signal_ms(lines, signal)
            if command == "remove":
                left = sqlite3.connect(copy_db).execute(
                    "select count(*) from resourceMananger").fetchone()[0]
                if left != count - len(paths):
                    raise RuntimeError("remove left %d rows, expected %d" % (left, count - len(paths)))
        dustbins.append(times["dustbin"])
        removes.append(times["remove"])
        ratios.append(times["remove"] / times["dustbin"])
    ratio = statistics.median(ratios)
    ok = ratio <= REMOVE_FACTOR
    print("%-18s dustbin %.1f ms, remove %.1f ms (medians), remove/dustbin %.2fx, target %.1fx %s"
          % ("remove %d" % REMOVE_COUNT, statistics.median(dustbins), statistics.median(removes),
             ratio, REMOVE_FACTOR, "ok" if ok else "MISSED"))
    return ok


def bench_import(cli, mkmedia, env, work):
    root = os.path.join(work, "import")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    run_cli(cli, env, "create", root, "Import")
    db = os.path.join(root, "Import.zezuvidiz", "Import.db")
    media = os.path.join(root, "media")
    os.makedirs(media)
    subprocess.run([mkmedia, "video", os.path.join(media, "clip0.mp4"), "1920", "1080", "10"],
                   env=env, check=True, capture_output=True)
    subprocess.run([mkmedia, "jpeg", os.path.join(media, "photo0.jpg"), "4000", "3000"],
                   env=env, check=True, capture_output=True)
    copies = 9
    clips, photos = [], []
    for i in range(copies):
        for name, bucket in (("clip%d.mp4", clips), ("photo%d.jpg", photos)):
            path = os.path.join(media, name % i)
            if i:
                shutil.copyfile(os.path.join(media, name % 0), path)
            bucket.append(path)
    print("\n== import ==")
    ok = True
    for label, paths, target in (("1080p H.264 clip", clips, 80.0), ("12 MP JPEG", photos, 250.0)):
        lines = run_cli(cli, env, "--db", db, "import", *paths)
        marks = [0.0] + [l["ms"] for l in lines if l.get("signal") == "resourceAdding"]
        per_file = [b - a for a, b in zip(marks, marks[1:])]
        median = statistics.median(per_file)
        ok &= median <= target
        print("%-18s files %d, median %.1f ms, max %.1f ms, target %.0f ms %s"
              % (label, len(per_file), median, max(per_file), target,
                 "ok" if median <= target else "MISSED"))
    return ok


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", default=None)
    parser.add_argument("--sizes", default="10000,100000")
    parser.add_argument("--skip-import", action="store_true")
    parser.add_argument("--remove-always", action="store_true",
                        help="time removal at every size, not only at 10^5")
    args = parser.parse_args()
    cli = os.path.join(args.build, "tests", "tools", "medialib-cli")
    mkmedia = os.path.join(args.build, "tests", "tools", "medialib-mkmedia")
    work = args.work or tempfile.mkdtemp(prefix="medialib-bench-")
    env = dict(os.environ)
    env["HOME"] = os.path.join(work, "home")
    env["XDG_CONFIG_HOME"] = os.path.join(work, "home", ".config")
    env["XDG_RUNTIME_DIR"] = os.path.join(work, "runtime")
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    for d in (env["XDG_CONFIG_HOME"], env["XDG_RUNTIME_DIR"]):
        os.makedirs(d, exist_ok=True)
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    ok = True
    for count in (int(s) for s in args.sizes.split(",")):
        db, folder = make_library(cli, env, work, count)
        ok &= bench_searches(cli, env, db, folder, count)
        if count >= 100000 or args.remove_always:
            ok &= bench_remove(cli, env, db, work, count)
    if not args.skip_import:
        ok &= bench_import(cli, mkmedia, env, work)
    print("\nall targets met" if ok else "\nsome targets MISSED")
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
