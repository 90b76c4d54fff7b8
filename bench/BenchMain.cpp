// The benchmarks' entry point. Every benchmark runs offline: the game scenes they play
// send usage events, and neither a connection attempt in the timing nor a benchmark's
// games on a real server belong there.
#include <benchmark/benchmark.h>

#include "platform/HttpClient.h"

int main(int argc, char** argv) {
    OfflineHttpClient offline;
    HttpClient::SetDefault(&offline);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    HttpClient::SetDefault(nullptr);
    return 0;
}
