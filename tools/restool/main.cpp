// restool: one program, one subcommand per job of the resource toolchain.
#include <cstdio>
#include <cstring>
#include <string>

#include "CheckCommand.h"
#include "GenerateCommand.h"

#if __has_include("PackCommands.h")
#include "PackCommands.h"
// Only the header's presence is tested, so whenever it can be found, the sources defining the
// three pack functions must be linked too.
#define RESTOOL_HAVE_PACK 1
#endif

namespace {

// The text is fixed: it lists encrypt, decrypt and pack even when RESTOOL_HAVE_PACK is undefined.
void usage() {
    std::fprintf(stderr,
                 "usage: restool <command> [options]\n"
                 "  generate --manifest FILE --out DIR [--jobs N] [--force]\n"
                 "  check    --manifest FILE --classes DIR [--content DIR]\n"
                 "  encrypt  IN OUT [--compress]\n"
                 "  decrypt  IN OUT\n"
                 "  pack     --root DIR --out DIR\n");
}

} // namespace

int main(int argc, char** argv) {
    // With no command, argv[1] would be null or absent, and a std::string can't be built from
    // that.
    if (argc < 2) {
        usage();
        return 2;
    }
    const std::string cmd = argv[1];
    // Subcommands see argv[0] = their own name.
    int subArgc = argc - 1;
    // For "restool pack --root a", argc 4 becomes 3 and subArgv[0] is "pack", so restoolPack reads
    // its options from index 1.
    char** subArgv = argv + 1;
    if (cmd == "generate") return restoolGenerate(subArgc, subArgv);
    if (cmd == "check") return restoolCheck(subArgc, subArgv);
#ifdef RESTOOL_HAVE_PACK
    if (cmd == "encrypt") return restoolEncrypt(subArgc, subArgv);
    if (cmd == "decrypt") return restoolDecrypt(subArgc, subArgv);
    if (cmd == "pack") return restoolPack(subArgc, subArgv);
#else
    if (cmd == "encrypt" || cmd == "decrypt" || cmd == "pack") {
        std::fprintf(stderr, "restool: '%s' is not built into this binary\n", cmd.c_str());
        return 2;
    }
#endif
    // Requested help exits with 0; a missing or unknown command prints the same text but exits
    // with 2.
    if (cmd == "-h" || cmd == "--help" || cmd == "help") {
        usage();
        return 0;
    }
    std::fprintf(stderr, "restool: unknown command '%s'\n", cmd.c_str());
    usage();
    return 2;
}
