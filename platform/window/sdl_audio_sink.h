// The sound device in the window: the mixer's frames queued on an SDL audio
// device at 48 kHz stereo float.
#pragma once

#include "platform/audio/audio_system.h"

#include <cstdint>
#include <memory>
#include <span>

namespace furrow {

class SdlAudioSink : public AudioSink {
public:
    // The default sound device, or empty when there is none (or the driver is
    // SDL's dummy one); then one info line says the game runs silently.
    static std::unique_ptr<SdlAudioSink> open();
    ~SdlAudioSink() override;
    SdlAudioSink(const SdlAudioSink&) = delete;
    SdlAudioSink& operator=(const SdlAudioSink&) = delete;

    void write(std::span<const float> interleaved) override;

private:
    explicit SdlAudioSink(std::uint32_t device) : device_(device) {}
    std::uint32_t device_;
    bool started_ = false;
};

} // namespace furrow
