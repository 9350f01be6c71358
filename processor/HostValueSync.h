#pragma once

#include "AudioEntry.h"
#include "FiniteParameter.h"
#include "ParameterValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <mutex>

/** Brings what the host set on the processing thread to the framework's side of the
    plug-in: the parameters, and through them the window, the parameter tree and the
    host's controller. The processing thread only stores the values and counts them; this
    looks at the counts from the message thread, ten times a second, and while the window is
    open and the host keeps moving values, at every frame of a 60 Hz display, so the window
    follows its automation within a frame or two (an idle window costs no more wake-ups than
    none: under Wine each one is a call to the Wine server). It hands the moved values on:

    - through the host adapter's HostSync where it has one, which sets them as the
      framework sets a host's values (the VST3 wrapper then does not report them back to
      the host as the plug-in's own edits);
    - otherwise by setting the parameters themselves.

    A value the host sent that is no number is turned away on either thread; the host is
    then told, from the message thread, the value the parameter kept.

    The looking stops before anything it touches goes: the destructor stops the timer with
    the message thread held still, so no look is in progress or about to start, whichever
    thread a host tears the plug-in down on. */
class HostValueSync : private juce::Timer
{
public:
    using Parameters = std::array<juce::RangedAudioParameter*, vesmire::EntryParameters::bypass>;

    /** Looks at the values once start() is called, when the parameters are all there. */
    HostValueSync (juce::AudioProcessor& owner, const Parameters& parameters, vesmire::ParameterValues& values);
    ~HostValueSync() override;

    void start() { startTimerHz (rateHz); }

    /** Null waits for a delivery in progress, after which the adapter may go; until one is
        set again, the values wait (the framework's side is the adapter's to tell). */
    void setHostSync (vesmire::HostSync* sync);

    /** Hands on the values the host moved since the last time, and gives how many there were.
        Any thread but the processing one. */
    int sync();

    static constexpr int idleRateHz = 10;
    static constexpr int followingRateHz = 60;
    /** How long after the host last moved a value the window is still followed at every frame. */
    static constexpr double followingForMs = 1000.0;

private:
    void timerCallback() override;
    double normalisedValue (int index) const noexcept;

    juce::AudioProcessor& processor;
    const Parameters& parameters;
    vesmire::ParameterValues& values;
    std::atomic<vesmire::HostSync*> hostSync { nullptr };

    std::mutex syncing;
    bool adapterGone = false;
    std::array<std::uint32_t, vesmire::ParameterValues::count> delivered {};
    bool wasPlaying = false;
    int rateHz = idleRateHz;
    double lastMovedMs = -followingForMs;

    JUCE_DECLARE_NON_COPYABLE (HostValueSync)
};
