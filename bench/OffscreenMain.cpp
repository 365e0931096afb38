// The main of the benchmarks that paint without a display: Qt's offscreen
// platform unless another is asked for, then Google Benchmark's run of what
// the benchmark registers.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

void registerBenchmarks();

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
