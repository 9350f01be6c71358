#!/usr/bin/python3
"""Plays a stereo file into a JACK client's inputs and records its outputs, together with
what went in, on the same JACK cycles.

jack_session.py play INPUT.wav CLIENT RECORDED_IN.wav RECORDED_OUT.wav
    connects a player client's outputs to CLIENT's audio inputs and CLIENT's audio outputs
    to a recorder client, which also records the player. Both are JACK clients of the
    running server; the server runs them and CLIENT in the order their connections give,
    so the two recordings line up sample for sample. Recording starts a little before the
    file and ends a little after it.
jack_session.py play-in-time INPUT CLIENT RECORDED_IN.wav RECORDED_OUT.wav BPM CHANGE_SECONDS NEW_BPM READY REPORT
    makes a client of its own JACK's timebase master and starts the transport rolling at
    BPM in 4/4, then creates READY: CLIENT is to be started after that. It waits for
    CLIENT's audio ports, then plays and records as play does; the transport gives NEW_BPM
    from the first cycle CHANGE_SECONDS into the recording. REPORT gets "ran-at-most FRAMES"
    (the frames from when the transport rolled to the recording's first, so the longest
    CLIENT can have run before it), "new-tempo FRAMES" (from when the transport gave the new
    tempo), counted from the recording's first frame, and "new-bpm NEW_BPM"
jack_session.py match-in-time RECEIVED.wav SENT.wav REPORT PERIOD CYCLE OTHER RENDER_TOOL [RENDER_ARGS...]
    finds from the audio how long CLIENT ran before the recording (whole periods, from as
    long as the transport rolled to CLIENT starting on the recording's last silent period;
    the oscillator comes round every CYCLE frames): the length of silence before SENT.wav
    after which RENDER_TOOL renders, bit for bit, what was received up to the new tempo.
    Then what was received must be that render given the new tempo from its frame on, all
    of it, bit for bit; differ from it without the new tempo exactly from the new tempo's
    frame on; and differ from the render with --set OTHER added
jack_session.py thread-policy PID
    prints how the threads of process PID are scheduled: "realtime" if any runs under
    SCHED_FIFO or SCHED_RR, "normal" otherwise
"""
import os
import sys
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


def play_in_time(input_path, plugin, recorded_in, recorded_out, bpm, change_seconds, new_bpm, ready, report):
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
        # CLIENT starts only after READY exists: from its first cycle the transport rolls
        # with a position of ours, and it cannot have run before this frame.
        for _ in range(2400):
            if transport.transport_state == jack.ROLLING and shared["frame"] is not None:
                break
            time.sleep(0.025)
        else:
            raise SystemExit("FAIL: the transport did not start rolling")
        rolled = transport.frame_time
        open(ready, "w").close()

        for _ in range(2400):
            if len(transport.get_ports(plugin + ":", is_audio=True)) == 4:
                break
            time.sleep(0.025)
        else:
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
        out.write(f"ran-at-most {started_frame_time - rolled}\n")
        out.write(f"new-tempo {shared['from'] - started_transport}\n")
        out.write(f"new-bpm {new_bpm:g}\n")
    return result


def match_in_time(received_path, sent_path, report, period, cycle, other, render, *render_args):
    facts = dict(line.split() for line in open(report))
    at_most, new_tempo, new_bpm = int(facts["ran-at-most"]), int(facts["new-tempo"]), facts["new-bpm"]
    period = int(period)
    rate, sent = read_float(sent_path)
    _, received = read_float(received_path)
    # JACK runs the client in whole periods, and the recording starts on one. Under load the
    # client may only start once the recording has: silence comes out until then, which is
    # what goes in until the file starts.
    silent_periods = int(np.argmax(np.any(sent != 0, axis=1))) // period
    leads = range(-silent_periods * period, at_most + 1, period)
    renders = host_audio.LeadRenders(received, sent, rate, [render, *render_args], frames=new_tempo)
    ran = host_audio.find_lead(renders, leads, float(cycle))
    if ran is None:
        print(f"FAIL: no run of {leads[0]} to {at_most} frames in periods of {period} before the recording makes "
              f"the render match ({len(renders.distances)} renders tried)")
        return 1
    print(f"{new_tempo} frames bit-identical to {os.path.basename(render)} {' '.join(render_args)}, after the {ran} "
          f"frames the plug-in ran before the recording (found from the audio among {leads[0]} to {at_most}, "
          f"{len(renders.distances)} renders)")

    whole = host_audio.LeadRenders(received, sent, rate, [render, *render_args])
    change = f"{new_bpm}@{ran + new_tempo}"
    if not host_audio.bits_equal(whole.render(ran, "--bpm", change), received):
        print(f"FAIL: what was received is not the render given --bpm {change}, the new tempo from its frame on")
        return 1
    differ = np.nonzero(np.any(whole.render(ran).view(np.uint32) != received.view(np.uint32), axis=1))[0]
    if len(differ) == 0 or differ[0] != new_tempo:
        print(f"FAIL: the new tempo from frame {new_tempo} on does not show there: "
              f"{'no frame differs' if len(differ) == 0 else f'the first difference is at {differ[0]}'}")
        return 1
    print(f"all {received.shape[0]} frames bit-identical once the render is given --bpm {change}: the transport's "
          f"new tempo shows from frame {new_tempo} on, where it came, and holds")
    if host_audio.bits_equal(whole.render(ran, "--bpm", change, "--set", other), received):
        print(f"FAIL: the render with {other} matches as well")
        return 1
    print(f"the render after as long with {other} differs")
    return 0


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
