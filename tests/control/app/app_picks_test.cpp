// The application object moved by the side panel's rows: a flagged item shown whatever the
// filters, and a character group picked or dropped.
#include "app_fixture.h"

#include "ui/app_command.h"

namespace control::testing {
namespace {

class AppPicks : public AppFixture {
protected:
    /// a, b, then `count` CJK glyphs g0, g1…: Basic Latin is group 0, the CJK glyphs group 11.
    std::unique_ptr<App> open_glyphs(std::size_t count) {
        std::vector<GlyphSpec> glyphs;
        for (std::size_t i = 0; i < count; ++i) glyphs.push_back({"g" + std::to_string(i), {0x4E00 + std::uint32_t(i)}});
        glyphs.push_back({"a", {'a'}});
        glyphs.push_back({"b", {'b'}});
        StartOptions start;
        start.fonts = {write_project(fonts / "many.vellumar", glyphs)};
        auto app = make_app(start);
        EXPECT_TRUE(app->font);
        return app;
    }
};

TEST_F(AppPicks, ARevealedPositionClearsTheFiltersThatHideIt) {
    auto app = open_glyphs(3);
    ASSERT_EQ(item_names(*app), (std::vector<std::string>{"a", "b", "g0", "g1", "g2"}));
    app->nav.pos = 1;
    run(*app, cmd::ToggleFix{});  // b
    app->nav.pos = 3;
    run(*app, cmd::ToggleFix{});  // g1
    app->nav.pos = 0;
    ASSERT_EQ(app->list_counts().fixes, (std::vector<std::size_t>{1, 3}));
    // A group filter that hides g1: it is cleared, and so is the status filter.
    app->nav.group_filter = 0;
    app->nav.filter = StatusFilter::ToFix;
    run(*app, cmd::RevealPosition{3});
    EXPECT_EQ(app->current_item_name(), "g1");
    EXPECT_EQ(app->nav.back_stack, std::vector<std::size_t>{0});
    EXPECT_FALSE(app->nav.group_filter);
    EXPECT_EQ(app->nav.filter, StatusFilter::All);

    // A filter that shows it stays; the current position again is no move; past the list, nothing.
    app->nav.filter = StatusFilter::ToFix;
    run(*app, cmd::RevealPosition{1});
    run(*app, cmd::RevealPosition{1});
    run(*app, cmd::RevealPosition{5});
    EXPECT_EQ(app->current_item_name(), "b");
    EXPECT_EQ(app->nav.filter, StatusFilter::ToFix);
    EXPECT_EQ(app->nav.back_stack, (std::vector<std::size_t>{0, 3}));

    // The list follows the review: unflagging the current item drops it.
    run(*app, cmd::ToggleFix{});
    EXPECT_EQ(app->list_counts().fixes, (std::vector<std::size_t>{3}));
}

TEST_F(AppPicks, GroupsFilterAndUnfilter) {
    auto app = open_glyphs(3);
    app->nav.pos = 2;
    run(*app, cmd::ApproveNext{});  // g0 ok
    app->nav.pos = 0;
    run(*app, cmd::PickGroup{11});
    EXPECT_EQ(app->nav.group_filter, 11u);
    EXPECT_EQ(app->current_item_name(), "g1");  // the first not seen yet
    run(*app, cmd::PickGroup{0});
    EXPECT_EQ(app->nav.group_filter, 0u);
    EXPECT_EQ(app->current_item_name(), "a");
    EXPECT_EQ(app->nav.back_stack, (std::vector<std::size_t>{2, 0, 3}));  // approve_next pushed 2
    app->nav.at_end = true;
    run(*app, cmd::PickGroup{0});  // the same group again: no filter, no move
    EXPECT_FALSE(app->nav.group_filter);
    EXPECT_FALSE(app->nav.at_end);
    EXPECT_EQ(app->current_item_name(), "a");

    // Every item of the group seen: its first item.
    for (std::size_t p = 2; p < 5; ++p) {
        app->nav.pos = p;
        run(*app, cmd::ToggleFix{});
    }
    run(*app, cmd::PickGroup{11});
    EXPECT_EQ(app->current_item_name(), "g0");
}

}  // namespace
}  // namespace control::testing
