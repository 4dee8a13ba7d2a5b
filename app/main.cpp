#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "app/startup.h"
#include "platform/exit.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    platform::Init();
    std::vector<std::string> args(argv + 1, argv + argc);
    app::RunStartUp(args);
    platform::exitpath::EndProgram(app::kExitNormal);
}
