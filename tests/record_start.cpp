// Stands in for a program that a launch list starts: writes its own name, its working
// folder and its argument count to the file that RECORD_LOG names.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* log = std::getenv("RECORD_LOG");
    char cwd[4096] = {};
    if (!log || !getcwd(cwd, sizeof cwd))
        return 1;
    std::FILE* f = std::fopen(log, "w");
    if (!f)
        return 1;
    std::fprintf(f, "%s\n%s\n%d\n", argv[0], cwd, argc - 1);
    return std::fclose(f) == 0 ? 0 : 1;
}
