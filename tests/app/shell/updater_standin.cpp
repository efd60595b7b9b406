// Stands in for the outside updater program: each run leaves one record in
// the folder named by LUMARET_UPDATER_RECORD, saying how it was started and
// as whom. Written under a temporary name and renamed, so a reader never sees
// half a record.

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    const char *folder = std::getenv("LUMARET_UPDATER_RECORD");
    if (!folder || !*folder)
        return 1;
    char cwd[PATH_MAX] = {};
    if (!getcwd(cwd, sizeof cwd))
        cwd[0] = '\0';
    std::string text = "uid=" + std::to_string(getuid()) + "\neuid=" + std::to_string(geteuid()) + "\ncwd=" + cwd + "\n";
    for (int i = 0; i < argc; ++i)
        text += "arg=" + std::string(argv[i]) + "\n";

    const std::string base = std::string(folder) + "/run-" + std::to_string(getpid());
    const std::string partial = base + ".part";
    FILE *file = std::fopen(partial.c_str(), "wb");
    if (!file)
        return 1;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written)
        return 1;
    return std::rename(partial.c_str(), (base + ".txt").c_str()) == 0 ? 0 : 1;
}
