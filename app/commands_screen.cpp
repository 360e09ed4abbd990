// Play-script commands that look at the window: screenshots and pixel checks.
// They read what the render back-end last drew, so they need a window run.
#include "app/script_runner.h"
#include "platform/render/draw_list.h"
#include "platform/render/image.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace furrow {
namespace {

// The image is fetched before a handler reads its numbers, so a headless run is told about the
// missing window even when its arguments are wrong too. The null test comes first because the
// engine may have no back-end; a capture that returns false ends in the same script error.
PixelImage capture(ScriptRun& run) {
    PixelImage image;
    RenderBackend* backend = run.engine().render_backend();
    if (!backend || !backend->capture(image))
        throw ScriptError("this command needs a window run (furrow --window --fps N --script "
                          "FILE); a headless run draws nothing");
    return image;
}

std::string colour_text(Color c) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d %d %d", static_cast<int>(std::lround(c.r)),
                  static_cast<int>(std::lround(c.g)), static_cast<int>(std::lround(c.b)));
    return buffer;
}

int channel(const ScriptRun& run, const Word& word) {
    const int v = run.integer(word);
    if (v < 0 || v > 255) throw ScriptError("a colour channel is 0 to 255, not " + word.text);
    return v;
}

// Compares a colour (0..255 per channel) with the script's, within the tolerance.
void check_colour(ScriptRun& run, Color found, Args rgb, std::string_view what) {
    const Color want(static_cast<float>(channel(run, rgb[0])),
                     static_cast<float>(channel(run, rgb[1])),
                     static_cast<float>(channel(run, rgb[2])));
    const double tolerance = rgb.size() > 3 ? run.non_negative(rgb[3]) : 8;
    // Each channel must pass by itself, limits included: a wanted 100 with tolerance 8 accepts 92
    // to 108, and one channel 9 away fails the check however well the others match.
    const bool ok = std::fabs(found.r - want.r) <= tolerance &&
                    std::fabs(found.g - want.g) <= tolerance &&
                    std::fabs(found.b - want.b) <= tolerance;
    run.check(ok,
              std::string(what) + colour_text(want) + " within " +
                  std::to_string(static_cast<int>(tolerance)),
              std::string(what) + colour_text(found));
}

// The handlers index args without testing its size, so the two counts in an entry must agree with
// what its handler reads.
const CommandRegistration screen_commands{{
    {"screenshot", "screenshot PATH", 1, 1,
     [](ScriptRun& run, Args args) {
         const PixelImage image = capture(run);
         std::string error;
         // A file that cannot be written (a full disk) is a failed run, not a script mistake.
         if (!write_png(args[0].text, image, error)) throw std::runtime_error(error);
     }},
    {"expect pixel", "expect pixel X Y R G B [TOLERANCE]", 5, 6,
     [](ScriptRun& run, Args args) {
         const PixelImage image = capture(run);
         const int x = run.integer(args[0]), y = run.integer(args[1]);
         if (!image.contains(x, y))
             throw ScriptError("pixel " + args[0].text + " " + args[1].text + " is outside the " +
                               std::to_string(image.width) + "x" + std::to_string(image.height) +
                               " window");
         // Dropping X and Y puts red at index 0 and the optional tolerance at index 3, where
         // check_colour looks for it.
         check_colour(run, image.pixel(x, y), args.subspan(2), "pixel ");
     }},
    {"expect region", "expect region X Y W H R G B [TOLERANCE]", 7, 8,
     [](ScriptRun& run, Args args) {
         const PixelImage image = capture(run);
         const int x = run.integer(args[0]), y = run.integer(args[1]);
         const int w = run.integer(args[2]), h = run.integer(args[3]);
         // The size is tested first, so that the far corner cannot lie before the near one. With
         // both corners inside, the whole rectangle is: X 10 and W 5 cover columns 10 to 14, hence
         // the minus one.
         if (w <= 0 || h <= 0 || !image.contains(x, y) || !image.contains(x + w - 1, y + h - 1))
             throw ScriptError("the region is not inside the " + std::to_string(image.width) + "x" +
                               std::to_string(image.height) + " window");
         check_colour(run, image.mean(x, y, w, h), args.subspan(4), "mean colour ");
     }},
}};

} // namespace
} // namespace furrow
