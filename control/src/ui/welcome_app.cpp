/*
 * Runs the welcome screen as a whole application. The constructor shapes the logo letters from the
 * embedded semibold font with stb_truetype and the GLU tessellator, then installs the UI fonts and
 * the theme. Each update draws the top bar with its File and View menus, then an empty status bar
 * and the welcome screen, and drives an optional screenshot. Menu choices only change m_options;
 * update compares the theme before and after the top bar and reinstalls the palette and toolkit
 * style when it changed.
 */
#include "ui/welcome_app.h"

#include <GL/glu.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>

#include "platform/embedded_assets.h"
#include "platform/fonts.h"
#include "platform/image.h"
#include "ui/frame_layout.h"
#include "ui/menu_entry.h"
#include "ui/status_bar.h"
#include "ui/theme.h"
#include "ui/welcome.h"
#include "ui/widgets.h"

namespace control {

namespace {

// Collects the triangles of the GLU tessellator; edge flags keep its output to plain triangles.
struct Tessellation {
    // Receives both the points (xy) and the triangle index list.
    LogoLetter* letter;
    std::deque<std::array<double, 3>> extra;
    std::vector<std::uint32_t> pending;
};

// Every primitive comes out as triangles stored as a flat index list, so begin and end carry
// nothing to record.
void GLAPIENTRY on_begin(GLenum, void*) {}
void GLAPIENTRY on_edge_flag(GLboolean, void*) {}
void GLAPIENTRY on_end(void*) {}
// The vertex pointer is not an address: it is the point's index in letter.xy, cast to a pointer.
// Appending indices in order makes every three of them one triangle.
void GLAPIENTRY on_vertex(void* vertex, void* data) {
    auto* t = static_cast<Tessellation*>(data);
    t->letter->triangles.push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(vertex)));
}
// Where contours cross, GLU asks for a new point. It is appended to xy and its index is returned
// with the same pointer encoding. The neighbours and weights are ignored, because only the
// position is needed.
void GLAPIENTRY on_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
    auto* t = static_cast<Tessellation*>(data);
    auto index = static_cast<std::uintptr_t>(t->letter->xy.size() / 2);
    t->letter->xy.push_back(float(coords[0]));
    t->letter->xy.push_back(float(coords[1]));
    *out = reinterpret_cast<void*>(index);
}

LogoLetter tessellate(const std::vector<std::vector<std::array<float, 2>>>& contours) {
    LogoLetter letter;
    Tessellation t{&letter, {}, {}};
    GLUtesselator* tess = gluNewTess();
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(on_begin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(on_edge_flag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(on_vertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(on_end));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(on_combine));
    // GLU keeps the coordinate pointers until gluTessEndPolygon. A deque's push_back never moves
    // earlier elements, so those pointers stay valid, whereas a vector could reallocate.
    std::deque<std::array<double, 3>> coords;
    gluTessBeginPolygon(tess, &t);
    for (const auto& contour : contours) {
        gluTessBeginContour(tess);
        for (const auto& p : contour) {
            // The index of the point about to be appended is the number of x, y pairs already
            // stored.
            auto index = static_cast<std::uintptr_t>(letter.xy.size() / 2);
            letter.xy.push_back(p[0]);
            letter.xy.push_back(p[1]);
            coords.push_back({double(p[0]), double(p[1]), 0.0});
            gluTessVertex(tess, coords.back().data(), reinterpret_cast<void*>(index));
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // Drops a trailing partial triangle, if any, so the index count is a multiple of three.
    letter.triangles.resize(letter.triangles.size() / 3 * 3);
    return letter;
}

}  // namespace

// Returns an empty list when the embedded font cannot be read.
std::vector<LogoLetter> sans_logo_letters() {
    stbtt_fontinfo font;
    if (!stbtt_InitFont(&font, embedded::ui_font_sans_semibold, 0)) return {};
    constexpr std::string_view word = "Vellumar";
    int total = 0;
    for (char ch : word) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&font, ch, &advance, &bearing);
        total += advance;
    }
    // The letters run from 10.1 to 858.9 design units, where the wordmark's word begins.
    const float scale = (858.9f - 10.1f - 8.0f) / float(total);
    float pen = 10.1f;
    std::vector<LogoLetter> letters;
    for (std::size_t i = 0; i < word.size(); ++i) {
        stbtt_vertex* vertices = nullptr;
        int count = stbtt_GetCodepointShape(&font, word[i], &vertices);
        std::vector<std::vector<std::array<float, 2>>> contours;
        float x = 0, y = 0;
        for (int k = 0; k < count; ++k) {
            const stbtt_vertex& vx = vertices[k];
            // Font units have y pointing up, and they are kept that way, only scaled.
            float nx = pen + vx.x * scale, ny = vx.y * scale;
            if (vx.type == STBTT_vmove) {
                contours.emplace_back();
            } else if (vx.type == STBTT_vcurve && !contours.empty()) {
                float cx = pen + vx.cx * scale, cy = vx.cy * scale;
                for (int step = 1; step < 8; ++step) {
                    float u = float(step) / 8, a = (1 - u) * (1 - u), b = 2 * u * (1 - u), c = u * u;
                    contours.back().push_back({a * x + b * cx + c * nx, a * y + b * cy + c * ny});
                }
            }
            // Adds the end point of every move, line and curve. A point that comes before any move
            // has no contour and is dropped.
            if (!contours.empty()) contours.back().push_back({nx, ny});
            x = nx;
            y = ny;
        }
        stbtt_FreeShape(&font, vertices);
        LogoLetter letter = tessellate(contours);
        // Only the second letter is marked as the accent.
        letter.accent = i == 1;
        letters.push_back(std::move(letter));
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&font, word[i], &advance, &bearing);
        pen += float(advance) * scale;
    }
    return letters;
}

// m_palette reads m_options.theme, which works because m_options is declared, and therefore
// initialised, before it.
WelcomeApp::WelcomeApp(CreationContext& creation, WelcomeAppOptions options)
    : m_options(std::move(options)), m_palette(theme_palette(m_options.theme)), m_logo(sans_logo_letters()) {
    install_ui_fonts(*creation.toolkit);
    apply_theme(*creation.toolkit, m_options.theme);
}

void WelcomeApp::top_bar(FrameContext& frame) {
    const FrameLayout layout = frame_layout(frame.window_w, frame.window_h, false);
    const Rect& bar = layout.top_bar;
    begin_panel("##top-bar", bar, m_palette[2], 0, 0, PanelEdge::Bottom, m_palette[7]);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const float mid = bar.centre_y();
    float x = bar.min_x + 26;
    const float mark_width = wordmark_width(15) + 106.32718f;
    paint_wordmark(painter, m_logo, m_palette, x, mid + 7.5f, 15);
    // The divider sits 28 past the wordmark's width, and the menus start 28 past the divider.
    x += mark_width + 10 + 2 + 16;
    // A one-point line given a whole column fills that column.
    const float divider_x = std::floor(x + 0.5f);
    line_columns(painter, divider_x, bar.min_y + 14, bar.max_y - 14, m_palette[8]);
    x += 2 + 26;
    const Lang lang = m_options.lang;
    // The menu row's width is fixed per language: 238 for French, 196 for English.
    const float menu_width = lang == Lang::Fr ? 238 : 196;
    if (begin_menu_row(x, mid - ImGui::GetFrameHeight() / 2, menu_width)) {
        if (ImGui::BeginMenu(lang == Lang::Fr ? "Fichier" : "File")) {
            // Open is listed with its shortcut but gated with false, so it gives no command here.
            menu_entry_gated(false, tr(lang, "Ouvrir…", "Open…").data(), "Ctrl+O");
            if (menu_entry(tr(lang, "Quitter", "Quit").data(), "Ctrl+Q")) frame.services().request_close();
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu(lang == Lang::Fr ? "Affichage" : "View")) {
            // These choices only change m_options. The theme is reinstalled by update after this
            // call. The new language shows in the status bar and the welcome screen in this frame,
            // and in these menu labels from the next frame.
            if (menu_entry(tr(lang, "Thème sombre", "Dark theme").data(), "")) m_options.theme = Theme::Dark;
            if (menu_entry(tr(lang, "Thème clair", "Light theme").data(), "")) m_options.theme = Theme::Light;
            if (menu_entry("Français", "")) m_options.lang = Lang::Fr;
            if (menu_entry("English", "")) m_options.lang = Lang::En;
            ImGui::EndMenu();
        }
        end_menu_row();
    }
    end_panel();
}

void WelcomeApp::update(FrameContext& frame) {
    // Ctrl+Q is consumed before any drawing, so it closes the window without the menu being open.
    if (frame.consume_key_press(Key::Q, k_mod_ctrl)) frame.services().request_close();
    const Theme theme_before = m_options.theme;

    top_bar(frame);
    if (m_options.theme != theme_before) {
        m_palette = theme_palette(m_options.theme);
        // apply_theme rebuilds the style from the stock one, so the metrics are installed again
        // along with the colours.
        apply_theme(*frame.toolkit, m_options.theme);
    }
    const FrameLayout layout = frame_layout(frame.window_w, frame.window_h, false);
    // No message and no font: the bar shows its no-font texts.
    show_status_bar(m_palette, StatusBarState{m_options.lang, std::nullopt, std::nullopt}, layout.status_bar);

    begin_panel("##central", layout.central, m_palette[1], 0, 0, PanelEdge::None, 0);
    // The state borrows the palette, recent list and logo from members, so it is valid only for
    // this call.
    WelcomeState state{m_options.lang, &m_palette, m_options.recent, m_logo};
    const std::optional<AppCommand> asked = welcome_screen(state, layout.central);
    end_panel();
    // Nothing here to open with: the stand-in only says what was asked.
    if (asked) std::fprintf(stderr, "welcome: command %zu\n", asked->index());

    screenshot_tick(frame);
    // Outside screenshots, the window repaints at least every 0.6 s.
    frame.services().request_repaint_after(0.6);
}

// With no screenshot path this returns at once. Otherwise it asks for an immediate repaint each
// frame and counts the frames, requests the screenshot on the 40th, and on the frame that delivers
// the image writes the PNG and closes. A failed write is reported on stderr and sets the exit
// status to 1 when a pointer is given; the window closes either way.
void WelcomeApp::screenshot_tick(FrameContext& frame) {
    if (!m_options.screenshot) return;
    if (frame.screenshot) {
        auto written = write_png(*m_options.screenshot, *frame.screenshot);
        if (!written) {
            std::fprintf(stderr, "%s\n", written.error().c_str());
            if (m_options.exit_status) *m_options.exit_status = 1;
        }
        frame.services().request_close();
        return;
    }
    frame.services().request_repaint_after(0);
    if (++m_screenshot_frames == 40 && !m_screenshot_requested) {
        m_screenshot_requested = true;
        frame.services().request_screenshot();
    }
}

}  // namespace control
