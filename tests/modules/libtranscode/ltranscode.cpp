// Runs the engine in-process on its arguments: ltranscode [--jobs N]
// [--cancel-after SECONDS] [--progress-ms M] ffmpeg-style arguments...
// With --jobs N, N copies run at once, each on its own context and thread,
// and every output name gets the suffix ".<copy>" before its extension.
#include "modules/libtranscode/transcode.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Leading options are read only until the first argument that is not one of them, and everything
// from there on goes to the engine unchanged. An option given last with no value also ends option
// parsing and is passed on as an engine argument.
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
        else
            break;
    }
    std::vector<std::string> base;
    base.push_back("ffmpeg");
    for (; i < argc; i++)
        base.push_back(argv[i]);
    // A count below 1, including the 0 that atoi gives for non-numeric text, falls back to a
    // single run.
    if (jobs < 1)
        jobs = 1;

    std::vector<TranscodeContext> ctxs(jobs);
    std::vector<std::vector<std::string>> args(jobs, base);
    std::vector<int> results(jobs, 0);
    if (jobs > 1) {
        // The last argument is the output: suffix it per copy.
        for (int j = 0; j < jobs; j++) {
            std::string &out = args[j].back();
            size_t dot = out.rfind('.');
            std::string suffix = "." + std::to_string(j);
            // Example for copy 2: "out/clip.mp4" becomes "out/clip.2.mp4", while "out.d/clip" has
            // its last dot before a slash and becomes "out.d/clip.2".
            if (dot == std::string::npos || out.find('/', dot) != std::string::npos)
                out += suffix;
            else
                out.insert(dot, suffix);
        }
    }
    std::atomic<int> running{jobs};
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; j++) {
        // The threads capture by reference. This works because every vector is sized before any
        // thread starts and is never resized while they run.
        threads.emplace_back([&, j] {
            std::vector<char *> av;
            for (std::string &s : args[j])
                av.push_back(&s[0]);
            av.push_back(nullptr);
            results[j] = transcode_main((int)args[j].size(), av.data(), &ctxs[j]);
            running--;
        });
    }
    auto start = std::chrono::steady_clock::now();
    auto cancel_time = start;
    bool cancelled = false;
    while (running > 0) {
        // Polls every progress_ms milliseconds, or every 5 ms when no progress output is
        // requested.
        std::this_thread::sleep_for(std::chrono::milliseconds(progress_ms > 0 ? progress_ms : 5));
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Cancellation is requested once, for every context. The default of -1 turns it off.
        if (!cancelled && cancel_after >= 0 && elapsed >= cancel_after) {
            for (auto &c : ctxs)
                transcode_cancel(&c);
            cancelled = true;
            cancel_time = std::chrono::steady_clock::now();
        }
        if (progress_ms > 0) {
            // Prints one line per poll: the elapsed seconds, then each copy's progress in copy
            // order.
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
    // The latency is measured from the cancel request until every thread has been joined.
    if (cancelled)
        fprintf(stderr, "cancel latency %.3f s\n", std::chrono::duration<double>(end - cancel_time).count());
    int worst = 0;
    for (int j = 0; j < jobs; j++) {
        if (jobs > 1)
            fprintf(stdout, "result %d %d\n", j, results[j]);
        if (results[j] != 0 && worst == 0)
            worst = results[j];
    }
    // With several copies, the exit status is the first nonzero result in copy order, or 0 if all
    // succeeded.
    return jobs == 1 ? results[0] : worst;
}
