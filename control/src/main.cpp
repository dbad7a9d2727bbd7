// Program entry: the command line, then the headless report or the window.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "base/data_dir.h"
#include "base/stale_temporaries.h"
#include "base/version.h"
#include "io/huge_page_heap.h"
#include "main/app_host.h"
#include "main/command_line.h"
#include "main/links_report.h"
#include "main/stop_signals.h"
#include "main/window_options.h"
#include "platform/backend.h"
#include "record/settings.h"
#include "source/background_compile.h"

namespace {

void print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

int main(int argc, char** argv) {
    // Before anything is allocated in earnest: the fonts read later land on huge pages.
    core::use_huge_pages_for_heap();
    // No pipe this program writes ends it: what is typed in the window outlives any compiler.
    control::ignore_broken_pipes();
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const control::CommandLine cl = control::parse_command_line(args);

    // Every later look-up of the data folder reads the variable, so set it first.
    if (cl.data) setenv(control::k_data_env.data(), cl.data->c_str(), 1);

    switch (cl.stop) {
        case control::CommandStop::Version:
            print(control::version_line());
            return 0;
        case control::CommandStop::Help:
            print(control::version_line());
            print(control::usage_text());
            return 0;
        case control::CommandStop::None:
            break;
    }

    // Before this program compiles anything: what killed programs left is theirs alone.
    control::remove_abandoned_build_folders();

    if (cl.start.links_report) {
        // No window to close on a stop signal: the run ends there, its compilers first.
        control::stop_cleanly_on_signals();
        return control::run_links_report(cl.start.fonts, *cl.start.links_report, stdout, stderr);
    }

    const control::Settings settings = control::load_settings();
    control::WindowOptions window = control::window_options(settings, cl.size);
    window.icon = control::embedded_window_icon;
    // What compiles for the window would never be shown: it stops as the window goes.
    window.on_close = control::stop_compiling_for_quit;

    int app_status = 0;
    const int status = control::run_window(window, [&](control::CreationContext& creation) {
        std::unique_ptr<control::App> app = control::app_new(creation, cl.start, cl.lang, cl.theme);
        app->set_host(control::make_app_host(*app, app->edited));
        // The command line can only turn the points on.
        if (cl.points) app->settings.points = true;
        app->exit_status = &app_status;
        return std::unique_ptr<control::AppInterface>(std::move(app));
    });
    return status != 0 ? status : app_status;
}
