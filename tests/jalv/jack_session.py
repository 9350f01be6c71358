#!/usr/bin/python3
"""Plays a stereo file into a JACK client's inputs and records its outputs, together with
what went in, on the same JACK cycles.

jack_session.py play INPUT.wav CLIENT RECORDED_IN.wav RECORDED_OUT.wav
    connects a player client's outputs to CLIENT's audio inputs and CLIENT's audio outputs
    to a recorder client, which also records the player. Both are JACK clients of the
    running server; the server runs them and CLIENT in the order their connections give,
    so the two recordings line up sample for sample. Recording starts a little before the
    file and ends a little after it.
jack_session.py play-in-time INPUT CLIENT RECORDED_IN.wav RECORDED_OUT.wav BPM CHANGE_SECONDS NEW_BPM REPORT
    makes a client of its own JACK's timebase master and starts the transport rolling at
    BPM in 4/4 before CLIENT is there, waits for CLIENT's audio ports, then plays and
    records as play does; the transport gives NEW_BPM from the first cycle CHANGE_SECONDS
    into the recording. REPORT gets "appeared FRAMES" (when CLIENT's ports appeared, so how
    long it ran before, give or take a cycle or two; negative) and "new-tempo FRAMES" (from
    when the transport gave the new tempo), counted from the recording's first frame
jack_session.py match-in-time RECEIVED.wav SENT.wav REPORT PERIOD RENDER_TOOL [RENDER_ARGS...]
    finds how long CLIENT ran before the recording (whole periods around the "appeared"
    REPORT gives): the length of silence before SENT.wav after which RENDER_TOOL renders,
    bit for bit, what was received up to the new tempo; and checks that what was received
    differs from that render exactly from the new tempo's first frame on
jack_session.py thread-policy PID
    prints how the threads of process PID are scheduled: "realtime" if any runs under
    SCHED_FIFO or SCHED_RR, "normal" otherwise
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

import jack
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from wavfile import read_float, write_float  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import host_audio  # noqa: E402

LEAD_SECONDS = 0.25
TAIL_SECONDS = 0.25
TIME_LIMIT_SECONDS = 60


def audio_ports(client, name, is_input):
    ports = client.get_ports(name + ":", is_audio=True, is_input=is_input, is_output=not is_input)
    if len(ports) != 2:
        raise SystemExit(f"FAIL: {name} has {len(ports)} audio {'inputs' if is_input else 'outputs'}, not 2")
    return ports


def play(input_path, plugin, recorded_in, recorded_out, on_start=None):
    rate, signal = read_float(input_path)
    player = jack.Client("vesmire-player", no_start_server=True)
    recorder = jack.Client("vesmire-recorder", no_start_server=True)
    if player.samplerate != rate:
        raise SystemExit(f"FAIL: JACK runs at {player.samplerate} Hz, the file at {rate} Hz")

    lead = int(LEAD_SECONDS * rate)
    total = lead + signal.shape[0] + int(TAIL_SECONDS * rate)
    source = np.zeros((total, 2), np.float32)
    source[lead:lead + signal.shape[0]] = signal
    heard = np.zeros((total, 4), np.float32)
    started = {"at": None, "go": False}
    done = threading.Event()

    outs = [player.outports.register(f"out_{c + 1}") for c in range(2)]
    ins = [recorder.inports.register(f"in_{c + 1}") for c in range(4)]

    # Both count samples by JACK's frame time, which is the same for every client in a cycle.
    @player.set_process_callback
    def send(frames):
        if started["go"] and started["at"] is None:
            started["at"] = player.last_frame_time
            if on_start is not None:
                on_start(player)
        start = player.last_frame_time - started["at"] if started["at"] is not None else total
        count = max(0, min(frames, total - start))
        for c, port in enumerate(outs):
            buffer = port.get_array()
            buffer[:] = 0.0
            buffer[:count] = source[start:start + count, c]

    @recorder.set_process_callback
    def keep(frames):
        if started["at"] is None or recorder.last_frame_time < started["at"]:
            return
        start = recorder.last_frame_time - started["at"]
        count = max(0, min(frames, total - start))
        for c, port in enumerate(ins):
            heard[start:start + count, c] = port.get_array()[:count]
        if start + count >= total:
            done.set()

    player.activate()
    recorder.activate()
    try:
        for port, target in zip(outs, audio_ports(player, plugin, True)):
            player.connect(port, target)
        for port, target in zip(audio_ports(recorder, plugin, False) + outs, ins):
            recorder.connect(port, target)
        started["go"] = True
        if not done.wait(TIME_LIMIT_SECONDS):
            raise SystemExit("FAIL: the recording did not finish")
        blocksize = player.blocksize
    finally:
        player.deactivate()
        recorder.deactivate()
        player.close()
        recorder.close()

    write_float(recorded_in, rate, heard[:, 2:])
    write_float(recorded_out, rate, heard[:, :2])
    print(f"recorded {total} frames at {rate} Hz in JACK blocks of {blocksize}")
    return 0


def play_in_time(input_path, plugin, recorded_in, recorded_out, bpm, change_seconds, new_bpm, report):
    bpm, new_bpm = float(bpm), float(new_bpm)
    transport = jack.Client("vesmire-transport", no_start_server=True)
    period = transport.blocksize
    change = -(-int(float(change_seconds) * transport.samplerate) // period) * period
    shared = {"switch": None, "from": None, "beats": 0.0, "frame": None, "bpm": bpm}

    # Bars of four beats; the callback fills in the next cycle's position, and counts the
    # beats from cycle to cycle, so a new tempo only changes how fast they go on.
    @transport.set_timebase_callback
    def timebase(state, blocksize, pos, new_pos):
        now = new_bpm if shared["switch"] is not None and pos.frame >= shared["switch"] else bpm
        if now == new_bpm and shared["from"] is None:
            shared["from"] = pos.frame
        if shared["frame"] is not None:
            shared["beats"] += (pos.frame - shared["frame"]) / transport.samplerate * shared["bpm"] / 60.0
        shared["frame"], shared["bpm"] = pos.frame, now
        whole = int(shared["beats"])
        pos.valid = jack.POSITION_BBT
        pos.bar, pos.beat = whole // 4 + 1, whole % 4 + 1
        pos.tick = int((shared["beats"] - whole) * 1920)
        pos.bar_start_tick = (pos.bar - 1) * 4 * 1920.0
        pos.beats_per_bar, pos.beat_type, pos.ticks_per_beat = 4.0, 4.0, 1920.0
        pos.beats_per_minute = now

    transport.activate()
    transport.transport_start()
    try:
        appeared = None
        for _ in range(1200):
            if len(transport.get_ports(plugin + ":", is_audio=True)) == 4:
                appeared = transport.frame_time
                break
            time.sleep(0.025)
        if appeared is None:
            raise SystemExit(f"FAIL: {plugin} made no audio ports")

        # While the transport rolls, its frame and JACK's frame time move together.
        def on_start(player):
            state, position = player.transport_query()
            shared["started"] = (player.last_frame_time, position["frame"])
            shared["switch"] = position["frame"] + change

        result = play(input_path, plugin, recorded_in, recorded_out, on_start)
    finally:
        transport.deactivate()
        transport.close()

    started_frame_time, started_transport = shared["started"]
    with open(report, "w") as out:
        out.write(f"appeared {appeared - started_frame_time}\n")
        out.write(f"new-tempo {shared['from'] - started_transport}\n")
    return result


def match_in_time(received_path, sent_path, report, period, render, *render_args):
    period = int(period)
    facts = dict(line.split() for line in open(report))
    appeared, new_tempo = int(facts["appeared"]), int(facts["new-tempo"])
    rate, sent = read_float(sent_path)
    _, received = read_float(received_path)
    with tempfile.TemporaryDirectory() as scratch:
        # JACK runs it in whole periods, and the recording starts on one.
        around = round(-appeared / period) * period
        for ran in sorted(range(around - 8 * period, around + 8 * period + 1, period), key=lambda n: abs(n - around)):
            if ran < 0:
                continue
            padded, rendered = os.path.join(scratch, "padded.wav"), os.path.join(scratch, "rendered.wav")
            write_float(padded, rate, np.vstack([np.zeros((ran, 2), np.float32), sent]))
            subprocess.run([render, "--quiet", *render_args, padded, rendered], check=True)
            expected = read_float(rendered)[1][ran:]
            if not host_audio.bits_equal(expected[:new_tempo], received[:new_tempo]):
                continue
            differ = np.nonzero(np.any(expected.view(np.uint32) != received.view(np.uint32), axis=1))[0]
            print(f"{new_tempo} frames bit-identical to {os.path.basename(render)} {' '.join(render_args)}, "
                  f"after the {ran} frames the plug-in ran before the recording")
            if len(differ) == 0 or differ[0] != new_tempo:
                print(f"FAIL: the new tempo from frame {new_tempo} on does not show there: "
                      f"{'no frame differs' if len(differ) == 0 else f'the first difference is at {differ[0]}'}")
                return 1
            print(f"the transport's new tempo shows from frame {new_tempo} on, where it came")
            return 0
    print(f"FAIL: no run of {-appeared} frames, give or take 8 periods of {period}, before the recording makes the render match")
    return 1


def thread_policy(pid):
    realtime = False
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            realtime |= os.sched_getscheduler(int(task)) in (os.SCHED_FIFO, os.SCHED_RR)
        except ProcessLookupError:
            pass
    print("realtime" if realtime else "normal")
    return 0


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    sys.exit({"play": play, "play-in-time": play_in_time, "match-in-time": match_in_time, "thread-policy": thread_policy}[command](*args))
