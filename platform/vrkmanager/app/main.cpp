// VRKmanager: the batch manager that the main program hands engine runs to. Arguments: the engine's name
// (or path), the command script's path and the mode word (INV, FWM or SENS). It runs
// "<engine> RUNSCRIPT <script>" in the script's folder and shows the run in its window, beside the runs it
// started before; a manager already open on the same desktop takes the run into its own window. Without a
// display that a user sees, it starts the engine on its own and ends at once.
#include "platform/process.h"
#include "platform/qt/qtprompt.h"
#include "platform/vrkmanager/enginerun.h"
#include "platform/vrkmanager/ui/managerwindow.h"
#include "platform/vrkmanager/ui/runrequests.h"

#include <QApplication>
#include <QStandardPaths>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string selfFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

// A window needs a display that somebody looks at.
bool windowShows() {
    const std::string platform = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    if (platform.rfind("offscreen", 0) == 0 || platform.rfind("minimal", 0) == 0)
        return false;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::cerr << "Usage: VRKmanager <engine> <script> INV|FWM|SENS\n";
        return 2;
    }
    const auto mode = vrkmanager::modeFromWord(argv[3]);
    if (!mode) {
        std::cerr << "VRKmanager: unknown mode " << argv[3] << "\n";
        return 2;
    }
    const std::string engine = vrkmanager::enginePath(argv[1], selfFolder());
    const fs::path script = fs::absolute(argv[2]);
    if (!windowShows()) {
        const quarvo::SpawnResult spawned =
            quarvo::spawnProgram(engine, {"RUNSCRIPT", script.string()}, script.parent_path().string());
        if (!spawned.started()) {
            std::cerr << "VRKmanager: " << engine << " cannot be started: " << std::strerror(spawned.error)
                      << "\n";
            return 1;
        }
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("VRKmanager");
    QApplication::setOrganizationName("Quarvo");
    const QStringList request{QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(script.c_str()),
                              QString::fromLocal8Bit(argv[3])};
    const QString name =
        vrkmanagerui::serverName(QCoreApplication::applicationFilePath(), vrkmanagerui::desktopDisplay(),
                                 QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (!name.isEmpty() && vrkmanagerui::handOver(name, request))
        return 0;

    quarvo::QtPrompt prompt;
    vrkmanagerui::ManagerWindow window(prompt, selfFolder());
    prompt.setParent(&window);
    quarvo::IniStore place(quarvo::IniStore::defaultPath("VRKmanager"));
    window.placeOnScreen(place);
    auto take = [&window](const QStringList &r) {
        const auto m = r.size() == 3 ? vrkmanager::modeFromWord(r[2].toStdString()) : std::nullopt;
        if (!m)
            return false;
        window.startRun(r[0].toLocal8Bit().toStdString(), r[1].toLocal8Bit().toStdString(), *m);
        window.showNormal();
        window.raise();
        window.activateWindow();
        return true;
    };
    std::unique_ptr<vrkmanagerui::RequestServer> server;
    if (!name.isEmpty())
        server = std::make_unique<vrkmanagerui::RequestServer>(name, take);
    take(request);
    return app.exec();
}
