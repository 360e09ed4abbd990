// Named assets (clips, sprites, materials, textures, fonts) shared by everything
// that names them, alive for as long as the engine. Scene data names only the
// assets the catalogue (scenes/assets.json) declares; code may add its own.
#pragma once

#include "platform/core/object.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace furrow {

struct FieldValue;
class Resolver;

class Asset : public Object {
public:
    using Object::Object;
    // Once, when the registry makes the asset under its name: a kind of asset
    // that has data on disk for that name finds it here.
    virtual void on_named() {}
};

// What the catalogue may hold, far above the game's own (8 KB, 5 levels, 146 assets): a file
// past them is refused before it is parsed or its assets made.
struct CatalogueLimits {
    static constexpr std::uintmax_t max_file_bytes = 1u << 20;
    static constexpr int max_json_depth = 16; // sections, entries and the values inside them
    static constexpr std::size_t max_entries = 10000;
};

// One kind of asset the catalogue declares: its section of the catalogue
// ("materials"), its name in messages ("material"), how to make one and how
// the values of its entry set it up (an error text, empty when fine).
struct AssetKind {
    std::string section;
    std::string label;
    std::type_index type;
    std::function<std::unique_ptr<Asset>()> create;
    std::function<std::string(Asset&, const FieldValue& entry, const Resolver&)> configure;
};

void register_asset_kind(AssetKind kind);
// For configure functions: an error naming the first key of the entry that is
// not one of `keys`, empty when all are.
std::string only_keys(const FieldValue& entry, std::initializer_list<std::string_view> keys);

// Registers an asset class under its catalogue section. Put it in the class's .cpp.
// CONFIGURE: std::string(Class&, const FieldValue& entry, const Resolver&).
#define FURROW_ASSET_KIND(Class, section, label, configure)                                        \
    static const bool furrow_asset_kind_##Class = [] {                                             \
        ::furrow::register_asset_kind(                                                             \
            {section, label, std::type_index(typeid(Class)),                                       \
             [] { return std::unique_ptr<::furrow::Asset>(std::make_unique<Class>()); },           \
             [](::furrow::Asset& a, const ::furrow::FieldValue& e, const ::furrow::Resolver& r) {  \
                 return configure(static_cast<Class&>(a), e, r);                                   \
             }});                                                                                  \
        return true;                                                                               \
    }()

class AssetRegistry {
public:
    // The asset of that type and name, made on first mention: for assets that
    // code makes (a render texture, a test's material). Scene data never comes here.
    template <class T> T* get_or_create(std::string_view name) {
        if (T* found = find<T>(name)) return found;
        auto asset = std::make_unique<T>();
        asset->set_name(std::string(name));
        asset->on_named();
        T* made = asset.get();
        add(std::type_index(typeid(T)), std::move(asset));
        return made;
    }
    // The asset of exactly that type and name, or null.
    template <class T> T* find(std::string_view name) const {
        auto it = assets_.find(std::make_pair(std::type_index(typeid(T)), std::string(name)));
        return it == assets_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    // The asset of that name that is a T (or made from T), or null: what a
    // name in scene data stands for.
    template <class T> T* lookup(std::string_view name) const {
        auto [first, last] = by_name_.equal_range(name);
        for (auto it = first; it != last; ++it)
            if (auto* t = dynamic_cast<T*>(it->second)) return t;
        return nullptr;
    }
    // Why `name` does not stand for an asset of `type`, for a scene error.
    std::string missing(std::string_view name, std::type_index type) const;

    // Reads the catalogue: every asset it declares is made and set up. A
    // missing file is an empty catalogue. On a mistake returns false and keeps
    // the message, which every scene load then reports.
    bool load_catalogue(const std::filesystem::path& file);
    const std::string& catalogue_error() const { return catalogue_error_; }

private:
    void add(std::type_index type, std::unique_ptr<Asset> asset);

    std::map<std::pair<std::type_index, std::string>, std::unique_ptr<Asset>> assets_;
    std::multimap<std::string, Asset*, std::less<>> by_name_;
    std::filesystem::path catalogue_file_;
    std::string catalogue_error_;
};

} // namespace furrow
