/*
 * Supplies the --version line, whose version is pasted in at compile time from the
 * VELLUMAR_VERSION macro, and the --help usage text, both as string literals that live for the
 * whole program.
 */
#include "base/version.h"

namespace control {

std::string_view version_line() { return "Vellumar Dizuduz " VELLUMAR_VERSION "\n"; }

std::string_view usage_text() {
    return "usage : vellumar-control [fonte…] [--lang=fr|en] [--theme=dark|light] [--compare=fichier] "
           "[--import=revue.json]\n"
           "        [--pass=N] [--new-pass] [--glyph=nom] [--mode=todo|fix|ok|changed] [--points] "
           "[--show-old]\n"
           "        [--size=LxH] [--data=dossier] [--screenshot=capture.png]\n";
}

}  // namespace control
