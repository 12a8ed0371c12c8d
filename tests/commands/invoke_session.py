"""One `vantrelo-invoke --session` for the command tests written in Python: numbered calls,
their answers, and channel messages by channel, read on two threads."""
import json
import subprocess
import sys
import threading


class Session:
    def __init__(self, invoke, env, check):
        self.check = check
        self.proc = subprocess.Popen([invoke, "--session"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=env, text=True, bufsize=1)
        self.lock = threading.Condition()
        self.results = {}
        self.channels = {}
        self.calls = 0
        self.next_channel = 0
        threading.Thread(target=self.read_stdout, daemon=True).start()
        threading.Thread(target=self.read_stderr, daemon=True).start()

    def read_stdout(self):
        for line in self.proc.stdout:
            kind, n, value = line.rstrip("\n").split(" ", 2)
            with self.lock:
                self.results[int(n)] = (kind == "result", json.loads(value))
                self.lock.notify_all()

    def read_stderr(self):
        for line in self.proc.stderr:
            if line.startswith("channel "):
                _, n, value = line.rstrip("\n").split(" ", 2)
                with self.lock:
                    self.channels.setdefault(int(n), []).append(json.loads(value))
                    self.lock.notify_all()
            elif not line.startswith("event "):
                sys.stderr.write("vantrelo-invoke: " + line)

    def channel(self):
        self.next_channel += 1
        return self.next_channel, f"__CHANNEL__:{self.next_channel}"

    def send(self, command, args=None):
        self.calls += 1
        self.proc.stdin.write(f"{command} {json.dumps(args or {})}\n")
        self.proc.stdin.flush()
        return self.calls

    def wait(self, n, timeout=60):
        with self.lock:
            self.lock.wait_for(lambda: n in self.results, timeout)
            return self.results.get(n, (False, f"no answer to call {n}"))

    def call(self, command, args=None, timeout=60):
        return self.wait(self.send(command, args), timeout)

    def ok(self, command, args=None, timeout=60):
        good, value = self.call(command, args, timeout)
        self.check(good, f"{command} {args} answered {value}")
        return value

    def events(self, channel, until=None, timeout=30):
        with self.lock:
            if until:
                self.lock.wait_for(lambda: any(until(e) for e in self.channels.get(channel, [])), timeout)
            return list(self.channels.get(channel, []))

    def close(self):
        self.proc.stdin.close()
        self.check(self.proc.wait(timeout=60) == 0, "the session ended cleanly")
