/*
 * Connects clips and scene sources to the audio system's voices. A clip gets its sound from a
 * file, found by its name or given in scene data, or from samples set by code; a file's samples
 * are read when data() is first called. A source's play() starts a voice and keeps its id in
 * voice_, where 0 means none, and is_playing() and time() ask the system about that id. One-shots
 * get voices too, but their ids are not kept here, so stop() ends them by source.
 */
#include "platform/audio/audio.h"

#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/scene_loader.h"

#include <algorithm>
#include <cstdlib>

namespace furrow {

FURROW_COMPONENT(AudioSource);

void AudioClip::set_file(std::filesystem::path file) {
    // The header is read before any member changes, so a file that throws leaves the clip with its
    // old sound and length.
    const WavInfo info = read_wav_info(file);
    file_ = std::move(file);
    data_.reset();
    load_failed_ = false;
    length = static_cast<float>(info.seconds());
}

void AudioClip::set_data(std::shared_ptr<const PcmData> data) {
    data_ = std::move(data);
    file_.clear();
    load_failed_ = false;
    // Null data leaves a clip with neither samples nor file, and a length of 0.
    length = data_ ? static_cast<float>(data_->seconds()) : 0.0f;
}

std::shared_ptr<const PcmData> AudioClip::data() const {
    // After a failed read the flag stops further tries, so a bad file is not read and logged again
    // on every play. set_file and set_data clear it.
    if (data_ || file_.empty() || load_failed_) return data_;
    try {
        data_ = std::make_shared<const PcmData>(read_wav(file_));
    } catch (const WavError& e) {
        load_failed_ = true;
        log_error(std::string("audio clip \"") + name() + "\": " + e.what());
    }
    return data_;
}

namespace {

// A clip's entry: its length in seconds, or a file of the generated sounds.
// A clip with a file (given here, or the generated sound of its name) takes
// its length from the file.
std::string configure_clip(AudioClip& clip, const FieldValue& entry, const Resolver&) {
    if (std::string e = only_keys(entry, {"length", "file"}); !e.empty()) return e;
    if (const FieldValue* length = entry.member("length")) {
        const auto* d = length->as<double>();
        // Written as !(*d > 0) so that NaN is refused along with zero and negative lengths; the
        // upper limit is 3600 seconds.
        if (!d || !(*d > 0) || *d > 3600) return "length: expected seconds, more than 0";
        // A clip that already has a file keeps the length from its header. If the entry names a
        // file as well, set_file below replaces the length set here.
        if (clip.file().empty()) clip.length = static_cast<float>(*d);
    }
    if (const FieldValue* file = entry.member("file")) {
        const auto* name = file->as<std::string>();
        if (!name || name->empty()) return "file: expected a file name";
        if (std::string problem = plain_name_problem(*name); !problem.empty())
            return "file: \"" + *name + "\" is not a file of the sound folder (" + problem + ")";
        try {
            clip.set_file(AudioClip::sound_dir() / *name);
        } catch (const WavError& e) {
            return std::string("file: ") + e.what();
        }
    }
    return {};
}

} // namespace

FURROW_ASSET_KIND(AudioClip, "clips", "audio clip", configure_clip);

std::filesystem::path AudioClip::sound_dir() {
    // A variable that is set but empty counts as unset and falls through to the built-in folder.
    if (const char* dir = std::getenv("FURROW_SOUND_DIR"); dir && *dir) return dir;
    return FURROW_SOUND_DIR;
}

std::filesystem::path AudioClip::generated_file(std::string_view name) {
    std::string file(name);
    std::replace(file.begin(), file.end(), ' ', '_');
    return sound_dir() / (file + ".wav");
}

void AudioClip::on_named() {
    // A name with a slash or backslash would point outside the sound folder, so such a clip takes
    // no generated file.
    if (name().empty() || name().find_first_of("/\\") != std::string::npos) return;
    const std::filesystem::path file = generated_file(name());
    std::error_code ec;
    // Having no generated sound is normal and not logged; the clip keeps its length and stays
    // silent.
    if (!std::filesystem::is_regular_file(file, ec)) return;
    try {
        set_file(file);
    } catch (const WavError& e) {
        log_error(std::string("audio clip \"") + name() + "\": " + e.what());
    }
}

void AudioListener::set_volume(float volume) {
    volume_ = clamp01(volume);
}

void AudioSource::play() {
    // Counted before the clip is looked at, so a play() without a clip counts too.
    ++plays_;
    AudioSystem& audio = AudioSystem::of(engine());
    // Playing again restarts the clip instead of layering it; one-shots of this source sound on.
    if (voice_) audio.stop(voice_);
    voice_ = 0;
    if (AudioClip* c = clip.get()) voice_ = audio.start(*this, *c, 1, true);
}

void AudioSource::stop() {
    if (auto* audio = engine().find_system<AudioSystem>()) audio->stop_all_of(*this);
    voice_ = 0;
}

bool AudioSource::is_playing() const {
    if (!voice_) return false;
    const auto* audio = engine().find_system<AudioSystem>();
    return audio && audio->playing(voice_);
}

float AudioSource::time() const {
    if (!voice_) return 0;
    const auto* audio = engine().find_system<AudioSystem>();
    return audio ? static_cast<float>(audio->position(voice_)) : 0.0f;
}

float AudioSource::audible_volume() const {
    if (mute) return 0;
    const AudioListener& ears = AudioListener::of(engine());
    // The factors multiply: a music source at 0.5, with the listener at 0.8 and music at 0.5,
    // comes out at 0.2.
    return clamp01(volume) * ears.volume() * (music ? ears.music_volume() : ears.effects_volume());
}

void AudioSource::play_one_shot(AudioClip* one, float volume_scale) {
    if (!one) return;
    // Recorded before the voice is asked for, so the history holds the request whether or not a
    // voice starts.
    one_shots_.push({Ref<AudioClip>(one), volume_scale, engine().time().real_time_precise()});
    AudioSystem::of(engine()).start(*this, *one, volume_scale, false);
}

void AudioSource::OnEnable() {
    // Runs on every enable, so a source switched off and on again starts its clip from the
    // beginning.
    if (play_on_awake && clip) play();
}

void AudioSource::OnDisable() {
    stop();
}

void AudioSource::declare(Declaration& d) {
    d.field("clip", clip).field("volume", volume).field("pitch", pitch).field("loop", loop);
    d.field("playOnAwake", play_on_awake).field("mute", mute).field("music", music);
    d.field("spatialBlend", spatial_blend)
        .field("minDistance", min_distance)
        .field("maxDistance", max_distance);
}

} // namespace furrow
