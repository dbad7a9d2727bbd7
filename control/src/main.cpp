// Program entry: the command line, then the headless report or the window.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/data_dir.h"
#include "app/settings.h"
#include "main/command_line.h"
#include "main/version.h"
#include "main/window_spec.h"

namespace {

void print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

int main(int argc, char** argv) {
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

    if (cl.start.links_report) {
        std::fputs("vellumar-control: the links report is not built yet\n", stderr);
        return 1;
    }

    const control::Settings settings = control::load_settings();
    const control::WindowSpec spec = control::window_spec(settings, cl.size);
    (void)spec;
    // The window shell takes over here: run_window(spec, create_app), where create_app
    // hands cl.start with the language, theme and points overrides to the application
    // object, and a shell error shows display_failure_text(settings.lang, error) in a
    // message box, prints "Error: " and the error, and ends with status 1.
    std::fputs("vellumar-control: the review window is not built yet\n", stderr);
    return 1;
}
