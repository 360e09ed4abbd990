// Remote-configuration response bodies, as the client reads them after a good HTTP answer.
#include "platform/services/remote_config.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace furrow;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    ConfigValues values;
    std::string reason;
    const bool ok = RemoteConfigClient::parse_values(body, values, reason);
    if (ok != reason.empty()) __builtin_trap(); // values or a reason, never both or neither
    for (const auto& [key, value] : values) {
        // Every value reads as each type the game asks for, without throwing.
        (void)value.as_bool();
        const double d = value.as_double();
        if (d != d) __builtin_trap(); // never NaN
        (void)key;
    }
    return 0;
}
