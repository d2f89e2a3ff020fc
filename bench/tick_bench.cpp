// SPDX-License-Identifier: MIT
// The drawing code of one animation tick alone, in a hot loop in memory on
// Qt's offscreen platform: the wipe, the frame copy, the ramp line and the
// rectangles handed to presentation. No presentation, no wake-up, warm
// caches: what our own code costs within a tick, not what a tick costs
// (bench/program_bench.py measures that).
#include "app/Unit1.h"

#include "platform/Application.h"
#include "platform/Surface.h"
#include "platform/Timers.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>

namespace {

class Ticks final : public TTimerSource {
public:
    int Start(TTimer& t, uint32_t) override {
        timer = &t;
        return 1;
    }
    void Stop(int) override { timer = nullptr; }
    TTimer* timer = nullptr;
};

Ticks ticks;

void Tick(benchmark::State& state) {
    TSurface& surface = *Form1->ClientSurface();
    uint64_t presented = 0, most = 0, count = 0;
    for (auto _ : state) {
        if (ticks.timer == nullptr) {  // the run has ended: start the next one
            state.PauseTiming();
            Form1->N4Click(nullptr);
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        const uint64_t before = surface.ChangedPixels();
        ticks.timer->DeliverTick();
        const uint64_t now = surface.ChangedPixels() - before;
        presented += now;
        most = std::max(most, now);
        ++count;
    }
    state.counters["pixels/tick"] = double(presented) / double(count);
    state.counters["most pixels"] = double(most);
    state.counters["client pixels"] = double(surface.Width()) * surface.Height();
}
BENCHMARK(Tick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    TApplication application(argc, argv);
    std::filesystem::current_path(VELTRANO_FRAMES_DIR);
    SetTimerSource(&ticks);
    Application->CreateForm(Form1);
    Form1->Show();
    Form1->SetClientWidth(471);
    Form1->SetClientHeight(311);
    QCoreApplication::processEvents();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Application->DestroyForms();
    SetTimerSource(nullptr);
    return 0;
}
