/*
 * Builds each panel of the window from the application's state on every frame and hands back the
 * commands the panels raise. AppHost reads the App only through a const reference and writes only
 * into the EditedFields it was given, so every change to the application goes back as a command.
 * The review screen's caches live in the host and are shared by the central panel and the side
 * panel's thumbnails. Before either one uses them, they are emptied if the application's cache
 * generation has moved. app_review_body reaches the same body outside the host, after settling the
 * shown item.
 */
#include "main/app_host.h"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/data_dir.h"
#include "panels/document_bar.h"
#include "panels/item_bar.h"
#include "panels/nav_bar.h"
#include "panels/side_panel.h"
#include "platform/fonts.h"
#include "source/background_compile.h"
#include "ui/status_bar.h"
#include "ui/welcome.h"
#include "view/review_body.h"
#include "view/review_screen.h"

namespace control {

namespace {

// Declared ahead so that central_panel can reach the review body, which is defined after the
// class.
std::vector<AppCommand> review_body_of(const App& app, EditedFields& edited, ReviewScreen& screen, const Rect& rect);

class AppHost final : public FrameHost {
public:
    AppHost(const App& app, EditedFields& edited) : m_app(app), m_edited(edited) {}

    std::vector<AppCommand> top_bar(FrameContext&, const Rect& rect) override {
        // Cleared first so that styles from the previous frame, or from a font since closed, do
        // not linger in the menu.
        m_styles.clear();
        std::vector<PassTab> passes;
        if (m_app.font) {
            const auto& visible = m_app.visible_styles();
            for (std::size_t s = 0; s < m_app.font->styles.size(); ++s) {
                // A style is shown when its index appears among the visible styles; there is one
                // entry per style, in the order of font->styles.
                const bool shown = std::find(visible.begin(), visible.end(), s) != visible.end();
                m_styles.push_back({m_app.font->styles[s].name, shown});
            }
            for (const Pass& pass : m_app.review().passes) {
                // A pass without a list gives no count at all rather than zero.
                passes.push_back({pass.list ? std::optional<std::uint64_t>(pass.list->size()) : std::nullopt});
            }
        }
        // A member rebuilt each frame, because the bar's view holds a span into it, which must
        // stay valid while document_bar runs.
        m_paths = m_app.font ? path_texts(m_app.font->paths) : std::vector<std::string>{};
        const Pass* pass = m_app.pass();
        DocumentBarView view;
        view.lang = m_app.lang;
        view.palette = &m_app.palette;
        view.logo = m_app.logo;
        if (m_app.font) view.font_paths = std::span<const std::string>(m_paths);
        view.menu = MenuView{m_app.lang,
                             m_app.settings.theme,
                             m_app.font != nullptr,
                             m_app.mode,
                             m_app.previous != nullptr,
                             pass && !pass->before.empty(),
                             m_app.review().current,
                             m_app.settings.recent,
                             m_styles,
                             &m_app.palette};
        view.toggles = ViewToggles{m_app.settings.points, m_app.settings.context, m_app.settings.ghost,
                                   m_app.view.show_old};
        view.tabs = ModeTabsView{m_app.lang, &m_app.palette, passes, m_app.review().current, m_app.mode};
        return document_bar(view, rect);
    }

    // The review screen's bars and side panel.
    std::vector<AppCommand> nav_bar(FrameContext&, const Rect& rect) override {
        if (!m_app.font) return {};
        return control::nav_bar(nav_bar_view(), rect);
    }
    std::vector<AppCommand> item_bar(FrameContext&, const Rect& rect) override {
        if (!m_app.font) return {};
        const std::optional<std::size_t> item = m_app.current_item();
        ItemBarView view;
        view.lang = m_app.lang;
        view.palette = &m_app.palette;
        // The flag is set only when there is a current item and its status is k_status_fix.
        view.flagged = item && m_app.item_status(*item) == k_status_fix;
        view.note_draft = &m_edited.note_draft;
        view.focus_note = &m_edited.focus_note;
        return control::item_bar(view, rect);
    }
    std::vector<AppCommand> side_panel(FrameContext&, const Rect& rect) override {
        if (!m_app.font) return {};
        return side_panel_ui(side_panel_view(), rect);
    }

    void status_bar(FrameContext&, const Rect& rect) override {
        // Drawn with or without a font; the font facts are filled in only when one is open.
        StatusBarState state{m_app.lang, m_app.message_line.message, std::nullopt};
        state.review_unsaved = m_app.review_unsaved();
        if (m_app.font) {
            StatusFont f;
            f.items = m_app.font->items.size();
            f.styles = m_app.font->styles.size();
            f.upm = m_app.font->upm;
            f.mode = m_app.mode;
            f.previous_loaded = m_app.previous != nullptr;
            // Only the measured half of measure_progress shows here; the nav bar also uses the
            // total.
            f.measured = m_app.measure_progress().first;
            f.visible_styles = m_app.visible_styles().size();
            f.compiling = compile_pending(*m_app.font);
            // The pass facts are set only while a pass is under way.
            if (const std::optional<PassUnderWay> pass = m_app.pass_under_way()) {
                f.pass_under_way = pass->number;
                f.pass_reading = pass->reading;
            }
            state.font = f;
        }
        show_status_bar(m_app.palette, state, rect);
    }

    std::vector<AppCommand> central_panel(FrameContext&, bool font_loaded, const Rect& rect) override {
        // This branch follows font_loaded as passed in, not m_app.font; the welcome screen raises
        // at most one command, so the list holds zero or one entry.
        if (!font_loaded) {
            const WelcomeState state{m_app.lang, &m_app.palette, m_app.settings.recent, m_app.logo};
            std::vector<AppCommand> asked;
            if (std::optional<AppCommand> command = welcome_screen(state, rect)) asked.push_back(std::move(*command));
            return asked;
        }
        return review_body_of(m_app, m_edited, m_review_screen, rect);
    }

private:
    // The navigation bar's view of the open font's review.
    NavBarView nav_bar_view() {
        NavBarView view;
        view.lang = m_app.lang;
        view.palette = &m_app.palette;
        view.mode = m_app.mode;
        view.review_key = m_app.keeper().key();
        view.goto_text = &m_edited.goto_text;
        view.focus_goto = &m_edited.focus_goto;
        view.filter = m_app.nav.filter;
        view.group_filter = m_app.nav.group_filter;
        view.items = m_app.nav.items;
        view.font_items = m_app.font->items;
        view.changes = m_app.changes.has_value();
        if (m_app.mode == ReviewMode::Joins) {
            const auto [measured, total] = m_app.measure_progress();
            // Until every join is measured, the suspicious count is given as 0 and
            // count_suspicious is not called; with 40 of 50 measured, the view gets {40, 50, 0}.
            view.suspicious = {measured, total, measured < total ? 0 : m_app.count_suspicious()};
        }
        view.counts = m_app.list_counts().statuses;
        view.toggles = NavToggles{m_app.settings.points, m_app.editing.mark_mode, m_app.settings.context};
        return view;
    }

    // The side panel's view of the application, with a font open.
    SidePanelView side_panel_view() {
        const ListCounts& counts = m_app.list_counts();
        SidePanelView view;
        view.lang = m_app.lang;
        view.palette = &m_app.palette;
        view.mode = m_app.mode;
        view.font = m_app.font.get();
        view.pass = m_app.pass();
        view.items = m_app.nav.items;
        view.current_item = m_app.current_item();
        view.visible_styles = m_app.visible_styles();
        view.fixes = counts.fixes;
        view.groups = counts.groups;
        view.group_filter = m_app.nav.group_filter;
        PassPanelState& pass = view.pass_panel;
        pass.lang = m_app.lang;
        pass.mode = m_app.mode;
        pass.pass_index = m_app.review().current;
        pass.pass = m_app.pass();
        pass.counts = counts.statuses;
        pass.previous_error = m_app.previous_error;
        // changed keeps its default unless a set of changes is loaded.
        if (m_app.changes) pass.changed = counts.changed;
        pass.changes_running = m_app.changes_running();
        // The lambda holds this host, so it must not outlive it; each call goes through
        // review_screen(), which empties the caches first when the generation has moved.
        view.thumbnail = [this](std::string_view name, std::size_t style) {
            return cached_outline(review_screen(), m_app.font.get(), m_app.previous.get(), name, style, false);
        };
        view.side_tab = &m_edited.side_tab;
        view.main_tab = &m_edited.main_tab;
        return view;
    }

    // The caches, emptied first when the application's cache generation moved.
    ReviewScreen& review_screen() {
        follow_cache_generation(m_review_screen, m_app.cache_generation);
        return m_review_screen;
    }

    const App& m_app;
    EditedFields& m_edited;
    std::vector<MenuStyle> m_styles;
    std::vector<std::string> m_paths;
    // The review screen's caches, shared by the review body and the side panel's thumbnails.
    ReviewScreen m_review_screen;
};

}  // namespace

// ---- the review body --------------------------------------------------------------------------

namespace {

// The body's view of the application, showing the item settled before the central panel.
ReviewBodyView review_body_view(const App& app, EditedFields& edited, ReviewScreen& screen) {
    ReviewBodyView view;
    view.lang = app.lang;
    view.palette = &app.palette;
    view.font = app.font.get();
    view.previous = app.previous.get();
    view.screen = &screen;
    view.mode = app.mode;
    view.item = app.shown_item();
    view.zoom = app.view.zoom;
    view.pan = app.view.pan;
    view.show_old = app.view.show_old;
    view.ghost = app.settings.ghost;
    view.selected_mark = &edited.selected_mark;
    view.mark_note_draft = &edited.mark_note_draft;
    view.focus_mark_note = &edited.focus_mark_note;
    // Without an item, only the empty-list facts and the counts are filled; the last fact says
    // whether every needed join is measured, and it is false when none is needed.
    if (!view.item) {
        const auto [measured, needed] = app.measure_progress();
        view.empty = EmptyListFacts{app.nav.items.empty(), app.mode, app.nav.filter, app.nav.at_end,
                                    needed > 0 && measured >= needed};
        view.counts = app.list_counts().statuses;
        return view;
    }
    const ReviewItem& item = app.font->items[*view.item];
    const Review& review = app.review();
    view.position = app.nav.pos;
    view.total = app.nav.items.size();
    view.review = &review;
    view.entry = app.entry_of(*view.item);
    // The entry from the pass before is looked up by item name, and only when a pass is open and
    // it is not the first.
    if (app.pass() && review.current > 0) {
        view.entry_before = find_entry(review.passes[review.current - 1], item.name);
        view.pass_before = review.current;
    }
    if (app.changes) view.changed = app.changes->contains(item.name);
    view.visible = app.visible_styles();
    // Falls back to style 0 when there is no main style.
    view.main_style = app.main_style_index().value_or(0);
    view.measurements = &app.join_walk.measurements;
    // Whether the item's group is among those where joins mostly touch, according to the join
    // walk's set.
    view.touching_group = app.join_walk.touching_groups.contains(item.group);
    view.points = app.settings.points;
    view.context = app.settings.context;
    view.mark_mode = app.editing.mark_mode;
    return view;
}

std::vector<AppCommand> review_body_of(const App& app, EditedFields& edited, ReviewScreen& screen, const Rect& rect) {
    if (!app.font) return {};
    // Followed here as well, since app_review_body reaches this body without going through the
    // host's review_screen().
    follow_cache_generation(screen, app.cache_generation);
    return review_body(review_body_view(app, edited, screen), rect);
}

}  // namespace

std::vector<AppCommand> app_review_body(App& app, ReviewScreen& screen, const Rect& rect) {
    // Settling needs the mutable App, so it happens only here; the host's central panel draws
    // whichever item is already settled.
    if (app.font) app.settle_shown_item();
    return review_body_of(app, app.edited, screen, rect);
}

std::unique_ptr<FrameHost> make_app_host(const App& app, EditedFields& edited) {
    // The host keeps references only, so app and edited must outlive it.
    return std::make_unique<AppHost>(app, edited);
}

}  // namespace control
