// Velto Panel: the desktop program. It takes no command-line options.
#include "run.hpp"

namespace velto {

[[noreturn]] void app_main(int argc, char** argv) {
    shell::run(argc, argv);
}

} // namespace velto

int main(int argc, char** argv) {
    velto::app_main(argc, argv);
}
