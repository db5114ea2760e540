// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// The launcher. The program and Qt live in a library opened from here, so that fontconfig reads its
// configuration on a second thread while the dynamic loader maps them: text is the first thing the
// window needs, and the two together were most of the time to its first paint.
#include "app/executablepath.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <dlfcn.h>
#include <pthread.h>
#include <string>

namespace {

void* startFontconfig(void*)
{
    FcInit();
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    pthread_t fontconfig;
    const bool started = pthread_create(&fontconfig, nullptr, startFontconfig, nullptr) == 0;

    const std::string executable = chimlark::executablePath();
    if (executable.empty()) {
        std::fprintf(stderr, "%s: cannot find where the program lies (/proc/self/exe)\n", argv[0]);
        return 1;
    }
    const std::string library = executable.substr(0, executable.rfind('/')) + "/" CHIMLARK_PROGRAM_LIBRARY;
    void* handle = dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "%s: %s\n", argv[0], dlerror());
        return 1;
    }
    using Run = int (*)(int, char**);
    const auto run = reinterpret_cast<Run>(dlsym(handle, "chimlark_run"));
    if (run == nullptr) {
        std::fprintf(stderr, "%s: %s\n", argv[0], dlerror());
        return 1;
    }
    // Qt reads fontconfig's configuration only if nobody has: wait rather than read it twice.
    if (started)
        pthread_join(fontconfig, nullptr);
    return run(argc, argv);
}
