#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <functional>
#include <limits>

#include "base/data_dir.h"
#include "base/file_io.h"
#include "control/temp_folder.h"
#include "record/review_file.h"

using namespace control;
namespace fs = std::filesystem;

namespace {

Review sample_review() {
    Review r;
    r.family = "Sans \"Beta\"";
    r.paths = {"C:\\fonts\\Sans.ufo"};
    Pass first;
    first.created = "2026-12-13T21:30:45Z";
    first.pos = "b";
    first.st["a"] = Entry{"ok", "", {}};
    first.st["b"] = Entry{"fix", "trop gras", {Mark{10, -20.5, "Bold", "ici"}, Mark{1e21, 0.1, "", ""}}};
    Pass second;
    second.list = std::vector<std::string>{"b"};
    second.before = {"/data/versions/0123-passe2/1/Sans.ufo"};
    second.created = "2026-12-14T08:00:00Z";
    r.passes = {first, second};
    r.current = 1;
    r.hidden = {"Light"};
    return r;
}

const char* const k_sample_json = R"({
  "family": "Sans \"Beta\"",
  "paths": [
    "C:\\fonts\\Sans.ufo"
  ],
  "passes": [
    {
      "list": null,
      "st": {
        "a": {
          "s": "ok"
        },
        "b": {
          "s": "fix",
          "n": "trop gras",
          "m": [
            {
              "x": 10.0,
              "y": -20.5,
              "st": "Bold",
              "n": "ici"
            },
            {
              "x": 1e21,
              "y": 0.1
            }
          ]
        }
      },
      "pos": "b",
      "before": [],
      "created": "2026-12-13T21:30:45Z"
    },
    {
      "list": [
        "b"
      ],
      "st": {},
      "pos": null,
      "before": [
        "/data/versions/0123-passe2/1/Sans.ufo"
      ],
      "created": "2026-12-14T08:00:00Z"
    }
  ],
  "current": 1,
  "hidden": [
    "Light"
  ]
})";

}  // namespace

TEST(ReviewFile, WrittenFormAndRoundTrip) {
    EXPECT_EQ(review_json(sample_review()), k_sample_json);
    const auto back = parse_review(k_sample_json);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, sample_review());
}

TEST(ReviewFile, ReadingRules) {
    struct Case {
        std::string_view text;
        std::function<void(Review&)> expect;  // a change of the review `{}` reads as
        std::string_view error = {};          // or the start of the error
    };
    const auto entry_of = [](Review& r) -> Entry& { return r.passes[0].st["a"]; };
    const Case cases[] = {
        {R"({})", [](Review&) {}},
        {R"({"current": 7, "passes": [{}, {}]})", [](Review& r) { r.passes.resize(2); r.current = 1; }},
        {R"({"passes": [{"st": {"a": ["fix", "note"]}}]})", [&](Review& r) { entry_of(r) = {"fix", "note", {}}; }},
        {R"({"passes": [{"st": {"a": ["ok"]}}]})", [&](Review& r) { entry_of(r) = {"ok", "", {}}; }},
        {R"({"passes": [{"st": {"a": {"s": "fix", "m": [[10, 20]]}}}]})",
         [&](Review& r) { entry_of(r) = {"fix", "", {Mark{10, 20, "", ""}}}; }},
        {R"({"passes": [{"st": {"a": {"m": [], "zz": 1, "s": "autre"}}}]})",
         [&](Review& r) { entry_of(r) = {"autre", "", {}}; }},
        {R"({"passes": [{"pos": null, "list": null}]})", [](Review&) {}},
        {R"({"passes": [{"list": []}]})", [](Review& r) { r.passes[0].list = std::vector<std::string>{}; }},
        {R"(["Sans", ["a.ufo"]])", [](Review& r) { r.family = "Sans"; r.paths = {"a.ufo"}; }},
        {R"({"hidden": ["x"], "family": "F", "other": {"deep": [[[]]]}})",
         [](Review& r) { r.family = "F"; r.hidden = {"x"}; }},
        {R"({"passes": [{"st": {"a": []}}]})", nullptr,
         "invalid length 0, expected struct Entry with 3 elements"},
        {R"({"passes": [{"st": {"a": {"n": "x"}}}]})", nullptr, "missing field `s`"},
        {R"({"passes": [{"st": {"a": {"s": "fix", "n": null}}}]})", nullptr, "invalid type: null, expected a string"},
        {R"({"passes": [{"st": {"a": {"s": "fix", "m": [{"x": 1}]}}}]})", nullptr, "missing field `y`"},
        {R"({"passes": [{"st": {"a": {"s": "fix", "m": [{"x": null, "y": 1}]}}}]})", nullptr,
         "invalid type: null, expected f64"},
        {R"({"passes": [{"st": {"a": {"s": "fix", "m": [[1e400, 1]]}}}]})", nullptr, "number out of range"},
        {R"({"family": "a", "family": "a"})", nullptr, "duplicate field `family`"},
        {R"({"current": 1.0})", nullptr, "invalid type: floating point `1.0`, expected usize"},
        {R"({"current": -1})", nullptr, "invalid value: integer `-1`, expected usize"},
        {R"({"paths": "a"})", nullptr, "invalid type: string \"a\", expected a sequence"},
        {R"({} x)", nullptr, "trailing characters at line 1 column 4"},
        {R"(["F", [], [], 0, [], 1])", nullptr, "trailing characters"},
        {"{\"x\": \"\xff\"}", nullptr, "stream did not contain valid UTF-8"},
        {"", nullptr, "EOF while parsing a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = parse_review(c.text);
        if (!c.expect) {
            ASSERT_FALSE(read);
            EXPECT_TRUE(read.error().starts_with(c.error)) << read.error();
            continue;
        }
        ASSERT_TRUE(read) << read.error();
        Review want;
        want.passes.push_back(Pass{});
        c.expect(want);
        // A pass made for a review without one is created at the moment of reading.
        Review got = *read;
        ASSERT_EQ(got.passes.size(), want.passes.size());
        if (c.text == "{}") {
            EXPECT_EQ(got.passes[0].created.size(), 20u);
        }
        for (auto& p : got.passes) p.created.clear();
        EXPECT_EQ(got, want);
    }
}

TEST(ReviewFile, MarksThatAreNotFiniteNeverReachTheFile) {
    Review r = sample_review();
    r.passes[0].st["b"].m.push_back(Mark{std::nan(""), 1, "", ""});
    r.passes[0].st["c"] = Entry{"fix", "", {Mark{1, std::numeric_limits<double>::infinity(), "", ""}}};
    const auto back = parse_review(review_json(r));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->passes[0].st.at("b"), sample_review().passes[0].st.at("b"));
    EXPECT_EQ(back->passes[0].st.at("c"), (Entry{"fix", "", {}}));
}

TEST(ReviewFile, LoadMissingAndReadable) {
    testutil::ScopedDataDir data;
    const fs::path path = review_file_path("Sans", "/f/Sans.ufo");
    EXPECT_EQ(path.parent_path(), data / "revues");
    EXPECT_EQ(path.filename(), "sans-" + key_hash("/f/Sans.ufo") + ".json");

    const ReviewLoad missing = load_review(path);
    EXPECT_FALSE(missing.review);
    EXPECT_FALSE(missing.unreadable);

    ASSERT_TRUE(write_review_file(sample_review(), path));
    const ReviewLoad loaded = load_review(path);
    ASSERT_TRUE(loaded.review);
    EXPECT_EQ(*loaded.review, sample_review());
    EXPECT_FALSE(loaded.unreadable);
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();  // no temporary file left
}

// An earlier version, which named a pass's snapshot relative to the folder it started from,
// rewrote the file since this window read it. The save reads that path from the data folder,
// as the load did: only the other window's entry comes in, and the path is written whole.
TEST(ReviewFile, ASaveOverAnEarlierVersionsWriteKeepsTheSnapshotPathWhole) {
    testutil::ScopedDataDir data;
    const fs::path path = data / "revues" / "sans-0123.json";
    const std::string folder = std::string(16, 'a') + "-passe2";
    const std::string whole = path_text(data.path() / "versions" / folder / "1" / "Sans.ufo");
    Review old = sample_review();
    old.passes[1].before = {"data/versions/" + folder + "/1/Sans.ufo"};
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(write_review_file(old, path));
    const ReviewLoad loaded = load_review(path);
    ASSERT_TRUE(loaded.review);
    ASSERT_EQ(loaded.review->passes[1].before, std::vector<std::string>{whole});
    StoredReview known{*loaded.review, loaded.stamp};
    Review mine = known.review;
    mine.passes[1].st["b"] = Entry{"ok", "", {}};

    old.passes[1].st["c"] = Entry{"fix", "", {}};
    ASSERT_TRUE(write_review_file(old, path));
    const core::Result<ReviewSave> saved = save_review_file(mine, known, path, std::chrono::milliseconds(0));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, ReviewSave::Merged);
    const core::Result<Review> written = parse_review(read_file(path).value());
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written->passes[1].before, std::vector<std::string>{whole});
    EXPECT_EQ(written->passes[1].st.size(), 2u) << review_json(*written);
}

TEST(ReviewFile, UnreadableFileIsSetAsideNotOverwritten) {
    testutil::ScopedDataDir data;
    const fs::path path = data / "revues" / "sans-0123.json";
    const std::string broken = R"({"passes": [{"st": {"a": {"n": "perdu ?"}}}]})";
    testutil::write_text(path, broken);

    const ReviewLoad first = load_review(path);
    EXPECT_FALSE(first.review);
    ASSERT_TRUE(first.unreadable);
    ASSERT_TRUE(first.unreadable->moved_to);
    const fs::path aside = *first.unreadable->moved_to;
    EXPECT_EQ(aside.parent_path(), path.parent_path());
    EXPECT_TRUE(aside.filename().string().starts_with("sans-0123.json.illisible-"));
    EXPECT_EQ(aside.filename().string().size(), std::string("sans-0123.json.illisible-20261213T213045Z").size());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(testutil::read_text(aside), broken);
    EXPECT_TRUE(first.unreadable->reason.starts_with("missing field `s`"));
    EXPECT_EQ(unreadable_review_text(*first.unreadable, Lang::En),
              "Unreadable review set aside as \"" + aside.filename().string() + "\": " + first.unreadable->reason);
    EXPECT_TRUE(unreadable_review_text(*first.unreadable, Lang::Fr).starts_with("Revue illisible, mise de côté sous « "));

    // The new review is saved in its place; a second broken file in the same second
    // gets a name of its own.
    ASSERT_TRUE(write_review_file(new_review("Sans", {}), path));
    testutil::write_text(path, "not json");
    const ReviewLoad second = load_review(path);
    ASSERT_TRUE(second.unreadable && second.unreadable->moved_to);
    EXPECT_NE(*second.unreadable->moved_to, aside);
    EXPECT_EQ(testutil::read_text(aside), broken);
}

TEST(ReviewFile, UnmovableUnreadableFileIsReported) {
    testutil::ScopedDataDir data;
    const fs::path folder = data / "revues";
    const fs::path path = folder / "sans-0123.json";
    if (::geteuid() == 0) GTEST_SKIP() << "root may rename in a read-only folder";
    testutil::write_text(path, "[");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    const ReviewLoad load = load_review(path);
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_TRUE(load.unreadable);
    EXPECT_FALSE(load.unreadable->moved_to);
    EXPECT_FALSE(load.unreadable->move_error.empty());
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(unreadable_review_text(*load.unreadable, Lang::En).starts_with("Unreadable review \"sans-0123.json\", could not set it aside ("));
}

TEST(ReviewFile, InterruptedSaveLeavesTheOldReview) {
    testutil::ScopedDataDir data;
    const fs::path path = review_file_path("Sans", "/f/Sans.ufo");
    const auto temporaries = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(path.parent_path()))
            if (entry.path().extension() == ".tmp") found.push_back(entry.path());
        return found;
    };
    ASSERT_TRUE(write_review_file(sample_review(), path));
    const std::string before = testutil::read_text(path);

    // The temporary file is written, then the writer dies before the rename.
    EXPECT_EXIT(
        {
            (void)stage_file(path, review_json(new_review("Autre", {})));
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(testutil::read_text(path), before);
    ASSERT_EQ(temporaries().size(), 1u);
    EXPECT_TRUE(temporaries()[0].filename().string().starts_with(path.filename().string() + "."));
    ASSERT_TRUE(load_review(path).review);

    ASSERT_TRUE(write_review_file(new_review("Autre", {}), path));
    EXPECT_EQ(load_review(path).review->family, "Autre");
    EXPECT_EQ(temporaries().size(), 1u);  // the dead writer's file; the new write left none
}
