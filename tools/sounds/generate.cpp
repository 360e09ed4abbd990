// Makes the game's sounds: `furrow_sounds OUT_DIR` writes one WAV per clip.
// Everything is synthesised from a fixed seed, so every build makes the same files.
#include "menu/customisation_shop_items.h"
#include "platform/audio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

using furrow::PcmData;

constexpr int rate = 48000;
constexpr double two_pi = 2 * std::numbers::pi;

// A small deterministic noise source (xorshift), one per sound so sounds do not
// change when another one is edited.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    double next() { // -1..1
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return static_cast<double>(s_ >> 11) / static_cast<double>(1ull << 52) - 1.0;
    }
    double uniform(double lo, double hi) { return lo + (hi - lo) * (next() + 1) / 2; }

private:
    std::uint64_t s_;
};

// One-pole low-pass, the building block of every filtered noise here.
class LowPass {
public:
    void set(double cutoff) { a_ = 1 - std::exp(-two_pi * cutoff / rate); }
    double operator()(double x) { return y_ += a_ * (x - y_); }

private:
    double a_ = 1;
    double y_ = 0;
};

// Second-order band-pass (a resonator), for knocks and the engine's body.
class Resonator {
public:
    Resonator(double freq, double q) {
        const double w = two_pi * freq / rate;
        const double alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        b0_ = alpha / a0;
        a1_ = -2 * std::cos(w) / a0;
        a2_ = (1 - alpha) / a0;
    }
    double operator()(double x) {
        const double y = b0_ * x - b0_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double b0_, a1_, a2_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

std::size_t samples(double seconds) {
    return static_cast<std::size_t>(std::lround(seconds * rate));
}

// Scales the loudest sample to `peak`.
void normalise(std::vector<double>& v, double peak) {
    double top = 0;
    for (double x : v)
        top = std::max(top, std::fabs(x));
    if (top > 0)
        for (double& x : v)
            x *= peak / top;
}

// A short fade at both ends so one-shots neither start nor stop with a click.
void edges(std::vector<double>& v, double in_seconds, double out_seconds) {
    const std::size_t in = std::min(v.size(), samples(in_seconds));
    const std::size_t out = std::min(v.size(), samples(out_seconds));
    for (std::size_t i = 0; i < in; ++i)
        v[i] *= static_cast<double>(i) / static_cast<double>(in);
    for (std::size_t i = 0; i < out; ++i)
        v[v.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(out);
}

PcmData pcm(const std::vector<double>& v) {
    PcmData d;
    d.sample_rate = rate;
    d.channels = 1;
    d.samples.reserve(v.size());
    for (double x : v)
        d.samples.push_back(static_cast<float>(std::clamp(x, -1.0, 1.0)));
    return d;
}

// --- clicks ---------------------------------------------------------------

std::vector<double> click(double freq, double seconds, double decay, std::uint64_t seed) {
    std::vector<double> v(samples(seconds));
    Noise noise(seed);
    LowPass tick;
    tick.set(6000);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double env = std::exp(-t / decay);
        v[i] = env * (0.7 * std::sin(two_pi * freq * t) +
                      0.5 * tick(noise.next()) * std::exp(-t / (decay * 0.3)));
    }
    return v;
}

// --- music ----------------------------------------------------------------

double midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

enum class Voice { pluck, soft, bell, bass };

// Adds one note into a looping buffer: whatever rings past the end wraps round to
// the start, so the loop joins without a seam.
void note(std::vector<double>& loop, double start, double length, int pitch, double amp,
          Voice voice) {
    const double f = midi(pitch);
    const double ring = voice == Voice::soft ? length + 0.15 : length * 1.6 + 0.3;
    const std::size_t first = samples(start);
    const std::size_t count = samples(ring);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        double env = 0, x = 0;
        switch (voice) {
        case Voice::pluck: // a plucked string: bright at first, then mellow
            env = std::exp(-t * 5.0) * std::min(1.0, t * 400);
            x = std::sin(two_pi * f * t) + 0.5 * std::exp(-t * 9) * std::sin(two_pi * 2 * f * t) +
                0.25 * std::exp(-t * 14) * std::sin(two_pi * 3 * f * t);
            break;
        case Voice::soft: { // a reedy pad with a slow swell
            const double a = std::min(1.0, t / 0.06);
            const double r = t > length ? std::max(0.0, 1 - (t - length) / 0.15) : 1.0;
            env = a * r;
            x = std::sin(two_pi * f * t) + 0.3 * std::sin(two_pi * 3 * f * t) +
                0.12 * std::sin(two_pi * 5 * f * t);
            break;
        }
        case Voice::bell: // frequency modulation, a glassy bell
            env = std::exp(-t * 2.8) * std::min(1.0, t * 300);
            x = std::sin(two_pi * f * t + 1.8 * std::exp(-t * 3) * std::sin(two_pi * 3.5 * f * t));
            break;
        case Voice::bass:
            env = std::exp(-t * 3.0) * std::min(1.0, t * 200);
            x = std::sin(two_pi * f * t) + 0.2 * std::sin(two_pi * 2 * f * t);
            break;
        }
        loop[(first + i) % loop.size()] += amp * env * x;
    }
}

struct Song {
    double bpm;
    int root;                             // midi note of the key
    std::vector<std::vector<int>> chords; // one bar each, semitones above the root
    std::vector<int> melody;              // eighth notes, semitones above root + 12; -99 rests
    Voice lead;
    Voice pad;
};

std::vector<double> music(const Song& song) {
    const double beat = 60.0 / song.bpm;
    const std::size_t bars = song.chords.size();
    std::vector<double> loop(samples(static_cast<double>(bars) * 4 * beat), 0.0);
    for (std::size_t bar = 0; bar < bars; ++bar) {
        const double at = static_cast<double>(bar) * 4 * beat;
        const auto& chord = song.chords[bar];
        // Bass on beats 1 and 3, the chord held as a pad.
        note(loop, at, beat * 1.8, song.root - 12 + chord[0], 0.45, Voice::bass);
        note(loop, at + 2 * beat, beat * 1.8, song.root - 12 + chord[0], 0.35, Voice::bass);
        for (int step : chord)
            note(loop, at, 4 * beat * 0.95, song.root + step, 0.09, song.pad);
    }
    for (std::size_t i = 0; i < song.melody.size(); ++i) {
        if (song.melody[i] == -99) continue;
        note(loop, static_cast<double>(i) * beat / 2, beat / 2 * 0.9,
             song.root + 12 + song.melody[i], 0.3, song.lead);
    }
    normalise(loop, 0.5);
    return loop;
}

// --- horns ----------------------------------------------------------------

// Two reedy tones sounding together, each soft-saturated like a horn's diaphragm;
// `beeps` splits the sound into short blasts.
std::vector<double> horn(double f1, double f2, double seconds, int beeps) {
    std::vector<double> v(samples(seconds));
    const double blast = seconds / beeps;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double in_blast = std::fmod(t, blast);
        const double on = beeps > 1 && in_blast > blast * 0.75 ? 0.0 : 1.0;
        const double a = std::min(1.0, in_blast / 0.015);
        const double r =
            std::min(1.0, std::max(0.0, (blast * (beeps > 1 ? 0.75 : 1) - in_blast) / 0.03));
        const double x = std::tanh(1.6 * std::sin(two_pi * f1 * t)) +
                         0.8 * std::tanh(1.6 * std::sin(two_pi * f2 * t));
        v[i] = on * a * r * x;
    }
    normalise(v, 0.7);
    return v;
}

// --- thunder --------------------------------------------------------------

std::vector<double> thunder(double seconds, bool near, std::uint64_t seed) {
    std::vector<double> v(samples(seconds));
    Noise noise(seed);
    LowPass crack, rumble1, rumble2, swell;
    crack.set(3500);
    rumble1.set(near ? 180 : 90);
    rumble2.set(near ? 180 : 90);
    swell.set(3);
    const double onset = near ? 0.0 : 0.5;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double n = noise.next();
        // The crack: a hard, bright burst at the start of a near strike.
        const double c = near ? crack(n) * std::exp(-t / 0.12) * 1.4 : 0.0;
        // The rumble: deep noise whose loudness wanders as echoes arrive.
        const double body = rumble2(rumble1(n)) * 14;
        const double wobble =
            0.6 + 0.4 * std::sin(two_pi * 0.9 * t + 2 * std::sin(two_pi * 0.37 * t));
        const double rise = std::min(1.0, std::max(0.0, (t - onset) / (near ? 0.08 : 0.9)));
        const double fall = std::exp(-std::max(0.0, t - onset) / (near ? 1.1 : 1.6));
        v[i] = c + body * wobble * rise * fall * (1 + 0.5 * swell(noise.next()));
    }
    edges(v, 0.002, 0.3);
    normalise(v, near ? 0.9 : 0.7);
    return v;
}

// --- footsteps ------------------------------------------------------------

// A foot on soil: a low thud and a short scuff of filtered noise.
std::vector<double> step(double thud_freq, double scuff_freq, std::uint64_t seed) {
    std::vector<double> v(samples(0.16));
    Noise noise(seed);
    Resonator scuff(scuff_freq, 1.5);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double thud = std::sin(two_pi * thud_freq * t * (1 - 0.8 * t)) * std::exp(-t / 0.03);
        const double grit = scuff(noise.next()) * std::exp(-t / 0.045) * 1.5;
        v[i] = 0.8 * thud + grit;
    }
    edges(v, 0.001, 0.02);
    normalise(v, 0.6);
    return v;
}

// --- engine ---------------------------------------------------------------

// A diesel at idle: a firing pulse 30 times a second ringing the engine block,
// one second long and exactly periodic, so the loop has no seam. Its strongest
// component is 90 Hz (the block's ring, a multiple of the firing rate).
std::vector<double> engine_loop() {
    constexpr double firing = 30;
    std::vector<double> v(samples(1.0), 0.0);
    const std::size_t period = samples(1.0 / firing);
    Noise noise(7);
    // One pulse, rung through the block; then laid down 30 times.
    std::vector<double> pulse(period, 0.0);
    for (std::size_t i = 0; i < period; ++i) {
        const double t = static_cast<double>(i) / rate;
        pulse[i] = std::exp(-t / 0.008) *
                   (std::sin(two_pi * 90 * t) * 1.0 + 0.45 * std::sin(two_pi * 180 * t) +
                    0.2 * std::sin(two_pi * 270 * t + 0.5));
    }
    for (std::size_t k = 0; k < v.size() / period; ++k) {
        const double strength = 0.85 + 0.15 * std::sin(two_pi * static_cast<double>(k) / 15);
        for (std::size_t i = 0; i < period; ++i)
            v[k * period + i] += strength * pulse[i];
    }
    // A steady hum under the pulses, and a little exhaust hiss.
    LowPass hiss;
    hiss.set(1500);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        v[i] += 0.35 * std::sin(two_pi * 90 * t) + 0.04 * hiss(noise.next());
    }
    normalise(v, 0.6);
    return v;
}

// --- rain -----------------------------------------------------------------

// Rain: a wash of filtered noise with drops; rendered long and cross-faded into
// its own start so the loop does not jump.
std::vector<double> rain_loop() {
    const double seconds = 4.0;
    const double overlap = 0.5;
    std::vector<double> v(samples(seconds + overlap), 0.0);
    Noise noise(11);
    LowPass wash, wash_low;
    wash.set(5000);
    wash_low.set(400);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double n = noise.next();
        const double w = wash(n);
        v[i] = 0.5 * (w - wash_low(w));
    }
    // Drops: short bright pings at random places.
    for (int d = 0; d < 160; ++d) {
        const std::size_t at = samples(noise.uniform(0, seconds + overlap - 0.05));
        const double f = noise.uniform(1800, 4200);
        const double amp = noise.uniform(0.2, 0.6);
        for (std::size_t i = 0; i < samples(0.03) && at + i < v.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            v[at + i] += amp * std::sin(two_pi * f * t) * std::exp(-t / 0.006);
        }
    }
    std::vector<double> loop(samples(seconds));
    const std::size_t fade = samples(overlap);
    for (std::size_t i = 0; i < loop.size(); ++i) {
        loop[i] = v[i];
        if (i < fade) {
            const double k = static_cast<double>(i) / static_cast<double>(fade);
            loop[i] = v[i] * std::sqrt(k) + v[loop.size() + i] * std::sqrt(1 - k);
        }
    }
    normalise(loop, 0.45);
    return loop;
}

// --- coin -----------------------------------------------------------------

std::vector<double> coin() {
    std::vector<double> v(samples(0.45), 0.0);
    const double second = 0.08;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double a = std::sin(two_pi * 987.77 * t) * std::exp(-t / 0.05);
        const double u = t - second;
        const double b = u < 0 ? 0 : std::sin(two_pi * 1318.5 * u) * std::exp(-u / 0.12);
        v[i] = 0.7 * (t < second ? a : a * 0.3) + b +
               0.2 * (u < 0 ? 0 : std::sin(two_pi * 2637 * u) * std::exp(-u / 0.05));
    }
    edges(v, 0.001, 0.05);
    normalise(v, 0.6);
    return v;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: furrow_sounds OUT_DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& file, std::vector<double> v) {
        furrow::write_wav(dir / (file + ".wav"), pcm(v));
    };
    try {
        {
            auto v = click(2400, 0.03, 0.005, 1);
            edges(v, 0.0005, 0.005);
            normalise(v, 0.6);
            write("click", v);
        }
        {
            auto v = click(4200, 0.02, 0.003, 2);
            edges(v, 0.0005, 0.004);
            normalise(v, 0.35);
            write("key_click", v);
        }
        // Three tunes, each four bars, each its own key, tempo and colour.
        write("Music0", music({100,
                               60,
                               {{0, 4, 7}, {5, 9, 12}, {7, 11, 14}, {0, 4, 7}},
                               {0, 4,  7,  4,  9, 7, 4, -99, 5, 9, 12, 9,  7, 5, 4, -99,
                                7, 11, 14, 11, 7, 5, 2, -99, 0, 4, 7,  12, 7, 4, 0, -99},
                               Voice::pluck,
                               Voice::soft}));
        write("Music1", music({126,
                               57,
                               {{0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}, {-5, -1, 2}},
                               {7, -99, 7, 5, 3, -99, 0,  -99, 3, 5, 7, 8, 7, 5,  3,  -99,
                                5, -99, 5, 3, 2, -99, -2, -99, 2, 3, 5, 7, 2, -1, -5, -99},
                               Voice::soft,
                               Voice::soft}));
        write("Music2", music({84,
                               65,
                               {{0, 4, 7}, {-3, 0, 4}, {-7, -3, 0}, {-5, -1, 2}},
                               {12, -99, 7, -99, 9, 7, 4, -99, 9, -99, 4, -99, 5, 4,   0,  -99,
                                5,  -99, 0, -99, 2, 4, 5, -99, 7, 5,   2, -99, 2, -99, -5, -99},
                               Voice::bell,
                               Voice::soft}));
        // The shop's horns, from its table.
        const furrow::shop::Row& horns = *furrow::shop::row_named("horn");
        for (int n = 0; n < horns.count(); ++n) {
            const furrow::shop::Tone& t = horns.items[static_cast<std::size_t>(n)].tone;
            write(horns.sound_of(n), horn(t.low, t.high, t.seconds, t.beeps));
        }
        write("thunder_near", thunder(3.5, true, 21));
        write("thunder_far", thunder(4.5, false, 22));
        write("Step0", step(95, 900, 31));
        write("Step1", step(110, 1200, 32));
        write("Step2", step(85, 700, 33));
        write("Step3", step(120, 1500, 34));
        write("engine_loop", engine_loop());
        write("rain_loop", rain_loop());
        write("coin", coin());
    } catch (const std::exception& e) {
        std::cerr << "furrow_sounds: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
