// Scene files with prefabs, as the loader meets them on disk. The input is a scene, then any
// number of prefabs, each after a line "#prefab NAME"; the files are written to a folder of
// this process and loaded and built as a scene load does.
#include "platform/core/engine.h"
#include "platform/core/scene_loader.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {
namespace {

// One field of every kind a scene can set, so building reaches every conversion.
class FuzzTarget : public Component {
public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    double ratio = 0;
    std::string text;
    Vec2 size;
    Vec3 offset;
    Color tint;
    Quat turn;
    Curve curve;
    Ref<GameObject> target;
    Ref<FuzzTarget> peer;
    std::vector<Ref<GameObject>> points;
    std::vector<int> prices;
    std::vector<float> weights;
    std::vector<std::string> names;

    void declare(Declaration& d) override {
        d.field("flag", flag).field("count", count).field("speed", speed).field("ratio", ratio);
        d.field("text", text).field("size", size).field("offset", offset).field("tint", tint);
        d.field("turn", turn).field("curve", curve).field("target", target).field("peer", peer);
        d.field("points", points).field("prices", prices).field("weights", weights);
        d.field("names", names);
    }
};
FURROW_COMPONENT(FuzzTarget);

namespace fs = std::filesystem;

const fs::path& folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("furrow-fuzz-scene-" + std::to_string(getpid()));
        fs::remove_all(d);
        fs::create_directories(d / "prefabs");
        return d;
    }();
    return dir;
}

void write(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace
} // namespace furrow

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace furrow;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const fs::path& dir = folder();
    // The last input's prefabs go; a prefab must come from this input to be found.
    static std::vector<fs::path> written;
    std::error_code ec;
    for (const fs::path& file : written)
        fs::remove(file, ec);
    written.clear();

    // The scene, then "#prefab NAME" sections; a section whose name is no plain file name is
    // not written (the scene may still place that name, which the loader must refuse).
    constexpr std::string_view marker = "\n#prefab ";
    std::size_t end = input.find(marker);
    write(dir / "Fuzz.json", input.substr(0, end));
    while (end != std::string_view::npos) {
        const std::size_t name_start = end + marker.size();
        const std::size_t name_end = std::min(input.find('\n', name_start), input.size());
        const std::string name(input.substr(name_start, name_end - name_start));
        end = name_end < input.size() ? input.find(marker, name_end) : std::string_view::npos;
        const std::string_view body =
            name_end < input.size()
                ? input.substr(name_end + 1, end == std::string_view::npos ? std::string_view::npos
                                                                           : end - name_end - 1)
                : std::string_view{};
        if (!prefab_name_problem(name).empty()) continue;
        written.push_back(dir / "prefabs" / (name + ".json"));
        write(written.back(), body);
    }

    // A fresh engine each time, as a run of the game starts with one; the load builds the
    // scene and switches to it.
    EngineOptions options;
    options.scene_dir = dir;
    Engine engine(options);
    if (!engine.load_scene_now("Fuzz") && engine.last_load_error().empty())
        __builtin_trap(); // a refused scene always says why
    return 0;
}
