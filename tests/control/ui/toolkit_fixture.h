// A toolkit context with no window behind it: the interface fonts baked into an atlas shared
// by all tests, a display size, and frames run on demand with a scripted pointer.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fonts.h"

namespace control::testing {

inline ImFontAtlas& shared_ui_atlas() {
    static ImFontAtlas* atlas = [] {
        auto* a = new ImFontAtlas();
        ImGuiContext* context = ImGui::CreateContext(a);
        install_ui_fonts(*context);
        a->Build();
        ImGui::DestroyContext(context);
        return a;
    }();
    return *atlas;
}

/// The characters of a text that are drawn as letters: all but the spaces and the no-break
/// spaces, each UTF-8 sequence counted once.
inline std::size_t letters_of(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80 || c == ' ') continue;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) continue;
        ++n;
    }
    return n;
}

/// The boxes of the letters a draw list holds, in drawing order: each letter is one quad of
/// four vertices textured from the font atlas. Shapes are textured by the white pixel, and so
/// are lines once the style's `AntiAliasedLinesUseTex` is off, which the caller sees to.
inline std::vector<ImRect> drawn_letters(const ImDrawList& list) {
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    std::vector<ImRect> letters;
    const ImVector<ImDrawVert>& v = list.VtxBuffer;
    for (int i = 0; i + 3 < v.Size;) {
        if (v[i].uv.x == white.x && v[i].uv.y == white.y) {
            ++i;
            continue;
        }
        ImRect box(v[i].pos, v[i].pos);
        for (int k = 1; k < 4; ++k) box.Add(v[i + k].pos);
        letters.push_back(box);
        i += 4;
    }
    return letters;
}

/// The letters a draw list holds, as text, in drawing order: each letter's box is told by
/// the place of its glyph in the shared atlas, at whatever size it was drawn. Spaces draw
/// nothing and are not there.
inline std::string drawn_text(const ImDrawList& list) {
    const ImFontAtlas& atlas = shared_ui_atlas();
    std::string text;
    const ImVector<ImDrawVert>& v = list.VtxBuffer;
    const ImVec2 white = atlas.TexUvWhitePixel;
    for (int i = 0; i + 3 < v.Size;) {
        if (v[i].uv.x == white.x && v[i].uv.y == white.y) {
            ++i;
            continue;
        }
        // A glyph's quad starts at its top left corner: (U0, V0).
        for (const ImFont* font : atlas.Fonts) {
            const ImFontGlyph* found = nullptr;
            for (const ImFontGlyph& g : font->Glyphs)
                if (g.U0 == v[i].uv.x && g.V0 == v[i].uv.y) found = &g;
            if (!found) continue;
            char utf8[5] = {};
            ImTextCharToUtf8(utf8, found->Codepoint);
            text += utf8;
            break;
        }
        i += 4;
    }
    return text;
}

/// Where a draw list draws `label` (spaces left out: they draw nothing): the box around its
/// letters, told by their glyphs' places in the shared atlas; none when it is not drawn.
inline std::optional<ImRect> drawn_label_box(const ImDrawList& list, std::string_view label) {
    const ImFontAtlas& atlas = shared_ui_atlas();
    std::vector<std::pair<unsigned, ImRect>> letters;
    const ImVector<ImDrawVert>& v = list.VtxBuffer;
    for (int i = 0; i + 3 < v.Size;) {
        const ImFontGlyph* found = nullptr;
        for (const ImFont* font : atlas.Fonts) {
            for (const ImFontGlyph& g : font->Glyphs)
                if (g.U0 == v[i].uv.x && g.V0 == v[i].uv.y && !(g.U0 == g.U1 && g.V0 == g.V1)) found = &g;
            if (found) break;
        }
        if (!found) {
            ++i;
            continue;
        }
        ImRect box(v[i].pos, v[i].pos);
        for (int k = 1; k < 4; ++k) box.Add(v[i + k].pos);
        letters.emplace_back(found->Codepoint, box);
        i += 4;
    }
    std::vector<unsigned> wanted;
    for (const char* c = label.data(); c < label.data() + label.size();) {
        unsigned cp = 0;
        c += ImTextCharFromUtf8(&cp, c, label.data() + label.size());
        if (cp != ' ') wanted.push_back(cp);
    }
    for (std::size_t start = 0; !wanted.empty() && start + wanted.size() <= letters.size(); ++start) {
        std::size_t n = 0;
        while (n < wanted.size() && letters[start + n].first == wanted[n]) ++n;
        if (n < wanted.size()) continue;
        ImRect box = letters[start].second;
        for (std::size_t k = 1; k < n; ++k) box.Add(letters[start + k].second);
        return box;
    }
    return std::nullopt;
}

class Toolkit {
public:
    explicit Toolkit(float width = 1380, float height = 880) {
        m_context = ImGui::CreateContext(&shared_ui_atlas());
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(width, height);
        io.DeltaTime = 1.0f / 60;
        io.FontDefault = shared_ui_atlas().Fonts[0];
    }
    ~Toolkit() { ImGui::DestroyContext(m_context); }
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    ImGuiContext& context() { return *m_context; }

    /// Runs one frame with the pointer at (x, y), the primary button down or up.
    void frame(const std::function<void()>& body, ImVec2 pointer = ImVec2(-1, -1), bool button_down = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        io.MouseDown[0] = button_down;
        ImGui::NewFrame();
        body();
        ImGui::Render();
    }

    /// Runs frames until the body has seen a click at (x, y): hover, press, release.
    void click(const std::function<void()>& body, ImVec2 at) {
        frame(body, at, false);
        frame(body, at, true);
        frame(body, at, false);
    }

    /// Runs `body` inside a full-window panel.
    static std::function<void()> in_window(const std::function<void()>& body) {
        return [body] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            body();
            ImGui::End();
        };
    }

private:
    ImGuiContext* m_context;
};

}  // namespace control::testing
