#include "platform/render/mesh_library.h"

#include "platform/core/assets.h"

#include <map>

namespace furrow {
namespace {

std::map<std::string, MeshMaker, std::less<>>& makers() {
    static std::map<std::string, MeshMaker, std::less<>> all;
    return all;
}

// A mesh asset named in scene data is filled from its maker when first made.
const bool filled_when_named = [] {
    AssetRegistry::set_maker<Mesh>([](Mesh& mesh) { MeshLibrary::build(mesh.name(), mesh); });
    return true;
}();

} // namespace

bool MeshLibrary::add(std::string_view name, MeshMaker maker) {
    if (!maker) return false;
    return makers().emplace(std::string(name), maker).second;
}

MeshMaker MeshLibrary::find(std::string_view name) {
    const auto it = makers().find(name);
    return it == makers().end() ? nullptr : it->second;
}

std::vector<std::string> MeshLibrary::names() {
    std::vector<std::string> out;
    for (const auto& [name, maker] : makers())
        out.push_back(name);
    return out;
}

bool MeshLibrary::build(std::string_view name, Mesh& into) {
    const MeshMaker maker = find(name);
    if (!maker) return false;
    into.positions.clear();
    into.normals.clear();
    into.uvs.clear();
    into.colors.clear();
    into.indices.clear();
    maker(into);
    into.changed();
    return true;
}

} // namespace furrow
