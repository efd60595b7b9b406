// Runs the transcoding engine in-process on its arguments, for tests and
// benchmarks:
//
//   ltranscode [--jobs N] [--cancel-after SECONDS] [--progress-ms M] ARGS...
//
// ARGS are the engine's own (the same as the FFmpeg tool's, without the
// program name). With --jobs N, N copies run at once, each on its own context
// and thread; every output name gets the suffix ".<copy>" before its
// extension. --cancel-after cancels every copy once that many seconds have
// passed. --progress-ms prints the polled position of each copy every M
// milliseconds on standard output as "progress <seconds> <pos>...".
//
// At the end the driver prints to standard error "wall <s> s", with a cancel
// "cancel latency <s> s" (from the cancel request to the end of the last
// copy), "maxrss <kB> kB" (peak resident memory of the process) and
// "cpu <s> s" (user plus system time of the process); with
// several copies it prints "result <copy> <status>" for each on standard
// output. The exit status is the first copy's result (several copies: the
// first non-zero result, else 0).
#include "modules/avsupport/processstats.h"
#include "modules/libtranscode/transcode.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Whether an engine option is followed by a value. The output names are the
// arguments that neither start with '-' nor are the value of the option
// before them; every option takes a value except the boolean ones below.
bool takes_value(const std::string &opt)
{
    static const char *const booleans[] = {"-y", "-n", "-vn", "-an", "-sn", "-dn", "-nostats", "-stats", "-hide_banner",
                                           "-copyts", "-shortest", "-re", "-benchmark", "-benchmark_all", "-nostdin",
                                           "-stdin", "-xerror", "-accurate_seek", "-noaccurate_seek", "-copyinkf",
                                           "-vstats", "-start_at_zero", "-ignore_unknown", "-copy_unknown",
                                           "-dump", "-hex", "-psnr", "-qphist", "-intra", "-deinterlace",
                                           "-find_stream_info", "-nofind_stream_info", "-debug_ts", "-bitexact",
                                           "-autorotate", "-noautorotate", "-d", nullptr};
    for (int i = 0; booleans[i]; i++)
        if (opt == booleans[i])
            return false;
    return true;
}

std::string with_suffix(const std::string &name, int copy)
{
    const std::string suffix = "." + std::to_string(copy);
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == 0 ||
        (slash != std::string::npos && dot == slash + 1))
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

} // namespace

int main(int argc, char **argv)
{
    int jobs = 1;
    double cancel_after = -1;
    int progress_ms = 0;
    int i = 1;
    for (; i < argc; i++) {
        if (!strcmp(argv[i], "--jobs") && i + 1 < argc)
            jobs = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--cancel-after") && i + 1 < argc)
            cancel_after = atof(argv[++i]);
        else if (!strcmp(argv[i], "--progress-ms") && i + 1 < argc)
            progress_ms = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--"))
            continue;
        else
            break;
    }
    if (jobs < 1 || jobs > 64) {
        fprintf(stderr, "ltranscode: --jobs must be 1..64\n");
        return 2;
    }
    std::vector<std::string> base;
    base.push_back("ffmpeg");
    for (; i < argc; i++)
        base.push_back(argv[i]);

    std::vector<TranscodeContext> ctxs(jobs);
    std::vector<std::vector<std::string>> args(jobs, base);
    std::vector<int> results(jobs, 0);
    if (jobs > 1) {
        // Output names stand where an option could: suffix each per copy.
        for (int j = 0; j < jobs; j++) {
            std::vector<std::string> &a = args[j];
            for (size_t k = 1; k < a.size(); k++) {
                if (a[k].size() > 1 && a[k][0] == '-') {
                    if (takes_value(a[k]))
                        k++;
                    continue;
                }
                a[k] = with_suffix(a[k], j);
            }
        }
    }
    std::atomic<int> running{jobs};
    std::vector<std::thread> threads;
    auto start = std::chrono::steady_clock::now();
    for (int j = 0; j < jobs; j++) {
        threads.emplace_back([&, j] {
            std::vector<char *> av;
            for (std::string &s : args[j])
                av.push_back(&s[0]);
            av.push_back(nullptr);
            results[j] = transcode_main((int)args[j].size(), av.data(), &ctxs[j]);
            running--;
        });
    }
    auto cancel_time = start;
    bool cancelled = false;
    auto last_print = start;
    while (running > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto now = std::chrono::steady_clock::now();
        double elapsed = std::chrono::duration<double>(now - start).count();
        if (!cancelled && cancel_after >= 0 && elapsed >= cancel_after) {
            for (auto &c : ctxs)
                transcode_cancel(&c);
            cancelled = true;
            cancel_time = std::chrono::steady_clock::now();
        }
        if (progress_ms > 0 && now - last_print >= std::chrono::milliseconds(progress_ms)) {
            last_print = now;
            fprintf(stdout, "progress %.3f", elapsed);
            for (auto &c : ctxs)
                fprintf(stdout, " %d", transcode_progress(&c));
            fprintf(stdout, "\n");
            fflush(stdout);
        }
    }
    for (auto &t : threads)
        t.join();
    auto end = std::chrono::steady_clock::now();
    fprintf(stderr, "wall %.3f s\n", std::chrono::duration<double>(end - start).count());
    if (cancelled)
        fprintf(stderr, "cancel latency %.3f s\n", std::chrono::duration<double>(end - cancel_time).count());
    avsupport::printProcessStats(stderr);
    int worst = 0;
    for (int j = 0; j < jobs; j++) {
        if (jobs > 1)
            fprintf(stdout, "result %d %d\n", j, results[j]);
        if (results[j] != 0 && worst == 0)
            worst = results[j];
    }
    fflush(stdout);
    return jobs == 1 ? results[0] : worst;
}
