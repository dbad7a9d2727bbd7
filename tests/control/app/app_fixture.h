// An application object on a fresh data folder with a fake desktop, small project files to
// open, and frames run at the times a test gives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/fake_shell.h"
#include "../temp_folder.h"
#include "app/app.h"
#include "fake_platform.h"
#include "main/app_host.h"

namespace control::testing {

struct GlyphSpec {
    std::string name;
    std::vector<std::uint32_t> codes;
};

/// A project file with these glyphs (and masters, when named) in the folder.
inline std::filesystem::path write_project(const std::filesystem::path& file, const std::vector<GlyphSpec>& glyphs,
                                           const std::vector<std::string>& masters = {},
                                           const std::string& family = "Essai") {
    std::string json = "{\"info\":{\"family\":\"" + family + "\"}";
    if (!masters.empty()) {
        json += ",\"masters\":[";
        for (std::size_t i = 0; i < masters.size(); ++i) {
            if (i) json += ',';
            json += "{\"id\":\"m" + std::to_string(i) + "\",\"name\":\"" + masters[i] + "\"}";
        }
        json += "]";
    }
    json += ",\"glyphs\":[";
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (i) json += ',';
        json += "{\"name\":\"" + glyphs[i].name + "\",\"unicodes\":[";
        for (std::size_t k = 0; k < glyphs[i].codes.size(); ++k) {
            if (k) json += ',';
            json += std::to_string(glyphs[i].codes[k]);
        }
        json += "]}";
    }
    json += "]}";
    testutil::write_text(file, json);
    return file;
}

/// Carries out a command as the window does: through App::run, in a frame of its own.
inline void run(App& app, const AppCommand& command) {
    FakeShell shell;
    FrameContext frame(shell, nullptr);
    app.run(command, frame);
}

class AppFixture : public ::testing::Test {
protected:
    std::unique_ptr<App> make_app(StartOptions start = {}, std::optional<Lang> lang = Lang::En) {
        CreationContext creation;
        std::unique_ptr<App> app = app_new(creation, std::move(start), lang, std::nullopt, fake_platform(desktop));
        app->set_host(make_app_host(*app, app->edited));
        return app;
    }

    /// The application with this font opened, as from the command line.
    std::unique_ptr<App> open_font(const std::filesystem::path& font) {
        StartOptions start;
        start.fonts = {font};
        auto app = make_app(start);
        EXPECT_TRUE(app->font) << app->message_line.message.value_or("");
        return app;
    }

    /// One frame at time t with these key and text events and dropped files; every key pressed
    /// is released at the frame's end.
    void frame(App& app, double t, std::vector<InputEvent> events = {}, std::vector<std::filesystem::path> dropped = {},
               bool field_focused = false) {
        const std::size_t count = events.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (const auto* k = std::get_if<KeyEvent>(&events[i]); k && k->pressed) {
                events.emplace_back(std::in_place_type<KeyEvent>, KeyEvent{k->key, false, false, k->mods});
            }
        }
        frame_as_typed(app, t, std::move(events), std::move(dropped), field_focused);
    }

    /// One frame with exactly these events, through the raw-input hook as the window shell
    /// runs it; answers the events the frame was run with.
    std::vector<InputEvent> typed_frame(App& app, double t, std::vector<InputEvent> events, bool field_focused = false) {
        RawInput input{std::move(events)};
        app.raw_input_hook(input);
        const std::vector<InputEvent> given = input.events;
        frame_as_typed(app, t, std::move(input.events), {}, field_focused);
        return given;
    }

    void frame_as_typed(App& app, double t, std::vector<InputEvent> events, std::vector<std::filesystem::path> dropped,
                        bool field_focused) {
        FrameContext f(shell, nullptr);
        f.time = t;
        f.set_events(std::move(events));
        f.dropped_files = std::move(dropped);
        f.widget_has_keyboard = field_focused;
        app.update(f);
    }

    static KeyEvent press(Key key, unsigned mods = 0) { return KeyEvent{key, true, false, mods}; }

    std::vector<std::string> item_names(const App& app) const {
        std::vector<std::string> names;
        for (std::size_t index : app.nav.items) names.push_back(app.font->items[index].name);
        return names;
    }

    testutil::ScopedDataDir data;
    testutil::ScopedEnv no_rescue{"VELLUMAR_CONTROL_NO_RESCUE", "1"};
    testutil::TempFolder fonts;
    FakeDesktop desktop;
    FakeShell shell;
};

}  // namespace control::testing
