#!/usr/bin/env python3
"""The poster example of examples/slurm/ on a real Slurm cluster of one node.

Starts munged, slurmctld and slurmd from Debian's packages in a temporary folder, on ports of
their own, submits the poster as a job array with the example's submit-poster, and compares the
joined picture byte for byte with one render of the whole. Then it removes one part, submits it
again with a far slower view so that it is still running when scancel stops it, and checks that
it ended by SIGTERM and left no file behind; run again with the poster's view, the part joins
into the same poster.

    poster_on_slurm.py --program build/release/ostrilo-cli --examples examples/slurm

Exits with SKIP (77) when it cannot run here: not root (slurmd starts the tasks as their user),
no Slurm or munge programs, or daemons that do not come up on this machine. Every wait is for a
condition; its limit (HANG_SECONDS) only stops a hang.
"""

import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
HANG_SECONDS = 300

# The poster: the seahorse valley, small and quick. The part that is cancelled is rendered
# instead with SLOW_VIEW, a tiny square of the neck between the main cardioid and the period-2
# bulb, where the points of band SLOW_PART, across the real axis, escape or settle only after
# very many iterations: at that limit the band takes far longer than the test, so scancel meets
# it running.
POSTER = {"X": "-0.748", "Y": "0.095", "SIDE": "0.006", "LIMIT": "1000", "SIZE": "300x200",
          "PARTS": "4"}
SLOW_PART = 1
SLOW_VIEW = {"X": "-0.75", "Y": "-0.00001", "SIDE": "0.00002", "LIMIT": "1000000000"}

FINISHED_STATES = {"COMPLETED", "FAILED", "CANCELLED", "TIMEOUT", "NODE_FAIL", "OUT_OF_MEMORY",
                   "PREEMPTED", "BOOT_FAIL", "DEADLINE"}

DAEMON_PROGRAMS = ["mungekey", "munged", "slurmctld", "slurmd"]
CLIENT_PROGRAMS = ["sbatch", "scontrol", "scancel", "squeue", "sinfo"]


class Skip(Exception):
    """This machine cannot run the test; the message says why."""


class Failure(Exception):
    pass


def wait_for(what, condition, interval=0.2):
    """Returns condition()'s first true value; fails after HANG_SECONDS, which only a hang takes."""
    deadline = time.monotonic() + HANG_SECONDS
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"still waiting after {HANG_SECONDS} s for {what}")
        time.sleep(interval)


def free_port():
    """A TCP port that nothing listens on now, on every address (slurmd binds them all)."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("", 0))
        return probe.getsockname()[1]


def run(command, **options):
    return subprocess.run(command, check=False, capture_output=True, text=True, **options)


class Cluster:
    """munged, slurmctld and slurmd, with every file of theirs under root."""

    def __init__(self, root):
        self.root = root
        self.daemons = []
        self.node = socket.gethostname().split(".")[0]
        self.env = dict(os.environ, SLURM_CONF=os.path.join(root, "slurm.conf"))
        # A Slurm variable of a job that runs this test would steer the commands to that job.
        for name in list(self.env):
            if name.startswith(("SLURM_", "SBATCH_", "SQUEUE_", "SINFO_", "SCANCEL_")) and \
                    name != "SLURM_CONF":
                del self.env[name]

    def path(self, *names):
        return os.path.join(self.root, *names)

    def start(self):
        # munged wants its socket's folders searchable by all, and its key readable by it alone.
        os.chmod(self.root, 0o755)
        for folder, mode in [("munge-key", 0o700), ("munge-run", 0o755), ("state", 0o700),
                             ("spool", 0o755), ("log", 0o755)]:
            os.mkdir(self.path(folder), mode)
        key = self.path("munge-key", "munge.key")
        created = run(["mungekey", "--create", f"--keyfile={key}"])
        if created.returncode != 0:
            raise Skip(f"mungekey could not create a key: {created.stderr.strip()}")
        self.munge_socket = self.path("munge-run", "munge.socket")
        self.spawn("munged", ["munged", "--foreground", f"--socket={self.munge_socket}",
                              f"--key-file={key}", f"--log-file={self.path('log', 'munged.log')}",
                              f"--pid-file={self.path('munge-run', 'munged.pid')}",
                              f"--seed-file={self.path('munge-key', 'munged.seed')}"])
        self.wait_for_daemon("munged", lambda: os.path.exists(self.munge_socket))

        self.write_config()
        self.spawn("slurmctld", ["slurmctld", "-D", "-i", "-f", self.env["SLURM_CONF"]])
        self.spawn("slurmd", ["slurmd", "-D", "-N", self.node, "-f", self.env["SLURM_CONF"]])
        self.wait_for_daemon("the node to be idle", self.node_is_idle)

    def write_config(self):
        found = run(["slurmd", "-C"], env=self.env)
        hardware = found.stdout.splitlines()[0] if found.returncode == 0 and found.stdout else ""
        if not hardware.startswith("NodeName="):
            raise Skip(f"slurmd -C did not describe this machine: {found.stderr.strip()}")
        # The node's processors as slurmd counts them; its memory is left to the default, so
        # that a little less memory free at the next start does not drain it.
        cpus = [field for field in hardware.split()[1:] if not field.startswith("RealMemory=")]
        lines = [
            "ClusterName=ostrilotest",
            "SlurmctldHost=localhost",
            f"SlurmctldPort={free_port()}",
            f"SlurmdPort={free_port()}",
            "SlurmUser=root",
            "SlurmdUser=root",
            "AuthType=auth/munge",
            "CredType=cred/munge",
            f"AuthInfo=socket={self.munge_socket}",
            f"StateSaveLocation={self.path('state')}",
            f"SlurmdSpoolDir={self.path('spool')}",
            f"SlurmctldPidFile={self.path('state', 'slurmctld.pid')}",
            f"SlurmdPidFile={self.path('spool', 'slurmd.pid')}",
            f"SlurmctldLogFile={self.path('log', 'slurmctld.log')}",
            f"SlurmdLogFile={self.path('log', 'slurmd.log')}",
            "SlurmctldDebug=info",
            "SlurmdDebug=info",
            # No cgroups: the node is an ordinary process tree, in a container or not.
            "ProctrackType=proctrack/linuxproc",
            "TaskPlugin=task/none",
            "JobAcctGatherType=jobacct_gather/none",
            "AccountingStorageType=accounting_storage/none",
            "JobCompType=jobcomp/none",
            "MpiDefault=none",
            "SwitchType=switch/none",
            "SchedulerType=sched/backfill",
            "SelectType=select/cons_tres",
            "SelectTypeParameters=CR_CPU",
            "ReturnToService=2",
            # Finished jobs stay known to scontrol for the test's checks.
            "MinJobAge=3600",
            f"NodeName={self.node} NodeAddr=127.0.0.1 {' '.join(cpus)} State=UNKNOWN",
            "PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP",
        ]
        with open(self.env["SLURM_CONF"], "w", encoding="utf-8") as conf:
            conf.write("\n".join(lines) + "\n")

    def spawn(self, name, command):
        log = open(self.path("log", f"{name}.out"), "wb")
        self.daemons.append((name, subprocess.Popen(command, env=self.env, stdout=log,
                                                    stderr=subprocess.STDOUT,
                                                    stdin=subprocess.DEVNULL)))
        log.close()

    def wait_for_daemon(self, what, condition):
        def up():
            for name, daemon in self.daemons:
                if daemon.poll() is not None:
                    raise Skip(f"{name} ended with {daemon.returncode} at its start here:\n"
                               + self.logs())
            return condition()
        try:
            wait_for(what, up)
        except Failure as hang:
            raise Skip(f"the cluster did not come up: {hang}\n" + self.logs()) from None

    def node_is_idle(self):
        state = self.command(["sinfo", "-h", "-n", self.node, "-o", "%t"], check=False)
        return state.returncode == 0 and state.stdout.strip() == "idle"

    def command(self, command, check=True, env=None, **options):
        result = run(command, env=env or self.env, **options)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(command)} ended with {result.returncode}:\n"
                          f"{result.stdout}{result.stderr}")
        return result

    def logs(self):
        text = []
        folder = self.path("log")
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as log:
                tail = log.read()[-3000:]
            text.append(f"--- {name}\n{tail}")
        return "\n".join(text)

    def stop(self):
        """Cancels every job, then ends the daemons; runs whatever happened before."""
        if any(daemon.poll() is None for name, daemon in self.daemons if name == "slurmctld"):
            self.command(["scancel", "--full", "--partition=test"], check=False)
            try:
                wait_for("the jobs to end", lambda: self.command(
                    ["squeue", "-h", "-o", "%i"], check=False).stdout.strip() == "")
            except Failure as hang:
                print(hang, file=sys.stderr)
        for name, daemon in reversed(self.daemons):
            if daemon.poll() is None:
                daemon.terminate()
                try:
                    daemon.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    daemon.kill()
                    daemon.wait()
        self.daemons = []
        # A task slurmd had started and could not end is ended here: any process still
        # working in this cluster's folder.
        for pid in processes_in(self.root):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def processes_in(folder):
    """The processes whose command line or working folder lies in folder."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                words = cmdline.read().decode(errors="replace").split("\0")
            cwd = os.readlink(f"/proc/{entry}/cwd")
        except OSError:
            continue
        inside = cwd == folder or cwd.startswith(folder + "/")
        if inside or any(folder + "/" in word for word in words):
            found.append(int(entry))
    return found


def catches_sigterm(pid):
    """Whether the process has installed its handler of SIGTERM (SigCgt in /proc/PID/status)."""
    try:
        with open(f"/proc/{pid}/status", encoding="ascii") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) & (1 << (signal.SIGTERM - 1)))
    except OSError:
        pass
    return False


def program_writing(program, output, work):
    """The pid of the program running in work with output as its --output, once it catches
    SIGTERM."""
    for pid in processes_in(work):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                words = cmdline.read().decode(errors="replace").split("\0")
            cwd = os.readlink(f"/proc/{pid}/cwd")
        except OSError:
            continue  # it has just ended
        absolute = [os.path.join(cwd, word) for word in words]
        if words[0] == program and output in absolute and catches_sigterm(pid):
            return pid
    return None


def job_records(cluster, job):
    """Each task's record (a dict of scontrol's fields) of job, an array's tasks included."""
    shown = cluster.command(["scontrol", "-o", "show", "job", job], check=False)
    if shown.returncode != 0:
        return []
    records = []
    for line in shown.stdout.splitlines():
        fields = dict(word.split("=", 1) for word in line.split() if "=" in word)
        records.append(fields)
    return records


def wait_until_finished(cluster, job, tasks):
    def finished():
        records = job_records(cluster, job)
        done = [r for r in records if r.get("JobState") in FINISHED_STATES]
        return done if len(done) == tasks and len(records) == tasks else None
    return wait_for(f"job {job} to finish", finished, interval=0.5)


def expect_success(cluster, job, tasks, work):
    for record in wait_until_finished(cluster, job, tasks):
        if record["JobState"] != "COMPLETED" or record["ExitCode"] != "0:0":
            logs = "".join(f"--- {name}\n{read_text(os.path.join(work, name))}"
                           for name in sorted(os.listdir(work)) if name.endswith(".log"))
            task = f"{record.get('ArrayJobId', record['JobId'])}_{record['ArrayTaskId']}" \
                if "ArrayTaskId" in record else record["JobId"]
            raise Failure(f"job {task} ended {record['JobState']} with {record['ExitCode']}:\n"
                          f"{logs}")


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as file:
        return file.read()


def same_bytes(first, second):
    with open(first, "rb") as a, open(second, "rb") as b:
        return a.read() == b.read()


def test(cluster, program, examples, root):
    work = os.path.join(root, "work")
    os.mkdir(work)
    parts = os.path.join(work, "parts")
    env = dict(cluster.env, OSTRILO=program, **POSTER)
    count = int(POSTER["PARTS"])
    # One processor a task: the node runs as many parts at once as it has processors.
    options = ["--cpus-per-task=1"]

    print("The poster as a job array and a join that depends on it")
    submitted = cluster.command([os.path.join(examples, "submit-poster")] + options,
                                cwd=work, env=env).stdout.split()
    if len(submitted) != 2 or not all(job.isdigit() for job in submitted):
        raise Failure(f"submit-poster printed {submitted}, not two job ids")
    array, join = submitted
    expect_success(cluster, array, count, parts)
    expect_success(cluster, join, 1, work)
    part_files = [f"poster-{k}.png" for k in range(count)]
    if sorted(n for n in os.listdir(parts) if n.endswith(".png")) != part_files:
        raise Failure(f"the parts folder holds {sorted(os.listdir(parts))}")

    whole = os.path.join(root, "whole.png")
    cluster.command([program, "--render", POSTER["X"], POSTER["Y"], POSTER["SIDE"],
                     "--limit", POSTER["LIMIT"], "--size", POSTER["SIZE"], "--quiet",
                     "--output", whole])
    poster = os.path.join(work, "poster.png")
    if not same_bytes(poster, whole):
        raise Failure("the joined poster differs from one render of the whole")
    print(f"  {count} parts joined: the same bytes as one render ({os.path.getsize(whole)} B)")

    print(f"Part {SLOW_PART} cancelled while it renders")
    slow_file = os.path.join(parts, f"poster-{SLOW_PART}.png")
    os.remove(slow_file)
    os.remove(poster)
    before = sorted(os.listdir(parts))
    slow = cluster.command(["sbatch", "--parsable", f"--array={SLOW_PART}"] + options
                           + [os.path.join(examples, "poster.sbatch")],
                           cwd=work, env=dict(env, **SLOW_VIEW)).stdout.strip()

    def running():
        records = job_records(cluster, slow)
        if records and records[0].get("JobState") in FINISHED_STATES:
            raise Failure(f"the slow part ended before it was cancelled: {records[0]}")
        return program_writing(program, slow_file, work)
    pid = wait_for("the slow part's program to run", running)
    cluster.command(["scancel", slow])
    [record] = wait_until_finished(cluster, slow, 1)
    wait_for("the cancelled program to end", lambda: not os.path.exists(f"/proc/{pid}"))
    # The task is the program (poster.sbatch execs it): its exit code is the program's, 0:15
    # when it ended by SIGTERM rather than returning a status of its own.
    if record["JobState"] != "CANCELLED" or record["ExitCode"] != f"0:{int(signal.SIGTERM)}":
        raise Failure(f"the cancelled part ended {record['JobState']} with {record['ExitCode']}, "
                      f"not CANCELLED by SIGTERM (0:{int(signal.SIGTERM)})")
    after = sorted(os.listdir(parts))
    if after != before:
        raise Failure(f"the cancelled part changed the parts folder: {before} -> {after}")
    print(f"  ended by SIGTERM ({record['ExitCode']}) and left no file")

    print(f"Part {SLOW_PART} run again, and the join again")
    again = cluster.command(["sbatch", "--parsable", f"--array={SLOW_PART}"] + options
                            + [os.path.join(examples, "poster.sbatch")],
                            cwd=work, env=env).stdout.strip()
    # As examples/README.md says: the join queued at once, to start when the part succeeds.
    rejoin = cluster.command(["sbatch", "--parsable", f"--dependency=afterok:{again}"] + options
                             + [os.path.join(examples, "poster-join.sbatch")],
                             cwd=work, env=env).stdout.strip()
    expect_success(cluster, again, 1, parts)
    expect_success(cluster, rejoin, 1, work)
    if not same_bytes(poster, whole):
        raise Failure("after the part ran again, the joined poster differs from one render")
    print("  joined again: the same bytes as one render")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="ostrilo-cli, built without Qt")
    parser.add_argument("--examples", required=True, help="the folder examples/slurm")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    examples = os.path.abspath(args.examples)

    if os.geteuid() != 0:
        print("SKIPPED: slurmd must run as root to start tasks; run the test as root")
        return SKIP
    missing = [name for name in DAEMON_PROGRAMS + CLIENT_PROGRAMS if not shutil.which(name)]
    if missing:
        print(f"SKIPPED: no {', '.join(missing)} here (Debian's slurmctld, slurmd, slurm-client "
              "and munge: tools/install-deps installs them)")
        return SKIP

    root = tempfile.mkdtemp(prefix="ostrilo-slurm-")
    cluster = Cluster(root)
    status = 1
    try:
        cluster.start()
        print(f"A cluster of one node ({cluster.node}) in {root}")
        test(cluster, program, examples, root)
        status = 0
    except Skip as reason:
        print(f"SKIPPED: {reason}")
        status = SKIP
    except Failure as failure:
        print(f"FAILED: {failure}\n{cluster.logs()}", file=sys.stderr)
    finally:
        cluster.stop()
        # A skip has printed its daemons' logs already; a failure keeps every file to look at.
        if status != 1:
            shutil.rmtree(root, ignore_errors=True)
        else:
            print(f"The cluster's files are kept in {root}", file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main())
