/*
 * Runs a new pass's snapshot on two workers: the copy job posts the read job, and both report
 * through one mutex-guarded shared state that is polled with stage, number and take. The stage
 * goes None, Copying, Reading (skipped when copying fails), Done, and returns to None only when
 * take collects the outcome. The jobs hold the shared state by shared pointer, so they may finish
 * after the object is destroyed.
 */
#include "app/pass_snapshot.h"

#include <exception>
#include <utility>

#include "links/joins_switch.h"
#include "record/snapshot.h"
#include "source/load_font.h"

namespace control {

namespace {

core::Result<std::unique_ptr<LoadedFont>> read_copies(const PassSnapshotRequest& asked,
                                                      const std::vector<std::string>& copies) {
    // Any exception from building the paths, loading or setting the joins mode becomes a failure
    // instead of escaping on the read worker.
    try {
        const std::vector<std::filesystem::path> paths(copies.begin(), copies.end());
        // The compilation, when one is asked for, starts on the window's thread once the
        // read is taken: a font dropped before then needs none.
        core::Result<LoadedFont> loaded = load_font(paths, asked.compile ? CompileStart::WhenAsked : CompileStart::Never);
        if (!loaded) return loaded.failure();
        auto font = std::make_unique<LoadedFont>(std::move(*loaded));
        set_joins_mode(*font, asked.mode);
        return font;
    } catch (const std::exception& e) {
        return core::fail(e.what());
    }
}

}  // namespace

PassSnapshot::PassSnapshot(AppWorker& copies, AppWorker& reads)
    : m_copies(copies), m_reads(reads), m_shared(std::make_shared<Shared>()) {}

// Set under the lock, so a job finishing afterwards sees it before storing and drops its outcome
// instead.
PassSnapshot::~PassSnapshot() {
    std::lock_guard lock(m_shared->mutex);
    m_shared->abandoned = true;
}

bool PassSnapshot::start(PassSnapshotRequest request) {
    {
        std::lock_guard lock(m_shared->mutex);
        // Done with an untaken outcome also refuses, so a second start has to wait for take.
        if (m_shared->stage != PassSnapshotStage::None) return false;
        m_shared->stage = PassSnapshotStage::Copying;
        m_shared->number = request.number;
    }
    // The request is moved into the job, so the caller's copy is consumed; the read worker is
    // captured by reference because the copy job posts the read itself.
    m_copies.post([shared = m_shared, &reads = m_reads, request = std::move(request)]() mutable {
        auto outcome = std::make_shared<PassSnapshotOutcome>();
        SnapshotCopies made = snapshot_version(request.files, request.key, request.number, request.referenced);
        outcome->copies = std::move(made.copies);
        outcome->source_kept_changing = made.source_kept_changing;
        outcome->request = std::move(request);
        // Shared by both paths: it sets Done and wakes wait under the lock, so a failed copy ends
        // here without any read.
        const auto finish = [shared, outcome] {
            std::lock_guard lock(shared->mutex);
            shared->stage = PassSnapshotStage::Done;
            shared->finished.notify_all();
            // Nobody is left to take it (the program is ending): it is freed here.
            if (!shared->abandoned) shared->outcome = std::move(*outcome);
        };
        if (!outcome->copies) {
            finish();
            return;
        }
        {
            std::lock_guard lock(shared->mutex);
            shared->stage = PassSnapshotStage::Reading;
        }
        // Read where the other fonts are read and freed, so that their memory stays in one place.
        reads.post([outcome, finish] {
            outcome->previous = read_copies(outcome->request, *outcome->copies);
            finish();
        });
    });
    return true;
}

std::optional<PassSnapshotOutcome> PassSnapshot::take() {
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->stage != PassSnapshotStage::Done) return std::nullopt;
    m_shared->stage = PassSnapshotStage::None;
    m_shared->number = 0;
    return std::exchange(m_shared->outcome, std::nullopt);
}

PassSnapshotStage PassSnapshot::stage() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->stage;
}

std::uint64_t PassSnapshot::number() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->number;
}

void PassSnapshot::wait() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->finished.wait(lock, [this] {
        return m_shared->stage == PassSnapshotStage::None || m_shared->stage == PassSnapshotStage::Done;
    });
}

}  // namespace control
