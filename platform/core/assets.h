// Named assets (clips, sprites, materials, textures) shared by everything that
// names them, alive for as long as the engine.
#pragma once

#include "platform/core/object.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

namespace furrow {

class Asset : public Object {
public:
    using Object::Object;
    // Once, when the registry makes the asset under its name: a kind of asset
    // that has data on disk for that name finds it here.
    virtual void on_named() {}
};

class AssetRegistry {
public:
    // The asset of that type and name, made on first mention.
    template <class T> T* get_or_create(std::string_view name) {
        auto key = std::make_pair(std::type_index(typeid(T)), std::string(name));
        auto it = assets_.find(key);
        if (it == assets_.end()) {
            auto asset = std::make_unique<T>();
            asset->set_name(std::string(name));
            asset->on_named();
            if (const auto& maker = maker_for(typeid(T))) maker(*asset);
            it = assets_.emplace(std::move(key), std::move(asset)).first;
        }
        return static_cast<T*>(it->second.get());
    }

    // Kinds of asset made by code (meshes) are filled by their part's maker
    // the first time a name is met; the maker reads the asset's name.
    template <class T> static void set_maker(void (*maker)(T&)) {
        makers()[std::type_index(typeid(T))] = [maker](Asset& a) { maker(static_cast<T&>(a)); };
    }
    template <class T> T* find(std::string_view name) const {
        auto it = assets_.find(std::make_pair(std::type_index(typeid(T)), std::string(name)));
        return it == assets_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

private:
    using Maker = std::function<void(Asset&)>;
    static std::map<std::type_index, Maker>& makers() {
        static std::map<std::type_index, Maker> all;
        return all;
    }
    static const Maker& maker_for(std::type_index type) {
        static const Maker none;
        const auto it = makers().find(type);
        return it == makers().end() ? none : it->second;
    }
    std::map<std::pair<std::type_index, std::string>, std::unique_ptr<Asset>> assets_;
};

} // namespace furrow
