// Test fixture of the import workspace's windows: a session with a Data Inversion project, scripted boxes and
// dialogs, and the window on it; a binary survey file written for it.
#pragma once

#include "engine/testsupport/scratchfolder.h"
#include "mainapp/fieldimport/binfile_test.h"
#include "mainapp/fieldimport/ui/importwindow.h"
#include "platform/scriptedprompt.h"

#include <QApplication>

#include <cmath>
#include <memory>

// Refuses every start, so a test using the session launches no outside program.
struct NoStart : quarvo::ProcessStarter {
    bool start(const std::string &, const std::vector<std::string> &, const std::string &) override {
        return false;
    }
};

// A pole-dipole line of 32 positions over a half-space of 80 ohm m (records of kinds 0 and 3, remote B).
inline std::vector<fieldimport::bintest::Record> lineRecords() {
    std::vector<fieldimport::bintest::Record> out;
    // The second condition keeps the farthest electrode within position 31, so the last sources
    // get fewer records: a = 27 gives two and a = 28 gives one, 84 in all.
    for (int a = 0; a < 29; ++a)
        for (int k = 1; k <= 3 && a + k + 2 < 32; ++k) {
            fieldimport::bintest::Record r =
                fieldimport::bintest::line(2.0f * a, fieldimport::bintest::kRemoteX, 2.0f * (a + k + 1),
                                           2.0f * (a + k + 2), out.size() % 2 ? 3 : 0);
            r.y = {5, 5, 5, 5};
            // Distances from the current electrode to the two potential electrodes. For k = 1 they
            // are 4 and 6, so the potential is 80 / (2 * pi) * (1/4 - 1/6) * 250, about 265.3. The
            // remote electrode's share is left out.
            const double am = 2.0 * (k + 1), an = 2.0 * (k + 2);
            r.current = 250;
            r.potential = static_cast<float>(80 / (2 * M_PI) * (1 / am - 1 / an) * r.current);
            r.m = 2.5f + 0.3f * static_cast<float>(k);
            r.q = 0.12f;
            out.push_back(r);
        }
    return out;
}

// Members are built in declaration order, so dir must come before paths, and the prompt, dialog,
// paths and starter before the session that is given them.
struct WindowFixture {
    std::filesystem::path dir = freshTestFolder("fieldimportui");
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    quarvo::IniStore paths{(dir / "Quarvo64.ini").string()};
    NoStart starter;
    shell::ProjectSession session{shell::SessionServices{prompt, dialog, paths, starter, dir.string(),
                                                         dir.string(), [] { return std::string("now"); }, 2,
                                                         0, 22}};
    std::unique_ptr<fieldimportui::ImportWindow> window;

    // The project is opened before the window is built on the session; the fixed size is the one
    // the picture test expects of its grab.
    WindowFixture() {
        session.open("Data Inversion");
        window = std::make_unique<fieldimportui::ImportWindow>(session);
        window->resize(1042, 766);
    }
    // The window goes first, while the session it was built on is still open.
    ~WindowFixture() {
        window.reset();
        session.close();
    }
    std::string writeBin(const std::string &name) {
        const std::string path = (dir / name).string();
        fieldimport::bintest::writeFile(path, fieldimport::bintest::fileBytes(lineRecords(), 50));
        return path;
    }
    // Reads the file as the dialog's "2D profile import" does.
    fieldimport::BinImportResult load(const std::string &path) {
        // The request goes straight to the window's model, so no dialog is involved. A failed
        // import is only reported through the result, which the caller has to check.
        fieldimport::BinImportRequest request;
        request.option = fieldimport::BinOption::Profile2D;
        request.snake = false;
        request.binFile = path;
        const fieldimport::BinImportResult result =
            window->model()
                .importBinFile(request, window->chain().arrangement, session.log(), session.prompt())
                .result;
        // Lets events queued by the import run before the caller looks at the window.
        QApplication::processEvents();
        return result;
    }
    // Searches all descendants and gives null when none has both this name and type T.
    template <class T> T *find(const char *name) { return window->findChild<T *>(name); }
};
