// The GL functions the window draws with: desktop OpenGL 3.3 core through libepoxy, or
// OpenGL ES 3.0 (WebGL 2) in the browser, and the line each shader starts with there.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <string>

namespace furrow::gl {

// The shaders are written once in the common ground of GLSL 3.30 and GLSL ES 3.00; their
// first line is swapped for this one (ES wants its precisions said).
#ifdef __EMSCRIPTEN__
inline constexpr const char* shader_header = "#version 300 es\n"
                                             "precision highp float;\n"
                                             "precision highp int;\n"
                                             "precision highp sampler2DShadow;\n";
#else
inline constexpr const char* shader_header = "#version 330 core\n";
#endif

// `source` with its #version line replaced by this platform's header.
inline std::string with_shader_header(const char* source) {
    std::string text = source;
    if (text.rfind("#version", 0) == 0) {
        const std::size_t end = text.find('\n');
        text.erase(0, end == std::string::npos ? text.size() : end + 1);
    }
    return shader_header + text;
}

} // namespace furrow::gl
