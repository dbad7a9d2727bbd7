#include "record/review_keeper.h"

#include <algorithm>
#include <utility>

#include "record/review_merge.h"
#include "record/review_saver.h"

namespace control {

namespace {

/// The pass shown, as the window picks it: `current`, or the last when past the end.
template <class R>
auto* shown_pass(R& review) {
    if (review.passes.empty()) return decltype(&review.passes[0])(nullptr);
    return &review.passes[std::min<std::size_t>(review.current, review.passes.size() - 1)];
}

}  // namespace

ReviewKeeper::ReviewKeeper() : m_saver(std::make_unique<ReviewSaver>()) {}

ReviewKeeper::~ReviewKeeper() = default;

bool ReviewKeeper::review_unsaved() const { return (m_dirty && (m_failing || m_busy)) || !m_unsaved.empty(); }

ReviewBefore ReviewKeeper::before(std::optional<std::string_view> current) const {
    ReviewBefore before;
    before.current = m_review.current;
    const Pass* p = shown_pass(m_review);
    if (!p) return before;
    before.list = p->list;
    if (current) {
        if (const Entry* entry = find_entry(*p, *current)) before.entry = *entry;
    }
    return before;
}

std::optional<UnreadableReview> ReviewKeeper::select(double now, std::filesystem::path path, std::string key,
                                                     std::string_view family,
                                                     const std::function<Review()>& start_new) {
    // The worker may still hold the file's last known state: take it back before the
    // review it belongs to is set aside or replaced.
    SaveReport ignored;
    finish_background(std::nullopt, ignored);
    set_aside_if_failing(now);
    // The saver's copy is of the review that was open: the next hand-off must be whole.
    m_saver->forget_copy();
    m_touched.clear();
    m_whole = true;
    m_hurry = false;
    m_key = std::move(key);
    m_path = std::move(path);
    // A review that could not be written is newer than its file: it comes back, and is
    // tried again as the open review.
    if (auto kept = m_unsaved.find(m_path); kept != m_unsaved.end()) {
        m_review = std::move(kept->second.review);
        m_stored = std::move(kept->second.stored);
        m_unsaved.erase(kept);
        m_review.family = std::string(family);
        m_dirty = true;
        m_failing = true;
        return std::nullopt;
    }
    ReviewLoad stored = load_review(m_path);
    m_review = stored.review ? std::move(*stored.review) : start_new();
    // Saves merge from this: the file as read, or the review as started when there was
    // none or it could not be looked at.
    m_stored = StoredReview{m_review, stored.stamp};
    m_review.family = std::string(family);
    // The review that was open is saved or set aside; this one starts clean.
    m_dirty = false;
    m_failing = false;
    m_busy = false;
    return std::move(stored.unreadable);
}

void ReviewKeeper::mark_dirty() {
    m_dirty = true;
    m_whole = true;
}

void ReviewKeeper::mark_item_dirty(std::string_view name) {
    m_dirty = true;
    m_touched.emplace(name);
}

void ReviewKeeper::mark_position_dirty() { m_dirty = true; }

void ReviewKeeper::note_position(std::optional<std::string_view> current) {
    if (Pass* p = shown_pass(m_review); p && current) p->pos = std::string(*current);
}

SaveReport ReviewKeeper::tick(double now, std::optional<std::string_view> current, bool background) {
    SaveReport report;
    if (std::optional<ReviewSaveDone> done = m_saver->poll()) take_result(std::move(*done), current, report);
    if (m_dirty) {
        const double since = now - m_last_save;
        if ((m_hurry || since > k_autosave_delay) && (!m_failing || since >= k_save_retry_delay)) {
            start_background(now, current);
            if (!background) finish_background(current, report);
        }
    }
    if (!m_unsaved.empty() && now - m_unsaved_tried >= k_save_retry_delay) retry_unsaved(now);
    return report;
}

void ReviewKeeper::start_background(double now, std::optional<std::string_view> current) {
    if (!m_dirty || m_path.empty() || m_saver->busy()) return;
    m_hurry = false;
    note_position(current);
    m_last_save = now;
    Pass* p = shown_pass(m_review);
    ReviewHandOff hand_off;
    hand_off.path = m_path;
    if (m_whole || !p || !m_saver->has_copy()) {
        hand_off.whole = m_review;
    } else {
        // Only what changed: copying a large review would cost the frame more than
        // the whole budget.
        hand_off.pass = m_review.current;
        for (const std::string& name : m_touched) {
            const Entry* entry = find_entry(*p, name);
            hand_off.entries.emplace(name, entry ? std::optional(*entry) : std::nullopt);
        }
        hand_off.pos = p->pos;
    }
    m_touched.clear();
    m_whole = false;
    m_dirty = false;
    m_saver->start(std::move(hand_off), std::move(m_stored));
}

void ReviewKeeper::finish_background(std::optional<std::string_view> current, SaveReport& report) {
    if (std::optional<ReviewSaveDone> done = m_saver->finish()) take_result(std::move(*done), current, report);
}

void ReviewKeeper::take_result(ReviewSaveDone done, std::optional<std::string_view> current, SaveReport& report) {
    m_stored = m_saver->take_stored();
    if (done.merged) {
        // The file held another window's work: it joins this window's review, with what
        // changed here since the hand-off kept over it.
        report.followed = before(current);
        m_review = merge_review(*done.handed, m_review, *done.merged);
        // Changed entries can be handed over alone only while the passes match.
        if (m_review.passes.size() != done.merged->passes.size() || m_review.current != done.merged->current)
            m_whole = true;
    }
    note_outcome(done.outcome, report);
}

void ReviewKeeper::note_outcome(const core::Result<ReviewSave>& saved, SaveReport& report) {
    if (saved && *saved == ReviewSave::Busy) {
        // Another window is saving: tried again at the next autosave, never written
        // without the turn. The status bar says the review is not saved meanwhile.
        m_busy = true;
        m_dirty = true;
        return;
    }
    m_busy = false;
    if (!saved) {
        // Kept dirty so that it is tried again; told once, not at every try.
        if (!m_failing) report.failure = saved.error();
        m_failing = true;
        m_save_error = saved.error();
        m_dirty = true;
        return;
    }
    m_failing = false;
    if (*saved == ReviewSave::Merged) report.merged = true;
}

bool ReviewKeeper::save(double now, std::optional<std::string_view> current, std::chrono::milliseconds lock_wait,
                        SaveReport& report) {
    finish_background(current, report);
    if (!m_dirty || m_path.empty()) return !m_failing && !m_busy;
    m_hurry = false;
    note_position(current);
    m_last_save = now;
    const ReviewBefore shown = before(current);
    core::Result<ReviewSave> saved = save_review_file(m_review, m_stored, m_path, lock_wait);
    // Written here, not by the saver: its copy no longer follows the review.
    m_saver->forget_copy();
    m_touched.clear();
    m_whole = true;
    // The review changes only where the file held work of another window's.
    if (!saved || *saved == ReviewSave::Merged) report.followed = shown;
    m_dirty = false;
    note_outcome(saved, report);
    return !m_dirty;
}

void ReviewKeeper::set_aside_if_failing(double now) {
    if (!m_dirty || !(m_failing || m_busy) || m_path.empty()) return;
    m_unsaved.insert_or_assign(m_path, UnsavedReview{std::move(m_review), std::move(m_stored)});
    m_review = Review{};
    m_stored = StoredReview{};
    m_dirty = false;
    m_failing = false;
    m_busy = false;
    m_unsaved_tried = now;
}

void ReviewKeeper::retry_unsaved(double now, std::chrono::milliseconds lock_wait) {
    m_unsaved_tried = now;
    for (auto it = m_unsaved.begin(); it != m_unsaved.end();) {
        core::Result<ReviewSave> written = save_review_file(it->second.review, it->second.stored, it->first, lock_wait);
        if (written && *written != ReviewSave::Busy) {
            it = m_unsaved.erase(it);
        } else {
            if (!written) m_save_error = written.error();
            ++it;
        }
    }
}

std::vector<RescueOutcome> ReviewKeeper::rescue(const std::vector<std::filesystem::path>& folders) {
    SaveReport ignored;
    finish_background(std::nullopt, ignored);
    set_aside_if_failing(m_last_save);
    std::vector<RescueOutcome> outcomes;
    for (const auto& [path, kept] : m_unsaved)
        outcomes.push_back({path, write_review_rescue(kept.review, kept.stored.review, path, folders)});
    return outcomes;
}

}  // namespace control
