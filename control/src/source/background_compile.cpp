#include "source/background_compile.h"


#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "compile/compile.h"
#include "compile/discrete_axes.h"
#include "compile/plugin_files.h"
#include "compile/resident_compiler.h"
#include "base/freed_memory.h"
#include "base/window_wake.h"

namespace control {

namespace {

/// Set once the program has begun to quit: nothing compiles any more.
std::atomic<bool> g_quitting{false};

/// What one worker holds: its share of the font, a weak reference to the slot (its owners
/// alone keep it), the slot's cancel, which the slot raises as it goes, and the source's
/// resident compiler.
struct CompileJob {
    std::shared_ptr<const core::Font> font;
    std::weak_ptr<CompileSlot> slot;
    std::shared_ptr<core::CompileCancel> cancel;
    std::size_t master_count = 0;
    std::shared_ptr<core::ResidentCompiler> resident;

    /// Someone still holds the slot, and the program is not quitting. A no is final.
    bool wanted() const { return !g_quitting.load() && !cancel->cancelled() && !slot.expired(); }
};

struct CompileQueue {
    std::mutex mutex;
    std::deque<CompileJob> waiting;
    std::size_t alive = 0;
};

// Never destroyed: detached workers may still reach it while the process exits.
CompileQueue& compile_queue() {
    static CompileQueue* queue = new CompileQueue;
    return *queue;
}

/// Moves the superseded waiting jobs out, so that their fonts are freed after the
/// queue's lock is released.
void take_superseded(std::deque<CompileJob>& waiting, std::vector<CompileJob>& out) {
    auto keep = std::stable_partition(waiting.begin(), waiting.end(), [](const CompileJob& j) { return j.wanted(); });
    std::move(keep, waiting.end(), std::back_inserter(out));
    waiting.erase(keep, waiting.end());
}

void run_job(CompileJob job) {
    const StillWanted wanted = [&job] { return job.wanted(); };
    if (!wanted()) return;
    std::optional<CompileOutcome> outcome;
    const core::UseResidentCompiler resident(job.resident);
    std::vector<core::PluginFile> plugin_files;
    try {
        const core::CollectPluginFiles collect(plugin_files);
        outcome = compile_source(*job.font, job.master_count, wanted, job.cancel.get());
    } catch (const std::exception& e) {
        outcome = std::string(k_context_failed) + " : " + e.what();
    }
    if (!outcome || !wanted()) return;
    if (const std::shared_ptr<CompileSlot> slot = job.slot.lock()) {
        slot->store(std::move(*outcome), std::move(plugin_files));
        // The window shows it now, not at its next idle repaint.
        wake_window();
    }
}

void worker_loop(CompileJob job) {
    CompileQueue& queue = compile_queue();
    for (;;) {
        run_job(std::move(job));
        std::vector<CompileJob> superseded;
        std::unique_lock lock(queue.mutex);
        take_superseded(queue.waiting, superseded);
        if (queue.waiting.empty()) {
            lock.unlock();
            superseded.clear();
            // The copies of the fonts compiled here, and what their writing took, are freed:
            // given back to the system, or the allocator would keep them for this thread's
            // arena long after the worker is gone.
            give_back_freed_memory();
            lock.lock();
            if (queue.waiting.empty()) {
                --queue.alive;
                return;
            }
        }
        job = std::move(queue.waiting.front());
        queue.waiting.pop_front();
    }
}

}  // namespace

void start_compile_worker(std::shared_ptr<const core::Font> font, std::shared_ptr<CompileSlot> slot) {
    const std::size_t masters = font->masters.size();
    std::shared_ptr<core::CompileCancel> cancel = slot->cancel();
    std::shared_ptr<core::ResidentCompiler> resident = slot->resident();
    CompileJob job{std::move(font), std::move(slot), std::move(cancel), masters, std::move(resident)};
    CompileQueue& queue = compile_queue();
    std::vector<CompileJob> superseded;
    std::lock_guard lock(queue.mutex);
    take_superseded(queue.waiting, superseded);
    if (queue.alive < k_max_compile_workers) {
        ++queue.alive;
        std::thread(worker_loop, std::move(job)).detach();
    } else {
        queue.waiting.push_back(std::move(job));
    }
}

void stop_compiling_for_quit() {
    g_quitting = true;
    core::begin_compiler_shutdown();
}

std::size_t compile_workers_alive() {
    CompileQueue& queue = compile_queue();
    std::lock_guard lock(queue.mutex);
    return queue.alive;
}

MasterBuilds compile_each_master(const core::Font& font, std::size_t first, std::size_t last,
                                 const StillWanted& wanted, std::string_view shared_failure,
                                 core::CompileCancel* cancel) {
    MasterBuilds builds;
    for (std::size_t i = first; i < last; ++i) {
        if (!wanted()) {
            builds.stopped = true;
            return builds;
        }
        std::optional<core::ShapingFont>& entry = builds.fonts.emplace_back();
        if (i >= font.masters.size()) continue;
        std::string error;
        if (auto bytes = core::compile_master(font, font.masters[i].id, cancel)) {
            if (auto loaded = core::load_shaping_font(std::move(*bytes))) entry = std::move(*loaded);
            else error = loaded.error();
        } else {
            error = bytes.error();
        }
        // Ended under way: a killed compiler is no failure of this master.
        if (!wanted()) {
            builds.stopped = true;
            return builds;
        }
        const bool first_built = i == first;
        if (builds.first_error.empty()) builds.first_error = std::move(error);
        if (first_built && !entry && !shared_failure.empty() &&
            core::same_compiler_fault(builds.first_error, shared_failure)) {
            builds.shared = true;
            return builds;
        }
    }
    return builds;
}

namespace {

/// Each part of a source with discrete axes compiled as a source of its own; a
/// master's context is its part's font.
std::optional<CompileOutcome> compile_discrete_parts(const core::Font& font, std::size_t master_count,
                                                     const StillWanted& wanted, core::CompileCancel* cancel) {
    DiscreteContext context;
    context.font_of_master.resize(master_count);
    std::string first_failure;
    const core::Result<std::vector<core::DiscreteSubspace>> parts = core::discrete_subspaces(font);
    if (!parts) return std::string(k_context_failed) + " : " + parts.error();
    for (const core::DiscreteSubspace& part : *parts) {
        std::optional<CompileOutcome> outcome = compile_source(part.font, part.font.masters.size(), wanted, cancel);
        if (!outcome) return std::nullopt;
        if (const auto* text = std::get_if<std::string>(&*outcome)) {
            if (first_failure.empty()) first_failure = *text;
            continue;
        }
        const CompiledContext& built = *std::get<std::shared_ptr<const CompiledContext>>(*outcome);
        const auto place = [&](std::size_t k, std::size_t index) {
            if (k < part.masters.size() && part.masters[k] < master_count) context.font_of_master[part.masters[k]] = index;
        };
        if (const auto* variable = std::get_if<VariableContext>(&built)) {
            context.fonts.push_back(variable->font);
            for (std::size_t k = 0; k < part.masters.size(); ++k) place(k, context.fonts.size() - 1);
        } else if (const auto* masters = std::get_if<PerMasterContext>(&built)) {
            for (std::size_t k = 0; k < masters->fonts.size(); ++k) {
                if (!masters->fonts[k]) continue;
                context.fonts.push_back(*masters->fonts[k]);
                place(k, context.fonts.size() - 1);
            }
        }
    }
    if (context.fonts.empty()) return first_failure.empty() ? std::string(k_context_failed) : first_failure;
    return std::make_shared<const CompiledContext>(std::move(context));
}

}  // namespace

std::optional<CompileOutcome> compile_source(const core::Font& font, std::size_t master_count,
                                             const StillWanted& wanted, core::CompileCancel* cancel) {
    // Masters at one discrete value never interpolate with those at another.
    if (core::has_discrete_axis(font)) return compile_discrete_parts(font, master_count, wanted, cancel);
    // Why the compiler refused the whole source: a fault the masters may share.
    std::string variable_failure;
    if (!font.axes.empty() && font.masters.size() >= 2) {
        if (!wanted()) return std::nullopt;
        // The masters alone still give a context; why the variable build
        // failed is said once.
        core::Result<core::FontBytes> bytes = core::compile_font(font, cancel);
        // Stopped under way (the program quits, the font was closed or saved again): a killed
        // compiler is no failure of the font, and nothing more is built for it.
        if (!wanted()) return std::nullopt;
        if (bytes) {
            auto variable = core::load_shaping_font(std::move(*bytes));
            if (variable) return std::make_shared<const CompiledContext>(VariableContext{std::move(*variable)});
            core::report_variable_fallback(variable.error());
        } else {
            core::report_variable_fallback(bytes.error());
            variable_failure = bytes.error();
        }
    }
    MasterBuilds builds = compile_each_master(font, 0, master_count, wanted, variable_failure, cancel);
    if (builds.stopped) return std::nullopt;
    if (std::none_of(builds.fonts.begin(), builds.fonts.end(), [](const auto& f) { return f.has_value(); })) {
        std::string text = k_context_failed;
        if (!builds.first_error.empty()) text += " : " + builds.first_error;
        return text;
    }
    return std::make_shared<const CompiledContext>(PerMasterContext{std::move(builds.fonts)});
}

CompileStatus poll_compile_status(const LoadedFont& font) {
    if (!font.is_source()) return {CompileState::Ready, {}};
    if (!font.compile) return {CompileState::Failed, {}};
    const CompileOutcome outcome = font.compile->outcome();
    if (std::holds_alternative<std::monostate>(outcome)) return {CompileState::Pending, {}};
    if (const auto* text = std::get_if<std::string>(&outcome)) return {CompileState::Failed, *text};
    return {CompileState::Ready, {}};
}

bool compile_pending(const LoadedFont& font) { return poll_compile_status(font).state == CompileState::Pending; }

}  // namespace control
