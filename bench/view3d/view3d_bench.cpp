// The 3D pseudo-plot with the largest data set it draws (32,000 quadrupoles on 20 lines of 64 electrodes)
// and with half of it: building the plot and its selection from the loaded project, drawing the full picture
// (outlines, electrodes, every marker, corner labels, colour bar) into an image, and one turn of the view
// (a drag over a tenth of the picture, its outline-only redraws and the full redraw at the release). The
// loading of the same data file is the reference measured in this run; the ratio of full to half size
// shows whether the work grows linearly.
#include "bench/benchclock.h"
#include "mainapp/view3d/surveyfiles_test.h"
#include "mainapp/view3d/ui/canvas.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using bench::Clock;
using bench::peakKiB;
using bench::seconds;
constexpr int kRepeats = 5; // the best of several runs, since these machines are noisy

struct Figures {
    double load = 1e9, build = 1e9, draw = 1e9, turn = 1e9;
    std::size_t markers = 0;
    long peak = 0;
};

Figures run(int quadrupoles) {
    Figures f;
    const std::string text = view3d::fixtures::gridSurveyFile(20, 64, quadrupoles);
    view3d::fixtures::LoadedSurvey survey;
    for (int r = 0; r < kRepeats; ++r) {
        view3d::fixtures::LoadedSurvey fresh;
        const auto start = Clock::now();
        if (!fresh.load(text)) {
            std::fprintf(stderr, "view3d_bench: the survey did not load: %s\n", fresh.error.c_str());
            std::exit(1);
        }
        f.load = std::min(f.load, seconds(start));
    }
    survey.load(text);

    view3d::PseudoPlotView view;
    view.flags.data = true;
    view.flags.colourBar = true;
    view.control.view.theta = 125 * view3d::kPi / 180;
    view.control.view.phi = -20 * view3d::kPi / 180;
    view3d::Canvas canvas(view, [&survey] { return &survey.project; });
    canvas.resize(1200, 800);
    view.setPicture({0, 1200, 0, 800});
    QImage image(1200, 800, QImage::Format_RGB32);

    for (int r = 0; r < kRepeats; ++r) {
        const auto start = Clock::now();
        view.display(survey.project, view3d::datumValuesFromProject(survey.project));
        f.build = std::min(f.build, seconds(start));
    }
    for (int r = 0; r < kRepeats; ++r) {
        const auto start = Clock::now();
        canvas.render(&image);
        f.draw = std::min(f.draw, seconds(start));
    }
    f.markers = canvas.scene().markers.size();
    for (int r = 0; r < kRepeats; ++r) {
        const auto start = Clock::now();
        auto &control = view.control;
        control.press(view3d::MouseButton::Left, view3d::NoShift, 600, 400);
        canvas.redrawFull();
        for (int step = 1; step <= 10; ++step) {
            control.move(view3d::MouseButton::Left, view3d::NoShift, 600 + 12 * step, 400);
            QImage outlines(1200, 800, QImage::Format_RGB32);
            QPainter p(&outlines);
            for (const auto &line : view.outlineScene().outlines)
                for (std::size_t i = 1; i < line.points.size(); ++i)
                    if (line.points[i - 1] && line.points[i])
                        p.drawLine(line.points[i - 1]->x, line.points[i - 1]->y, line.points[i]->x,
                                   line.points[i]->y);
        }
        control.release(view3d::NoShift);
        canvas.render(&image);
        f.turn = std::min(f.turn, seconds(start));
    }
    f.peak = peakKiB();
    return f;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Figures half = run(16000);
    const Figures full = run(32000);
    std::printf("view3d_bench: 3D pseudo-plot of 20 lines of 64 electrodes, 1200 x 800 picture\n");
    std::printf("  loading the data file (reference): %.4f s (half size %.4f s, ratio %.2f)\n", full.load,
                half.load, full.load / half.load);
    std::printf("  build plot and selection: %.4f s (half size %.4f s, ratio %.2f; %.2f of the load)\n",
                full.build, half.build, full.build / half.build, full.build / full.load);
    std::printf("  draw %zu markers: %.4f s (half size %zu markers %.4f s, ratio %.2f; %.2f of the load)\n",
                full.markers, full.draw, half.markers, half.draw, full.draw / half.draw,
                full.draw / full.load);
    std::printf(
        "  one turn (10 outline redraws and the full redraw): %.4f s (half size %.4f s, ratio %.2f)\n",
        full.turn, half.turn, full.turn / half.turn);
    std::printf("  peak memory: %.1f MB after the half size, %.1f MB after the full size\n",
                half.peak / 1024.0, full.peak / 1024.0);
    return full.markers == 32000 ? 0 : 1;
}
