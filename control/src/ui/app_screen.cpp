#include "ui/app_screen.h"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_commands.h"
#include "app/data_dir.h"
#include "app/frame_update.h"
#include "review/document_bar.h"
#include "source/background_compile.h"
#include "ui/fonts.h"
#include "ui/status_bar.h"
#include "ui/welcome.h"

namespace control {

namespace {

StatusBarState status_state(App& app) {
    StatusBarState state{app.lang, app.message, std::nullopt};
    if (app.font) {
        StatusFont f;
        f.items = app.font->items.size();
        f.styles = app.font->styles.size();
        f.upm = app.font->upm;
        f.joins = app.joins;
        f.previous_loaded = app.previous != nullptr;
        f.measured = app.measure_progress().first;
        f.visible_styles = app.visible_styles().size();
        f.compiling = poll_compile_status(*app.font).state == CompileState::Pending;
        state.font = f;
    }
    return state;
}

void review_placeholder(App& app, const Rect& area) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ThemePalette& palette = app.palette;
    const float x = area.min_x + 32;
    float y = area.min_y + 32;
    draw_text(painter, semibold(15), ImVec2(x, y), palette[k_strong_text], app.font->family);
    y += 32;
    if (const auto item = app.current_item()) {
        const std::string line = app.current_item_name() + "   " + std::to_string(app.pos + 1) + " / " +
                                 std::to_string(app.items.size()) + "   " + std::string(app.item_status(*item));
        draw_text(painter, monospace(11), ImVec2(x, y), palette[k_body_text], line);
    }
}

// The application as the frame update reaches it. The views it builds for the panels borrow
// from the App and live for one frame.
class AppFrameHost final : public FrameHost {
public:
    explicit AppFrameHost(App& app) : m_app(app) {}

    void app_logic(FrameContext& frame) override { m_app.app_logic(frame); }
    bool font_loaded() const override { return m_app.font != nullptr; }
    void run(const AppCommand& command, FrameContext& frame) override { run_app_command(m_app, command, frame); }
    ThemePalette palette() const override { return m_app.palette; }
    Lang lang() const override { return m_app.lang; }

    TopBarRequests top_bar(FrameContext&, const Rect& rect) override { return document_bar(top_bar_view(), rect); }
    void nav_bar(FrameContext&, const Rect&) override {}
    void status_bar(FrameContext&, const Rect& rect) override {
        show_status_bar(m_app.palette, status_state(m_app), rect);
    }
    std::optional<std::string> item_bar(FrameContext&, const Rect&) override { return std::nullopt; }
    void side_panel(FrameContext&, const Rect&) override {}
    void central_panel(FrameContext& frame, bool font, const Rect& rect) override {
        if (font) {
            review_placeholder(m_app, rect);
            return;
        }
        const WelcomeState state{m_app.lang, &m_app.palette, m_app.settings.recent, m_app.logo};
        const WelcomeAction action = welcome_screen(state, rect);
        switch (action.kind) {
            case WelcomeAction::OpenFont: run({AppCommand::OpenFontDialog}, frame); break;
            case WelcomeAction::OpenUfoFolder: run({AppCommand::UfoFolderDialog}, frame); break;
            case WelcomeAction::OpenRecent:
                if (action.recent_index < m_app.settings.recent.size()) {
                    AppCommand open{AppCommand::OpenFonts};
                    for (const std::string& text : m_app.settings.recent[action.recent_index]) open.paths.emplace_back(text);
                    run(open, frame);
                }
                break;
            case WelcomeAction::None: break;
        }
    }

    void screenshot_mode_tick(FrameContext& frame) override { m_app.screenshot_mode_tick(frame); }
    bool screenshot_mode() const override { return m_app.screenshot_mode(); }
    WindowSize window_size_setting() const override { return {m_app.settings.window_w, m_app.settings.window_h}; }
    void set_window_size_setting(WindowSize size) override {
        m_app.settings.window_w = size.w;
        m_app.settings.window_h = size.h;
    }

private:
    DocumentBarView top_bar_view() {
        App& app = m_app;
        DocumentBarView view;
        view.lang = app.lang;
        view.palette = &app.palette;
        view.logo = app.logo;

        MenuView& menu = view.menu;
        menu.lang = app.lang;
        menu.theme = app.settings.theme;
        menu.font_open = app.font != nullptr;
        menu.joins = app.joins;
        menu.previous_loaded = app.previous != nullptr;
        const Pass* pass = app.pass();
        menu.pass_has_before = pass && !pass->before.empty();
        menu.current_pass = app.review.current;
        menu.recent = app.settings.recent;
        menu.palette = &app.palette;
        view.toggles = {&app.settings.points, &app.settings.context, &app.settings.ghost, &app.show_old};

        m_styles.clear();
        m_passes.clear();
        if (app.font) {
            m_paths = path_texts(app.font->paths);
            view.font_paths = std::span<const std::string>(m_paths);
            const std::vector<std::size_t>& visible = app.visible_styles();
            for (std::size_t i = 0; i < app.font->styles.size(); ++i) {
                const bool shown = std::find(visible.begin(), visible.end(), i) != visible.end();
                m_styles.push_back({app.font->styles[i].name, shown});
            }
            menu.styles = m_styles;
            for (const Pass& p : app.review.passes) {
                m_passes.push_back(p.list ? PassTab{p.list->size()} : PassTab{});
            }
            view.tabs = {app.lang, &app.palette, m_passes, app.review.current, app.joins};
        }
        return view;
    }

    App& m_app;
    std::vector<std::string> m_paths;
    std::vector<MenuStyle> m_styles;
    std::vector<PassTab> m_passes;
};

}  // namespace

void run_app_frame(App& app, FrameContext& frame) {
    AppFrameHost host(app);
    run_frame(host, frame);
}

}  // namespace control
