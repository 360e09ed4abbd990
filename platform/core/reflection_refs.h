// Field conversions for references, once objects and components are complete.
#pragma once

#include "platform/core/assets.h"
#include "platform/core/game_object.h"

#include <string>
#include <type_traits>
#include <typeindex>

namespace furrow {

// Turns a null, an object pointer or a text into a reference, with T picking at compile time
// whether the text is looked up as an asset name or as an object path. Each failure returns its
// error text before `out` is touched, so a failed conversion leaves the old reference in place.
template <class T> std::string from_value(const FieldValue& v, const Resolver& r, Ref<T>& out) {
    if (v.is_null()) {
        out.reset();
        return {};
    }
    if (Object* const* object = v.as<Object*>()) {
        if (!*object) {
            out.reset();
            return {};
        }
        // The value carries only a base Object pointer, so whether it really is a T can be checked
        // only at run time.
        T* typed = dynamic_cast<T*>(*object);
        if (!typed) return "refers to an object of another kind";
        out.reset(typed);
        return {};
    }
    const auto* name = v.as<std::string>();
    if (!name) return "expected a name or path";
    // The branch not taken is never instantiated, so lookup is compiled only for asset types and
    // get_component only for component types.
    if constexpr (std::is_base_of_v<Asset, T>) {
        AssetRegistry* assets = r.assets();
        if (!assets) return "no assets here";
        T* asset = assets->template lookup<T>(*name);
        if (!asset) return assets->missing(*name, std::type_index(typeid(T)));
        out.reset(asset);
        return {};
    } else {
        GameObject* object = r.find_object(*name);
        if (!object) return "no object at \"" + *name + "\"";
        // A GameObject reference takes the found object itself; any other T needs a component on
        // it, so an existing path can still fail.
        if constexpr (std::is_same_v<T, GameObject>) {
            out.reset(object);
        } else {
            T* component = object->template get_component<T>();
            if (!component) return "object \"" + *name + "\" has no such component";
            out.reset(component);
        }
        return {};
    }
}

} // namespace furrow
