/*
 * Holds the table of asset kinds and fills a registry from a JSON catalogue. Kinds have to be
 * registered before load_catalogue runs, because each section of the catalogue is matched to one.
 * Loading bounds the file's size and nesting, parses it, makes the assets and only then configures
 * them, offering the registry itself to resolve references. The registry owns assets by type and
 * name, with a second index of raw pointers by name alone. Mistakes are thrown within the load and
 * leave it as a stored message and a false result.
 */
#include "platform/core/assets.h"

#include "platform/core/json_depth.h"
#include "platform/core/json_strict.h"
#include "platform/core/json_value.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_loader.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace furrow {

namespace {

// Being local to the function, the table is built on first use, so static initialisers in other
// source files can register kinds in whatever order they run.
std::vector<AssetKind>& kinds() {
    static std::vector<AssetKind> all;
    return all;
}

const AssetKind* kind_of(std::type_index type) {
    for (const AssetKind& k : kinds())
        if (k.type == type) return &k;
    return nullptr;
}

// References inside the catalogue name other catalogue assets.
struct CatalogueResolver : Resolver {
    AssetRegistry* registry = nullptr;
    GameObject* find_object(std::string_view) const override { return nullptr; }
    AssetRegistry* assets() const override { return registry; }
};

struct CatalogueError {
    std::string message;
};

} // namespace

void register_asset_kind(AssetKind kind) {
    kinds().push_back(std::move(kind));
}

// Checks names only: a key that is absent is no error, and an empty object passes.
std::string only_keys(const FieldValue& entry, std::initializer_list<std::string_view> keys) {
    const auto* map = entry.as<FieldValue::Map>();
    if (!map) return "expected an object";
    for (const auto& member : *map) {
        bool known = false;
        for (std::string_view k : keys)
            known = known || k == member.name;
        if (!known) return "unknown key \"" + member.name + "\"";
    }
    return {};
}

void AssetRegistry::add(std::type_index type, std::unique_ptr<Asset> asset) {
    Asset* raw = asset.get();
    auto key = std::make_pair(type, raw->name());
    // try_emplace leaves asset untouched when the type and name are taken, so the first one stays.
    // by_name_ is filled only for a new entry, because a refused asset is destroyed when this call
    // returns.
    auto [it, fresh] = assets_.try_emplace(std::move(key), std::move(asset));
    if (fresh) by_name_.emplace(raw->name(), raw);
}

std::string AssetRegistry::missing(std::string_view name, std::type_index type) const {
    const AssetKind* want = kind_of(type);
    const std::string label = want ? want->label : "asset";
    auto [first, last] = by_name_.equal_range(name);
    if (first != last) {
        const Asset& found = *first->second;
        // typeid on a reference gives the object's real class, since Asset is polymorphic. So a
        // material called wood, asked for as a texture, is reported as a material rather than as
        // missing.
        const AssetKind* have = kind_of(std::type_index(typeid(found)));
        std::string text = "\"";
        text.append(name).append("\" in the asset catalogue is ");
        text.append(have ? "a " : "another kind of asset");
        if (have) text.append(have->label);
        return text.append(", not a ").append(label);
    }
    std::string where =
        catalogue_file_.empty() ? std::string("assets.json") : catalogue_file_.filename().string();
    std::string section = want ? " (" + where + ", \"" + want->section + "\")" : " (" + where + ")";
    return "no " + label + " \"" + std::string(name) + "\" in the asset catalogue" + section;
}

bool AssetRegistry::load_catalogue(const std::filesystem::path& file) {
    // Kept before anything can fail, so missing() can name the file in its messages.
    catalogue_file_ = file;
    catalogue_error_.clear();
    const std::string label = file.filename().string();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    try {
        const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
        if (ec) throw CatalogueError{label + ": cannot read the file (" + ec.message() + ")"};
        if (bytes > CatalogueLimits::max_file_bytes)
            throw CatalogueError{label + ": the catalogue is larger than " +
                                 std::to_string(CatalogueLimits::max_file_bytes) + " bytes"};
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) throw CatalogueError{label + ": cannot read the file"};
        const std::string source = text.str();
        // Tested again on the text itself, as the file may have grown since its size was read.
        if (source.size() > CatalogueLimits::max_file_bytes)
            throw CatalogueError{label + ": the catalogue is larger than " +
                                 std::to_string(CatalogueLimits::max_file_bytes) + " bytes"};
        if (const std::size_t at = json_too_deep_at(source, CatalogueLimits::max_json_depth);
            at != std::string::npos)
            throw CatalogueError{label + ": lists and objects nested more than " +
                                 std::to_string(CatalogueLimits::max_json_depth) +
                                 " deep (at byte " + std::to_string(at) + ")"};
        nlohmann::json doc;
        try {
            doc = parse_json_strict(source);
        } catch (const JsonDuplicateKey& e) {
            throw CatalogueError{label + ": " + e.message()};
        } catch (const nlohmann::json::parse_error& e) {
            std::string what = e.what();
            // The library puts an identifier in brackets first; the useful text starts after it.
            if (auto pos = what.find("parse error"); pos != std::string::npos)
                what = what.substr(pos);
            throw CatalogueError{label + ": " + what};
        }
        if (!doc.is_object()) throw CatalogueError{label + ": the catalogue must be a JSON object"};
        // Every asset first, so entries may name each other in any order.
        struct Pending {
            // kind and entry point into the kind table and doc, so neither may change until the
            // entries are configured.
            const AssetKind* kind;
            Asset* asset;
            const nlohmann::json* entry;
            std::string where;
        };
        std::vector<Pending> pending;
        for (const auto& [section, entries] : doc.items()) {
            const AssetKind* kind = nullptr;
            // With no break, the kind registered last wins when two share a section.
            for (const AssetKind& k : kinds())
                if (k.section == section) kind = &k;
            if (!kind) throw CatalogueError{label + ": unknown section \"" + section + "\""};
            if (!entries.is_object())
                throw CatalogueError{label + ": " + section + ": expected an object of entries"};
            // The section's full size is added before one of its assets is made: with 9990
            // pending, a section of 20 is refused at once.
            if (pending.size() + entries.size() > CatalogueLimits::max_entries)
                throw CatalogueError{label + ": more than " +
                                     std::to_string(CatalogueLimits::max_entries) + " assets"};
            for (const auto& [name, entry] : entries.items()) {
                const std::string where = label + ": " + section + "." + name;
                if (!entry.is_object()) throw CatalogueError{where + ": expected an object"};
                if (name.empty()) throw CatalogueError{label + ": " + section + ": an empty name"};
                auto asset = kind->create();
                // The name comes first because on_named() may look for data under it and add()
                // takes it as part of the key.
                asset->set_name(name);
                asset->on_named();
                Asset* raw = asset.get();
                add(kind->type, std::move(asset));
                pending.push_back({kind, raw, &entry, where});
            }
        }
        CatalogueResolver resolver;
        resolver.registry = this;
        for (const Pending& p : pending)
            if (std::string error = p.kind->configure(
                    *p.asset, json_to_field_value(*p.entry, SceneLimits::max_value_depth),
                    resolver);
                !error.empty())
                throw CatalogueError{p.where + ": " + error};
        return true;
    } catch (const CatalogueError& e) {
        catalogue_error_ = e.message;
    } catch (const JsonValueError& e) {
        catalogue_error_ = label + ": " + e.message;
    } catch (const nlohmann::json::exception& e) {
        catalogue_error_ = label + ": " + e.what();
    }
    // Assets made before the mistake stay in the registry; the load is not undone.
    return false;
}

} // namespace furrow
