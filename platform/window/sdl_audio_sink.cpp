#include "platform/window/sdl_audio_sink.h"

#include "platform/core/log.h"

#include <SDL.h>
#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <cstring>
#include <string>

namespace furrow {
namespace {

constexpr std::uint32_t bytes_per_second = mix_rate * mix_channels * sizeof(float);
// Frames are queued as they are mixed; playback starts once this much is waiting,
// so a slow frame does not run the device dry at once.
// More than `most_queued` waiting means the game ran ahead of the device (a stall, a
// debugger): the excess is dropped rather than heard late.
#ifdef __EMSCRIPTEN__
// A page's frames come as the browser grants them, down to 10 a second on a slow phone, and
// the queue is refilled only once a frame: it holds several such frames.
constexpr std::uint32_t cushion = bytes_per_second / 4;     // 250 ms
constexpr std::uint32_t most_queued = bytes_per_second / 2; // 500 ms
#else
constexpr std::uint32_t cushion = bytes_per_second / 20;    // 50 ms
constexpr std::uint32_t most_queued = bytes_per_second / 4; // 250 ms
#endif

void silent(const std::string& why) {
    log_info("sound: " + why + "; the game runs silently");
}

// ALSA prints its own error lines for every device it fails to find; the player gets our
// one line instead. Its library is loaded by SDL when it tries the ALSA driver; loading it
// first (and keeping it loaded) lets the quiet handler be set before that.
// A page has no ALSA (and no dlopen: calling it stops the page).
#ifdef __EMSCRIPTEN__
void quiet_alsa() {}
#else
extern "C" void quiet_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NODELETE);
    if (!alsa) return; // no ALSA here: nothing to quieten
    if (auto* set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(quiet_alsa_error);
}
#endif

} // namespace

std::unique_ptr<SdlAudioSink> SdlAudioSink::open() {
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        silent(std::string("no sound device (") + SDL_GetError() + ")");
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0) {
        silent("no sound device (the dummy audio driver)");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = mix_rate;
    want.format = AUDIO_F32SYS;
    want.channels = mix_channels;
    want.samples = 1024;
    want.callback = nullptr; // queued from the frame loop
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        silent(std::string("no sound device (") + SDL_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::unique_ptr<SdlAudioSink>(new SdlAudioSink(device));
}

SdlAudioSink::~SdlAudioSink() {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioSink::write(std::span<const float> interleaved) {
    const auto bytes = static_cast<std::uint32_t>(interleaved.size_bytes());
    if (SDL_GetQueuedAudioSize(device_) + bytes > most_queued) return;
    if (SDL_QueueAudio(device_, interleaved.data(), bytes) != 0) return;
    if (!started_ && SDL_GetQueuedAudioSize(device_) >= cushion) {
        SDL_PauseAudioDevice(device_, 0);
        started_ = true;
    }
}

} // namespace furrow
