#!/usr/bin/env python3
"""quarvelin-drives --from against a Prometheus server holding 1 000 machines of 20 drives each.

The server's storage is built with `promtool tsdb create-blocks-from openmetrics` from series made
here: per drive the node exporter's node_filesystem_* gauges (available bytes every 5 minutes over
the last 75 minutes, so the forecast has its hour; the others over the last minutes) and up per
machine. The reference is the same twelve queries asked of the same server by this script (the
server's own time to answer); the program's time is measured around the whole command, and its
own time is the difference. Memory is the command's peak resident size.

Usage: bench/fleet_scale.py BUILD_FOLDER [MACHINES] [DRIVES]
"""
import concurrent.futures
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

QUERIES = [
    'time()', 'up{}[5m]', 'node_filesystem_size_bytes{}', 'node_filesystem_avail_bytes{}',
    'node_filesystem_free_bytes{}', 'node_filesystem_files{}', 'node_filesystem_files_free{}',
    'node_filesystem_readonly{}', 'node_filesystem_device_error{}',
    'deriv(node_filesystem_avail_bytes{}[6h]) and node_filesystem_avail_bytes{} offset 1h',
    'quarvelin_drive_unreachable{}',
    'max by (instance) (max_over_time(timestamp(up{} == 1)[1d:1m]))',
]


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def write_openmetrics(path, machines, drives, now):
    size = 100 << 30
    with open(path, 'w') as out:
        def family(name, series_fn):
            out.write(f'# TYPE {name} gauge\n')
            for m in range(machines):
                for line in series_fn(m):
                    out.write(line)
        labels = lambda m, d: (f'device="/dev/sd{d}",fstype="ext4",instance="node{m:04d}:9100",'
                               f'job="node",mountpoint="/srv/d{d:02d}"')
        # The series go on for half an hour after they are made, so that the queries, made after
        # promtool and the server's start, find them fresh.
        ahead = now + 1800
        recent = range(now - 120, ahead, 240)
        family('up', lambda m: (f'up{{instance="node{m:04d}:9100",job="node"}} 1 {t}\n'
                                for t in range(now - 600, ahead, 15)))
        family('node_filesystem_avail_bytes',
               lambda m: (f'node_filesystem_avail_bytes{{{labels(m, d)}}} {size // 2 - (t - now + 75 * 60) * (m + d)} {t}\n'
                          for d in range(drives) for t in range(now - 75 * 60, ahead, 300)))
        for name, value in (('node_filesystem_size_bytes', size), ('node_filesystem_free_bytes', size // 2),
                            ('node_filesystem_files', 6553600), ('node_filesystem_files_free', 6000000),
                            ('node_filesystem_readonly', 0), ('node_filesystem_device_error', 0)):
            family(name, lambda m, name=name, value=value: (f'{name}{{{labels(m, d)}}} {value} {t}\n'
                                                             for d in range(drives) for t in recent))
        out.write('# EOF\n')


def ask(url, query):
    data = urllib.parse.urlencode({'query': query}).encode()
    with urllib.request.urlopen(url + '/api/v1/query', data, timeout=60) as reply:
        return len(reply.read())


def ask_all(url):
    with concurrent.futures.ThreadPoolExecutor(len(QUERIES)) as pool:
        return sum(pool.map(lambda q: ask(url, q), QUERIES))


def timed_run(arguments, folder):
    """The command's wall time, its own peak resident size (KB) and CPU time, its output and status."""
    with open(os.path.join(folder, 'out'), 'w+b') as out, open(os.path.join(folder, 'err'), 'w+b') as err:
        start = time.monotonic()
        child = subprocess.Popen(arguments, stdout=out, stderr=err)
        _, status, usage = os.wait4(child.pid, 0)
        took = time.monotonic() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return child.returncode, out.read(), err.read(), took, usage.ru_maxrss, usage.ru_utime + usage.ru_stime


def main():
    build = sys.argv[1]
    machines = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    drives = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    program = os.path.join(build, 'src', 'quarvelin-drives')
    folder = tempfile.mkdtemp(prefix='quarvelin-fleet-bench-')
    server = None
    try:
        now = int(time.time())
        metrics = os.path.join(folder, 'fleet.om')
        write_openmetrics(metrics, machines, drives, now)
        subprocess.run(['promtool', 'tsdb', 'create-blocks-from', 'openmetrics', metrics, os.path.join(folder, 'tsdb')],
                       check=True, stdout=subprocess.DEVNULL)
        port = free_port()
        config = os.path.join(folder, 'prometheus.yml')
        with open(config, 'w') as out:
            out.write('global:\n  scrape_interval: 15s\n')
        server = subprocess.Popen(['prometheus', f'--config.file={config}', f'--storage.tsdb.path={folder}/tsdb',
                                   f'--web.listen-address=127.0.0.1:{port}', '--storage.tsdb.retention.time=30d'],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        url = f'http://127.0.0.1:{port}'
        deadline = time.monotonic() + 120
        while True:
            try:
                urllib.request.urlopen(url + '/-/ready', timeout=2).read()
                break
            except Exception:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.5)
        ask_all(url)  # warms the server's caches for both
        rounds = []
        for _ in range(3):
            start = time.monotonic()
            answer_bytes = ask_all(url)
            reference = time.monotonic() - start
            figures = {}
            for form in ([], ['--json'], ['--check']):
                status, out, err, took, rss, cpu = timed_run([program, '--from', url, '--timeout', '60'] + form, folder)
                assert status in (0, 1, 2), err
                figures[' '.join(form) or 'table'] = (took, rss, cpu, len(out))
            rounds.append((reference, answer_bytes, figures))
        best_reference = min(r[0] for r in rounds)
        print(f'{machines} machines x {drives} drives; answers {rounds[0][1] / 1e6:.1f} MB; '
              f'server alone (reference) {best_reference:.3f} s')
        for form in rounds[0][2]:
            took = min(r[2][form][0] for r in rounds)
            rss = max(r[2][form][1] for r in rounds)
            cpu = min(r[2][form][2] for r in rounds)
            print(f'  {form:8} whole {took:.3f} s = {took / best_reference:.2f} x reference; own time after the '
                  f'answers about {max(0.0, took - best_reference):.3f} s; CPU {cpu:.3f} s; peak RSS {rss / 1024:.0f} MB; '
                  f'output {rounds[0][2][form][3] / 1e6:.1f} MB')
    finally:
        if server:
            server.kill()
            server.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
