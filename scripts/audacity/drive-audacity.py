#!/usr/bin/python3
"""Starts Debian's Audacity under Xvfb with a given HOME, sends it scripting commands through
mod-script-pipe and waits for it to quit. Prints each command and Audacity's answer; exits 1
when a command fails or Audacity does not answer.

    drive-audacity.py HOME COMMAND...

The last command should be `Exit:`. Run it in a private /tmp: the pipes' names are fixed.
"""
import os
import re
import select
import subprocess
import sys
import time

ANSWER_SECONDS = 300
START_SECONDS = 120
EXIT_SECONDS = 20
# An answer ends with this line and a blank one.
ANSWER_END = re.compile(rb"BatchCommand finished: [^\n]*\n\n")


def wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while not predicate():
        if time.monotonic() > deadline:
            raise TimeoutError(f"no {what} after {seconds} s")
        time.sleep(0.05)


class Pipe:
    @staticmethod
    def names():
        uid = os.getuid()
        return f"/tmp/audacity_script_pipe.to.{uid}", f"/tmp/audacity_script_pipe.from.{uid}"

    def __init__(self):
        to_name, from_name = Pipe.names()
        # Opened the moment they appear: Audacity's plug-in scanner, a second process, makes
        # them again a few seconds later and never answers on its copies.
        wait_for(lambda: os.path.exists(to_name) and os.path.exists(from_name), START_SECONDS, "scripting pipe")
        self.to_pipe = open(to_name, "w")
        self.from_fd = os.open(from_name, os.O_RDONLY)
        self.pending = b""

    def send(self, command):
        self.to_pipe.write(command + "\n")
        self.to_pipe.flush()

    def answer(self, seconds):
        """The next answer's lines, or None if none comes within seconds."""
        deadline = time.monotonic() + seconds
        while (end := ANSWER_END.search(self.pending)) is None:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([self.from_fd], [], [], remaining)[0]:
                return None
            chunk = os.read(self.from_fd, 65536)
            if not chunk:
                raise EOFError("Audacity closed its pipe")
            self.pending += chunk
        block, self.pending = self.pending[:end.end() - 2], self.pending[end.end():]
        return block.decode(errors="replace").split("\n")

    def answer_to_command(self):
        # Skips answers to pings that arrived late.
        while True:
            lines = self.answer(ANSWER_SECONDS)
            if lines is None:
                raise TimeoutError(f"no answer after {ANSWER_SECONDS} s")
            if not lines[0].startswith("ping "):
                return lines

    def wait_until_ready(self):
        # Commands sent before Audacity is ready are dropped without an answer.
        deadline = time.monotonic() + START_SECONDS
        count = 0
        while time.monotonic() < deadline:
            count += 1
            self.send(f"Message: Text=\"ping {count}\"")
            if self.answer(2) is not None:
                return
        raise TimeoutError(f"no answer to a ping after {START_SECONDS} s")


def main():
    home, commands = sys.argv[1], sys.argv[2:]
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"), VST_PATH=os.path.join(home, ".vst"),
               LV2_PATH=os.path.join(home, ".lv2"))
    log = open(os.path.join(home, "audacity.log"), "a")
    for stale in Pipe.names():
        if os.path.exists(stale):
            os.unlink(stale)
    audacity = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "audacity"],
                                env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        pipe = Pipe()
        pipe.wait_until_ready()
        failed = False
        for command in commands:
            print(f"> {command}", flush=True)
            pipe.send(command)
            if command.startswith("Exit:"):
                break
            lines = pipe.answer_to_command()
            print("\n".join(f"  {line}" for line in lines), flush=True)
            failed |= lines[-1] != "BatchCommand finished: OK"
        try:
            audacity.wait(timeout=EXIT_SECONDS)
        except subprocess.TimeoutExpired:
            # Audacity may still ask whether to save the emptied project; the work is done.
            print(f"  (Audacity still open {EXIT_SECONDS} s after Exit:, closed)", flush=True)
        return 1 if failed else 0
    except (TimeoutError, EOFError) as error:
        print(f"Audacity did not answer: {error} (log: {log.name})", file=sys.stderr)
        return 1
    finally:
        if audacity.poll() is None:
            audacity.kill()
            audacity.wait()


if __name__ == "__main__":
    sys.exit(main())
