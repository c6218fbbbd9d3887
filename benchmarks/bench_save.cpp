// What "Save Settings" costs on a large file, next to a plain copy of the same bytes made the
// same durable way: read whole, written through QSaveFile, committed, and its folder synced. Each
// is measured on 100,000 and 1,000,000 lines, twice: with the memory the allocator keeps from the
// run before ("kept"), and with all freed memory given back to the system before every run
// ("fresh"), as for the first save of a program. Ends with a table of save/copy and of how saving
// grows.

#include "filesystem.h"
#include "widget.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// A DOSBox configuration file of `lineCount` lines: the seven keys under their headers, then
// ordinary lines, some with bytes of a DOS code page.
QByteArray configFile(int lineCount)
{
    QByteArray bytes = "[sdl]\nfullscreen=false\nfulldouble=false\nfullresolution=original\n"
                       "windowresolution=original\noutput=surface\nautolock=true\nsensitivity=100\n"
                       "[render]\nframeskip=0\naspect=false\nscaler=normal2x\n[autoexec]\n";
    const char *const filler[] = {
        "# Lines starting with a # are comments.",
        "mount c \"C:\\Spiele\\M\xF6nchengladbach\\Spiel\"",
        "echo \xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB",
        "cycles=auto",
        "",
        "imgmount d \"C:\\Spiele\\Spiel\\cd.iso\" -t iso",
        "echo \xBA Men\x81 \xBA",
        "[dosbox]",
        "machine=svga_s3",
        "memsize=16",
    };
    const int headerLines = 13;
    for (int i = headerLines; i < lineCount; ++i) {
        bytes += filler[i % (sizeof filler / sizeof *filler)];
        bytes += '\n';
    }
    return bytes;
}

class SaveBenchmark
{
public:
    SaveBenchmark()
    {
        m_widget.game_path = m_dir.path();
        m_widget.dosbox_conf = QStringLiteral("game");
    }

    QString file() const { return m_dir.filePath(QStringLiteral("game.conf")); }

    void prepare(int lineCount)
    {
        QFile out(file());
        const QByteArray bytes = configFile(lineCount);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file()));
    }

    void save() { m_widget.save_button->click(); }

    void copy()
    {
        QFile in(file());
        if (!in.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(file()));
        const QByteArray bytes = in.readAll();
        in.close();
        QSaveFile out(file());
        FileSystem::Place place;
        FileSystem::Error error;
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()
            || !FileSystem::locate(file(), &place, &error) || !FileSystem::syncFolder(place, &error))
            qFatal("cannot write %s", qPrintable(file()));
    }

private:
    QTemporaryDir m_dir;
    Widget m_widget;
};

// Keeps the real time of each benchmark for the comparison at the end.
class Reporter : public benchmark::ConsoleReporter
{
public:
    Reporter()
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3; // reported in ms
        }
    }

    std::map<std::string, double> seconds;
};

struct Result {
    double copy = 0;
    double save = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    SaveBenchmark bench;
    const int sizes[] = {100000, 1000000};
    const char *const memories[] = {"kept", "fresh"};
    for (const char *memory : memories) {
        const bool fresh = std::string(memory) == "fresh";
        for (const int lines : sizes) {
            for (const bool save : {false, true}) {
                const std::string name =
                        std::string(save ? "save/" : "copy/") + std::to_string(lines) + "/" + memory;
                benchmark::RegisterBenchmark(name.c_str(), [&bench, lines, save, fresh](benchmark::State &state) {
                    bench.prepare(lines);
                    for (auto _ : state) {
                        if (fresh) {
                            state.PauseTiming();
                            malloc_trim(0);
                            state.ResumeTiming();
                        }
                        save ? bench.save() : bench.copy();
                    }
                })->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
            }
        }
    }

    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-6s %9s %9s %9s %10s %13s\n", "memory", "lines", "copy ms", "save ms", "save/copy",
                "save growth");
    for (const char *memory : memories) {
        std::map<int, Result> results;
        for (const int lines : sizes) {
            const std::string suffix = "/" + std::to_string(lines) + "/" + memory + "/min_time:2.000/real_time";
            results[lines] = {reporter.seconds["copy" + suffix] * 1e3, reporter.seconds["save" + suffix] * 1e3};
        }
        for (const int lines : sizes) {
            const Result &r = results[lines];
            if (r.copy <= 0 || r.save <= 0)
                continue;
            std::printf("%-6s %9d %9.2f %9.2f %10.2f", memory, lines, r.copy, r.save, r.save / r.copy);
            if (lines == sizes[1] && results[sizes[0]].save > 0)
                std::printf(" %13.2f", r.save / results[sizes[0]].save);
            std::printf("\n");
        }
    }
    std::printf("Aims: save/copy at most 3 at 100000 lines; growth from 100000 to 1000000 lines at most 11.\n");
    return 0;
}
