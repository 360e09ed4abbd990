#include "platform/render/mesh_library.h"

#include "platform/core/assets.h"
#include "platform/core/reflection.h"

#include <map>

namespace furrow {
namespace {

std::map<std::string, MeshMaker, std::less<>>& makers() {
    static std::map<std::string, MeshMaker, std::less<>> all;
    return all;
}

// A mesh the catalogue declares is the model of that name, built when the
// catalogue is read; a name no maker knows is a catalogue mistake.
std::string configure_mesh(Mesh& mesh, const FieldValue& entry, const Resolver&) {
    if (std::string e = only_keys(entry, {}); !e.empty()) return e;
    if (!MeshLibrary::build(mesh.name(), mesh)) return "no model of that name is made by code";
    return {};
}

} // namespace

FURROW_ASSET_KIND(Mesh, "meshes", "mesh", configure_mesh);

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
