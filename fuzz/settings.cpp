// The settings file: what reads is written, and what is written reads back the same.
#include <string>

#include "fuzz_support.h"
#include "record/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const core::Result<control::Settings> settings = control::parse_settings(fuzz::as_text(data, size));
    if (!settings) return 0;
    const std::string written = control::settings_json(*settings);
    const core::Result<control::Settings> again = control::parse_settings(written);
    fuzz::check(again.ok(), "written settings do not read back", (again ? "" : again.error()) + "\n" + written);
    fuzz::check(*again == *settings, "written settings read back changed", written);
    return 0;
}
